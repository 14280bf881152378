// The run's state that every floor shares: the fixed configuration, the switches, the exit
// status, the once-only end of the run, and the command line and environment.
#pragma once

#include <cstdint>

namespace zorvel {

// The fixed configuration that Runtime_Init sets; nothing reads it from outside the program.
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

// While 0, no raise captures a traceback. Start-up leaves it at 0; tests switch it on.
extern int32_t Exception_Tracebacks;

extern int32_t Exit_Status;
extern bool Runtime_Finalized;
extern int32_t Handler_Installed;

extern int Saved_Argc;
extern char** Saved_Argv;
extern char** Saved_Envp;

// The end-of-run finalisation; every call after the first returns at once.
void Runtime_Final();

void Set_Exit_Status(int32_t status);
char Get_Interrupt_State(int32_t interrupt);
char Get_Specific_Dispatching(int32_t priority);

// Command-line and environment access. No index is checked.
int32_t Arg_Count();
int32_t Len_Arg(int32_t index);
void Fill_Arg(char* destination, int32_t index);  // without a NUL
int32_t Env_Count();                              // the live environment, not Saved_Envp
int32_t Len_Env(int32_t index);
void Fill_Env(char* destination, int32_t index);

}  // namespace zorvel
