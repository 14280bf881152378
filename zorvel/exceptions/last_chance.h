// The outcome of propagation: the notification step when a handler is found or none is, and the
// last-chance report that ends a run whose exception nothing handled:
//
//   LF "raised " NAME [" : " MESSAGE] LF          (the usual form)
//   LF "Execution terminated by unhandled exception" LF INFORMATION   (a traceback recorded)
//   LF "Execution terminated by abort of environment task" LF       (the abort signal)
//
// written straight to the C library's standard error stream after the end-of-run
// finalisation, then exit status 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorvel {

struct Exception_Occurrence;

// What the notification step writes to standard error.
enum class Exception_Trace_Kind : uint8_t {
  RM_Convention = 0,    // nothing
  Every_Raise = 1,      // every raise, when its handler is found or none is
  Unhandled_Raise = 2,  // unhandled raises only
};

// The notification step's switches. All off in this system; tests switch them on.
extern Exception_Trace_Kind Exception_Trace;                // RM_Convention
extern bool Raise_Hook_Initialized;                         // false: no identity's Raise_Hook
extern void (*Global_Action)(const Exception_Occurrence&);  // null

// Trace output (never for an identity marked Not_Handled_By_Others), then the identity's
// Raise_Hook when Raise_Hook_Initialized, then Global_Action.
void Notify_Exception(const Exception_Occurrence& x, bool is_unhandled);
// Notify_Exception for Current_Occurrence, when a handler has been found for it.
void Notify_Handled_Exception();
// The task-termination hook, then Notify_Exception for Current_Occurrence as unhandled.
void Notify_Unhandled_Exception();

// Reports a heap copy of Current_Occurrence through Last_Chance_Handler, or the occurrence
// itself when the heap refuses the copy. Never returns; the copy is never freed.
[[noreturn]] void Unhandled_Exception_Terminate();
// Runs the end-of-run finalisation, writes the report on standard error, exits with status 1.
// An exception raised by that finalisation is reported in place of x.
[[noreturn]] void Last_Chance_Handler(const Exception_Occurrence& x);

// Called in a catch block whose exception nothing will handle: notifies it and ends the run in
// the last-chance report. A foreign C++ exception is reported as Program_Error with the message
// "foreign C++ exception", followed by ": " and its what() text when it has one.
[[noreturn]] void Report_Unhandled_Exception();

// Makes std::terminate (an exception leaving a noexcept function or a destructor, or one that
// nothing catches) end in Report_Unhandled_Exception instead of an abort. With no exception
// pending it reports Program_Error "terminate called with no exception".
void Install_Terminate_Handler();

// Ends the process with exit status 1.
[[noreturn]] void Unhandled_Terminate();

}  // namespace zorvel
