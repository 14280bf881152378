// A program whose main procedure ends as its first argument names, mostly in an exception that
// nothing handles. The tests check what reaches standard error and the exit status.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "zorvel/core/finalization.h"
#include "zorvel/core/heap.h"
#include "zorvel/driver/startup.h"
#include "zorvel/exceptions/last_chance.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/runtime/internal/c_stdio.h"

namespace {

using namespace zorvel;

// A library-level object whose finalisation fails, as closing standard output fails when its
// last line terminator cannot be written.
struct Failing_Close final : Finalizable {
  void Finalize() override { Raise_Exception_Always(Device_Error, "a-textio:1194"); }
} Failing_Close_Object;

// Shows on standard error when the end-of-run finalisation runs.
struct Finalization_Marker final : Finalizable {
  void Finalize() override { c_stdio::To_Stderr("[finalized]"); }
} Marker;

struct Raises_When_Destroyed {
  ~Raises_When_Destroyed() { Raise_Exception_Always(Use_Error, "destroyed"); }
};

void Range_Check() {
  Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "quandrel", 9);
}
void Malformed_Integer() {
  Raise_Exception_Always(Data_Error, "a-tiinio:89 instantiated at a-inteio:18");
}
void Escape_From_Noexcept() noexcept {
  Range_Check();
}

// Blocks held to the end of the run, so that no leak check counts them.
void* Held_Block = nullptr;
// Leaves left bytes of the heap budget, of which 4096 are the reserve that no request may use.
void Leave_Budget(uint32_t left) {
  Held_Block = Alloc(Available_Memory() - left);
}

struct Scenario {
  std::string_view name;
  void (*main_procedure)();
};

constexpr Scenario Scenarios[] = {
    {"returns", [] {}},
    {"range_check", Range_Check},
    {"malformed_integer", Malformed_Integer},
    {"end_of_input", [] { Raise_Exception_Always(End_Error, "a-textio:409"); }},
    {"empty_message", [] { Raise_Exception_Always(Program_Error, ""); }},
    {"carriage_returns", [] { Raise_Exception_Always(Data_Error, "\rbad\r\ninput\r"); }},
    {"abort_signal", [] { Raise_Exception_Always(Abort_Signal, "any message"); }},
    {"recorded_traceback",
     [] {
       Exception_Occurrence x;
       x.Id = Constraint_Error;
       x.Msg_Length = detail::Build_Location_Message(x.Msg, "quandrel", 9, "range check failed");
       x.Num_Tracebacks = 2;
       x.Tracebacks[0] = 255;
       x.Tracebacks[1] = 4096;
       Reraise_Occurrence_Always(x);
     }},
    {"captured_traceback",
     [] {
       Exception_Tracebacks = 1;
       Range_Check();
     }},
    {"finalized_before_report",
     [] {
       Global_Final_List.Attach(Marker);
       Range_Check();
     }},
    {"final_raises_after_main", [] { Global_Final_List.Attach(Failing_Close_Object); }},
    {"final_raises_in_last_chance",
     [] {
       Global_Final_List.Attach(Failing_Close_Object);
       Range_Check();
     }},
    {"trace_unhandled",
     [] {
       Exception_Trace = Exception_Trace_Kind::Unhandled_Raise;
       try {
         Malformed_Integer();
       } catch (const Propagation& raised) {
         if (!Handles(raised, {Data_Error})) throw;
       }
       Raise_Exception_Always(End_Error, "a-textio:409");
     }},
    {"noexcept_escape", Escape_From_Noexcept},
    {"destructor_escape", [] { Raises_When_Destroyed object; }},
    {"foreign_exception", [] { throw std::runtime_error("boom"); }},
    // A run-time exception is a std::exception too, but never a foreign one.
    {"rethrown_as_std_exception",
     [] {
       try {
         Malformed_Integer();
       } catch (const std::exception&) {
         throw;
       }
     }},
    {"foreign_non_standard", [] { throw 42; }},
    {"terminate_called", [] { std::terminate(); }},
    // No propagation state fits: the raise itself ends in Storage_Error.
    {"raise_on_exhausted_heap",
     [] {
       Leave_Budget(4097);
       Malformed_Integer();
     }},
    // The propagation state (which holds an occurrence) fits, the copy of the unhandled
    // occurrence then does not. Every raise is traced, so that the refused copy shows.
    {"heap_refuses_copy",
     [] {
       Leave_Budget(4096 + sizeof(Exception_Occurrence) * 3 / 2);
       Exception_Trace = Exception_Trace_Kind::Every_Raise;
       Malformed_Integer();
     }},
};

}  // namespace

int main(int argc, char** argv, char** envp) {
  for (const Scenario& scenario : Scenarios)
    if (argc > 1 && scenario.name == argv[1])
      return Process_Entry(argc, argv, envp, scenario.main_procedure);
  return 99;
}
