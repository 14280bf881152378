// A program that uses the run-time's files as its first argument names, without the start-up
// of Process_Entry ("started", "raised_before", "registered_before" and "started_twice" do
// Initialize_Platform and Runtime_Init first). The tests check that every use ends in the one-line
// report of the missing start-up, and never in an abort; "raised_before" prints whether start-up
// left the current occurrence null, "registered_before" whether it left an identity registered
// before it, and how many identities it left.
#include <string>
#include <string_view>
#include <thread>

#include "zorvel/zorvel.h"

namespace {

using namespace zorvel;

struct Scenario {
  std::string_view name;
  void (*use)();
};

constexpr Scenario Scenarios[] = {
    {"put_line", [] { Put_Line("hello"); }},
    {"put_integer", [] { Integer_Text_IO::Put(42); }},
    {"get_integer", [] { Integer_Text_IO::Get(); }},
    {"get_line", [] { Get_Line(); }},
    {"standard_error", [] { Put(Standard_Error(), 'x'); }},
    {"mode", [] { Mode(Standard_Input()); }},
    {"open",
     [] {
       Text_File file = nullptr;
       Open(file, Text_Mode::In_File, "/dev/null");
     }},
    {"create_temporary",
     [] {
       Text_File file = nullptr;
       Create(file, Text_Mode::Out_File, "");
     }},
    // A handler of the program's own does not hide the missing start-up.
    {"handled",
     [] {
       try {
         Put_Line("hello");
       } catch (const Propagation&) {
       }
     }},
    // A thread other than the main one gets the same report.
    {"from_a_thread", [] { std::thread([] { Put_Line("hello"); }).join(); }},
    {"started",
     [] {
       Initialize_Platform();
       Runtime_Init();
       Put_Line("hello");
       Runtime_Final();
     }},
    // An occurrence raised and handled before start-up is gone once start-up has run.
    {"raised_before",
     [] {
       try {
         Raise_Exception(Constraint_Error, "before start-up");
       } catch (const Propagation&) {
       }
       Initialize_Platform();
       Runtime_Init();
       const Exception_Occurrence& x = Current_Occurrence();
       const bool null = x.Id == Null_Id && x.Msg_Length == 0 && x.Msg == decltype(x.Msg){} &&
                         !x.Cleanup_Flag && !x.Exception_Raised && x.Pid == 0 &&
                         x.Num_Tracebacks == 0 && x.Tracebacks == decltype(x.Tracebacks){} &&
                         x.Private_Data == nullptr;
       Put_Line(null ? "null" : "kept");
       Runtime_Final();
     }},
    // An identity registered before start-up is gone once start-up has run (its record is
    // kept here, so that the leak checker does not take it for lost).
    {"registered_before",
     [] {
       static Exception_Id registered = Internal_Exception("REGISTERED_BEFORE", true);
       Initialize_Platform();
       Runtime_Init();
       Put_Line(Internal_Exception("REGISTERED_BEFORE", false) != registered ? "gone" : "kept");
       Put_Line(std::to_string(Registered_Exceptions_Count()));
       Runtime_Final();
     }},
    {"started_twice",
     [] {
       Initialize_Platform();
       Runtime_Init();
       Put_Line("hello");
       Runtime_Init();
       Put_Line("not reached");
     }},
};

}  // namespace

int main(int argc, char** argv) {
  for (const Scenario& scenario : Scenarios) {
    if (argc > 1 && scenario.name == argv[1]) {
      scenario.use();
      return 0;
    }
  }
  return 99;
}
