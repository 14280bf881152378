#include "zorvel/core/hooks.h"

#include "zorvel/exceptions/occurrences.h"

namespace zorvel {

namespace {

void Nothing() {}

Exception_Occurrence The_Current_Occurrence;

Exception_Occurrence& Get_Current_Excep_NT() {
  return The_Current_Occurrence;
}

// The single-threaded end of the run: the environment task terminates, then the list.
void Runtime_Final_NT() {
  Soft_Links.Task_Termination_Handler(Null_Occurrence);
  Soft_Links.Finalize_Global_List();
}

}  // namespace

void Task_Termination_NT(const Exception_Occurrence&) {}

Hook_Table Soft_Links = {
    .Lock_Task = Nothing,
    .Unlock_Task = Nothing,
    .Abort_Defer = Nothing,
    .Abort_Undefer = Nothing,
    .Task_Termination_Handler = Task_Termination_NT,
    .Finalize_Global_List = Nothing,
    .Runtime_Final_Hook = Runtime_Final_NT,
    .Get_Current_Excep = Get_Current_Excep_NT,
};

void Soft_Links_Init() {
  The_Current_Occurrence = Exception_Occurrence{};
}

}  // namespace zorvel
