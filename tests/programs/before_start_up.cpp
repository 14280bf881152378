// A program that uses the run-time's files as its first argument names, without the start-up
// of Process_Entry ("started" does Initialize_Platform and Runtime_Init first). The tests check
// that every use ends in the one-line report of the missing start-up, and never in an abort.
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
