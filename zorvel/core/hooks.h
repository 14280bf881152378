// Replaceable hooks through which the run-time reaches the services that differ in a program
// with threads. They hold their tasking forms: the task lock is a real lock that the thread
// holding it may take again, the current occurrence is the calling thread's own, and the
// abort-deferral and task-termination hooks do nothing (a thread here cannot be aborted).
// Finalize_Global_List is replaced from start-up's Finalization_Implementation step on.
#pragma once

#include <cstdio>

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
// releases it early, before a raise, whose own allocation takes the lock again. The lock guards
// the run-time's shared lists (open files, temporary files, the identity registry, the heap's
// budget); it is taken after a file's own lock, never before one.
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

// A stream lock that the calling thread holds (textio's File_Lock keeps the list), innermost
// first.
struct Held_Stream {
  std::FILE* stream;
  Held_Stream* outer;
};
// The calling thread's list.
Held_Stream*& Held_Streams();

// Gives back every lock that the calling thread holds, the task lock and its stream locks. For a
// thread whose unhandled exception waits for the end of the run that another thread makes: an
// exception that leaves a thread's function unwinds none of its frames, so their locks would
// stay taken, and that end of the run could not close the files.
void Release_Thread_Locks();

// The do-nothing task-termination handler, which the last-chance handler reinstates.
void Task_Termination_NT(const Exception_Occurrence&);

// Start-up's Soft_Links step: the records that the hooks hand out (the main thread's current
// occurrence; every other thread's starts empty).
void Soft_Links_Init();

}  // namespace zorvel
