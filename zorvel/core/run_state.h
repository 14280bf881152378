// The run's state that every floor shares: the switches, the exit status, the once-only end of
// the run, the command line and environment, and (in detail) the fixed configuration.
#pragma once

#include <atomic>
#include <cstdint>

namespace zorvel {

// While 0, no raise captures a traceback. Start-up leaves it at 0; tests switch it on.
extern int32_t Exception_Tracebacks;

// What Process_Entry returns after the main procedure: 0 unless set (Set_Exit_Status). An
// exception that nothing handles ends the run with 1 whatever it holds.
extern int32_t Exit_Status;
// True once Runtime_Final has begun.
extern std::atomic<bool> Runtime_Finalized;

// The vectors that Process_Entry was given, as they were given.
extern int Saved_Argc;
extern char** Saved_Argv;
extern char** Saved_Envp;

// The end-of-run finalisation; every call after the first returns at once, from any thread.
void Runtime_Final();

// Exit_Status := status.
void Set_Exit_Status(int32_t status);

// Command-line and environment access. No index is checked: an index must lie in 0 ..
// Arg_Count() - 1 (Env_Count() - 1).
// The number of arguments, the program's name (index 0) included.
int32_t Arg_Count();
// The length of argument index in bytes, without its NUL.
int32_t Len_Arg(int32_t index);
// Copies exactly Len_Arg(index) bytes of argument index to destination.
void Fill_Arg(char* destination, int32_t index);
int32_t Env_Count();  // the live environment, not Saved_Envp
// The length of environment entry index ("NAME=value"), and its bytes without a NUL.
int32_t Len_Env(int32_t index);
void Fill_Env(char* destination, int32_t index);

namespace kept_interface {

// The fixed configuration that Runtime_Init sets, and its getters: interface kept; the program
// does not call them, and nothing in the run-time reads them (tests do).
struct Configuration {
  int32_t Main_Priority = -1;
  int32_t Time_Slice_Val = -1;
  char Wc_Encoding = 'b';
  char Locking_Policy = ' ';
  char Queuing_Policy = ' ';
  char Task_Dispatching_Policy = ' ';
  const char* Priority_Specific_Dispatching = "";
  int32_t Num_Specific_Dispatching = 0;
  const char* Interrupt_States = "";
  int32_t Num_Interrupt_States = 0;
  int32_t Unreserve_All_Interrupts = 0;
  int32_t Zero_Cost_Exceptions = 1;
  int32_t Detect_Blocking = 0;
  int32_t Default_Stack_Size = -1;
};

extern Configuration Config;
char Get_Interrupt_State(int32_t interrupt);
char Get_Specific_Dispatching(int32_t priority);

// 1 once start-up has run Install_Handler.
extern int32_t Handler_Installed;

}  // namespace kept_interface

}  // namespace zorvel
