// Replaceable hooks through which the run-time reaches services that a multi-threaded
// environment would provide differently. In this single-threaded system they do nothing,
// except Finalize_Global_List from start-up's Finalization_Implementation step on.
#pragma once

namespace zorvel {

struct Exception_Occurrence;

struct Hook_Table {
  void (*Lock_Task)();
  void (*Unlock_Task)();
  void (*Abort_Defer)();
  void (*Abort_Undefer)();
  void (*Task_Termination_Handler)(const Exception_Occurrence&);
  void (*Finalize_Global_List)();
  void (*Runtime_Final_Hook)();
  Exception_Occurrence& (*Get_Current_Excep)();
};

extern Hook_Table Soft_Links;

// Holds the task lock for a scope: an exception that leaves the scope releases it too. Unlock
// releases it early, before a raise, whose own allocation takes the lock again.
class Task_Lock {
 public:
  Task_Lock() { Soft_Links.Lock_Task(); }
  ~Task_Lock() { Unlock(); }
  Task_Lock(const Task_Lock&) = delete;
  Task_Lock& operator=(const Task_Lock&) = delete;

  void Unlock() {
    if (!held_) return;
    held_ = false;
    Soft_Links.Unlock_Task();
  }

 private:
  bool held_ = true;
};

// The do-nothing task-termination handler, which the last-chance handler reinstates.
void Task_Termination_NT(const Exception_Occurrence&);

// Start-up's Soft_Links step: the per-program records that the hooks hand out (the current
// occurrence).
void Soft_Links_Init();

}  // namespace zorvel
