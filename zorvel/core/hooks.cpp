#include "zorvel/core/hooks.h"

#include "zorvel/exceptions/occurrences.h"
#include "zorvel/runtime/internal/c_stdio.h"

namespace zorvel {

namespace {

void Nothing() {}

// The task lock: a plain lock and each thread's own count of how deep it holds it, which makes
// the lock recursive. While the process has had one thread only, the outermost hold takes no
// lock, as the C library's stream locks do; the count decides at the outermost release whether
// there is one to give back, so a thread started in between changes nothing for the hold.
c_stdio::Plain_Lock Task_Mutex;
struct Task_Hold {
  int32_t depth = 0;
  bool locked = false;
};
thread_local Task_Hold Held;

void Lock_Task() {
  if (Held.depth++ != 0) return;
  Held.locked = !c_stdio::Single_Threaded();
  if (Held.locked) Task_Mutex.Lock();
}

void Unlock_Task() {
  if (--Held.depth != 0) return;
  if (Held.locked) Task_Mutex.Unlock();
}

thread_local Held_Stream* Innermost_Stream = nullptr;

thread_local Exception_Occurrence The_Current_Occurrence;
// Whether anything has been handed this thread's occurrence: until then it is as the thread
// began, all null, and start-up has nothing to clear.
thread_local bool Occurrence_Handed_Out = false;

Exception_Occurrence& Get_Current_Excep() {
  Occurrence_Handed_Out = true;
  return The_Current_Occurrence;
}

// The single-threaded end of the run: the environment task terminates, then the list.
void Runtime_Final_NT() {
  Soft_Links.Task_Termination_Handler(Null_Occurrence);
  Soft_Links.Finalize_Global_List();
}

}  // namespace

Held_Stream*& Held_Streams() {
  return Innermost_Stream;
}

void Release_Thread_Locks() {
  for (Held_Stream* held = Innermost_Stream; held != nullptr; held = held->outer)
    c_stdio::Unlock_Stream(held->stream);
  Innermost_Stream = nullptr;
  if (Held.depth > 0 && Held.locked) Task_Mutex.Unlock();
  Held.depth = 0;
}

void Task_Termination_NT(const Exception_Occurrence&) {}

Hook_Table Soft_Links = {
    .Lock_Task = Lock_Task,
    .Unlock_Task = Unlock_Task,
    .Abort_Defer = Nothing,
    .Abort_Undefer = Nothing,
    .Task_Termination_Handler = Task_Termination_NT,
    .Finalize_Global_List = Nothing,
    .Runtime_Final_Hook = Runtime_Final_NT,
    .Get_Current_Excep = Get_Current_Excep,
};

void Soft_Links_Init() {
  if (Occurrence_Handed_Out) The_Current_Occurrence = Exception_Occurrence{};
}

}  // namespace zorvel
