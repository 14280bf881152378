#include "zorvel/exceptions/last_chance.h"

#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "zorvel/core/hooks.h"
#include "zorvel/core/run_state.h"
#include "zorvel/exceptions/information.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/runtime/internal/c_stdio.h"

namespace zorvel {

Exception_Trace_Kind Exception_Trace = Exception_Trace_Kind::RM_Convention;
bool Raise_Hook_Initialized = false;
void (*Global_Action)(const Exception_Occurrence&) = nullptr;

namespace {

// The heap copy that the last-chance handler reports. It is never freed; this keeps it
// reachable until the process ends.
Exception_Occurrence* Unhandled_Copy = nullptr;
// The occurrence itself, kept off the heap, for the report when the copy cannot be made.
Exception_Occurrence Unhandled_Occurrence;

bool Traced(bool is_unhandled) {
  return Exception_Trace == Exception_Trace_Kind::Every_Raise ||
         (Exception_Trace == Exception_Trace_Kind::Unhandled_Raise && is_unhandled);
}

// A fixed place at which a debugger can stop when an exception is found unhandled.
[[gnu::noinline]] void Unhandled_Exception_Break() {
  asm volatile("");
}

// Raises Program_Error with message and reports it as unhandled.
[[noreturn]] void Report_Program_Error(std::string_view message) {
  try {
    Raise_Exception_Always(Program_Error, message);
  } catch (...) {
    Report_Unhandled_Exception();
  }
}

// "foreign C++ exception", and ": " and what when there is one; cut to the message length
// without asking any heap, since the foreign exception may be the C++ heap's own refusal.
[[noreturn]] void Report_Foreign_Exception(const char* what) {
  std::array<char, Max_Message_Length> message;
  int32_t length = 0;
  auto append = [&](std::string_view text) {
    for (char c : text)
      if (length < Max_Message_Length) message[length++] = c;
  };
  append("foreign C++ exception");
  if (what != nullptr) {
    append(": ");
    append(what);
  }
  Report_Program_Error({message.data(), static_cast<std::size_t>(length)});
}

[[noreturn]] void On_Terminate() {
  static thread_local bool entered = false;
  if (entered) c_stdio::Exit_At_Once(1);  // the report itself ended in std::terminate
  entered = true;
  if (std::current_exception() != nullptr) Report_Unhandled_Exception();
  Report_Program_Error("terminate called with no exception");
}

}  // namespace

void Notify_Exception(const Exception_Occurrence& x, bool is_unhandled) {
  const Exception_Id id = x.Id;
  if (id != Null_Id && !id->Not_Handled_By_Others && Traced(is_unhandled)) {
    c_stdio::To_Stderr("\n");
    if (is_unhandled) c_stdio::To_Stderr("Unhandled ");
    c_stdio::To_Stderr("Exception raised\n");
    c_stdio::To_Stderr(Tailored_Exception_Information(x));
  }
  if (Raise_Hook_Initialized && id != Null_Id && id->Raise_Hook != nullptr) id->Raise_Hook(x);
  if (Global_Action != nullptr) Global_Action(x);
}

void Notify_Handled_Exception() {
  Notify_Exception(Current_Occurrence(), false);
}

void Notify_Unhandled_Exception() {
  Soft_Links.Task_Termination_Handler(Current_Occurrence());
  Notify_Exception(Current_Occurrence(), true);
  Unhandled_Exception_Break();
}

void Unhandled_Exception_Terminate() {
  Save_Occurrence(Unhandled_Occurrence, Current_Occurrence());
  const Exception_Occurrence* reported = &Unhandled_Occurrence;
  try {
    Unhandled_Copy = Save_Occurrence(Current_Occurrence());
    reported = Unhandled_Copy;
  } catch (const Propagation& raised) {
    // The heap refused the copy: its Storage_Error is dropped, the occurrence itself reported.
    if (!Handles(raised, {All_Others})) throw;
  }
  Last_Chance_Handler(*reported);
}

namespace {

// One thread makes the report and ends the run: the first whose exception gets here. Another
// thread's unhandled exception arriving meanwhile waits, unreported, for the end of the run,
// having given back the locks its frames hold, which no unwinding will.
void Claim_The_Report() {
  static std::atomic<bool> claimed = false;
  static thread_local bool reporting = false;  // a new exception of the reporting thread passes
  if (reporting) return;
  if (!claimed.exchange(true)) {
    reporting = true;
    return;
  }
  Release_Thread_Locks();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

void Last_Chance_Handler(const Exception_Occurrence& x) {
  Claim_The_Report();
  Soft_Links.Task_Termination_Handler = Task_Termination_NT;
  try {
    Runtime_Final();
  } catch (...) {
    Report_Unhandled_Exception();  // the new exception replaces x; Runtime_Final is done
  }
  const std::string_view name = Full_Name_Of(x.Id);
  if (name.starts_with('_')) {
    c_stdio::To_Stderr("\nExecution terminated by abort of environment task\n");
  } else if (x.Num_Tracebacks != 0) {
    c_stdio::To_Stderr("\nExecution terminated by unhandled exception\n");
    Append_Info_E_Info(x, String_Buffer(), 0);
  } else {
    c_stdio::To_Stderr("\nraised ");
    c_stdio::To_Stderr(name);
    if (x.Msg_Length != 0) {
      c_stdio::To_Stderr(" : ");
      c_stdio::To_Stderr(x.Message());
    }
    c_stdio::To_Stderr("\n");
  }
  Unhandled_Terminate();
}

void Report_Unhandled_Exception() {
  Claim_The_Report();
  try {
    throw;
  } catch (const Propagation&) {  // before std::exception, which a Propagation is too
    Notify_Unhandled_Exception();
    Unhandled_Exception_Terminate();
  } catch (const std::exception& foreign) {
    Report_Foreign_Exception(foreign.what());
  } catch (...) {
    Report_Foreign_Exception(nullptr);
  }
}

void Install_Terminate_Handler() {
  std::set_terminate(On_Terminate);
}

void Unhandled_Terminate() {
  c_stdio::Exit(1);
}

}  // namespace zorvel
