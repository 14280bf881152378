/*
 * Ends the process on an unhandled exception: Unhandled_Exception_Terminate saves the current
 * occurrence and hands it to Last_Chance_Handler, which finalises the run-time, writes the report
 * and exits with status 1.
 */
#include "exceptions/last_chance.h"

#include "driver/startup.h"
#include "exceptions/occurrences.h"
#include "runtime/c_stdio.h"

namespace zorvel {

// Both notification hooks have empty bodies.
void Notify_Handled_Exception() {}
void Notify_Unhandled_Exception() {}

void Unhandled_Exception_Terminate() {
  Last_Chance_Handler(*Save_Occurrence(Current_Occurrence()));
}

void Last_Chance_Handler(const Exception_Occurrence& x) {
  Runtime_Final();
  To_Stderr("\nraised ");
  To_Stderr(Full_Name_Of(x.Id));
  // With an empty message only the name is written, without the " : " separator.
  if (x.Msg_Length != 0) {
    To_Stderr(" : ");
    To_Stderr(x.Message());
  }
  To_Stderr("\n");
  Unhandled_Terminate();
}

void To_Stderr(std::string_view s) {
  for (char c : s)
    if (c != '\r') c_stdio::Putc(c, c_stdio::Standard_Error());
}

void Unhandled_Terminate() {
  c_stdio::Exit(1);
}

}  // namespace zorvel
