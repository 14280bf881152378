// The outcome of propagation: notification, and the last-chance report of an unhandled
// exception.
#pragma once

#include <string_view>

namespace zorvel {

struct Exception_Occurrence;

void Notify_Handled_Exception();
void Notify_Unhandled_Exception();

// Reports a heap copy of Current_Occurrence through Last_Chance_Handler. Never returns.
[[noreturn]] void Unhandled_Exception_Terminate();
// Runs the end-of-run finalisation, writes the report on standard error, exits with status 1.
[[noreturn]] void Last_Chance_Handler(const Exception_Occurrence& x);

// Writes S to the platform's standard error stream, carriage returns left out.
void To_Stderr(std::string_view s);
[[noreturn]] void Unhandled_Terminate();

}  // namespace zorvel
