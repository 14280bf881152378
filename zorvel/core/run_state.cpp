#include "zorvel/core/run_state.h"

#include <cstring>

#include "zorvel/core/hooks.h"
#include "zorvel/runtime/internal/c_stdio.h"

namespace zorvel {

int32_t Exception_Tracebacks = 0;
int32_t Exit_Status = 0;
std::atomic<bool> Runtime_Finalized = false;
int Saved_Argc = 0;
char** Saved_Argv = nullptr;
char** Saved_Envp = nullptr;

void Runtime_Final() {
  // Set before any work, so that a nested call, or one from another thread, returns at once.
  if (Runtime_Finalized.exchange(true)) return;
  Soft_Links.Runtime_Final_Hook();
}

void Set_Exit_Status(int32_t status) {
  Exit_Status = status;
}

int32_t Arg_Count() {
  return Saved_Argc;
}
int32_t Len_Arg(int32_t index) {
  return static_cast<int32_t>(std::strlen(Saved_Argv[index]));
}
void Fill_Arg(char* destination, int32_t index) {
  std::memcpy(destination, Saved_Argv[index], static_cast<std::size_t>(Len_Arg(index)));
}

int32_t Env_Count() {
  int32_t count = 0;
  while (c_stdio::Environment()[count] != nullptr) ++count;
  return count;
}
int32_t Len_Env(int32_t index) {
  return static_cast<int32_t>(std::strlen(c_stdio::Environment()[index]));
}
void Fill_Env(char* destination, int32_t index) {
  std::memcpy(destination, c_stdio::Environment()[index], static_cast<std::size_t>(Len_Env(index)));
}

namespace kept_interface {

Configuration Config;
int32_t Handler_Installed = 0;

char Get_Interrupt_State(int32_t interrupt) {
  // A negative number has no entry either: it must not index before the table.
  if (interrupt < 0 || interrupt >= Config.Num_Interrupt_States) return 'n';
  return Config.Interrupt_States[interrupt];
}

char Get_Specific_Dispatching(int32_t priority) {
  if (Config.Num_Specific_Dispatching == 0) return ' ';
  if (priority < 0 || priority >= Config.Num_Specific_Dispatching) return 'F';
  return Config.Priority_Specific_Dispatching[priority];
}

}  // namespace kept_interface

}  // namespace zorvel
