#include "driver/startup.h"

#include <cfenv>
#include <cstring>

#include "driver/finalization.h"
#include "driver/hooks.h"
#include "exceptions/fault_mapping.h"
#include "exceptions/identities.h"
#include "exceptions/last_chance.h"
#include "runtime/heap.h"
#include "textio/file_control.h"
#include "textio/text_files.h"

extern char** environ;

namespace zorvel {

Configuration Config;
int32_t Exception_Tracebacks = 0;
int32_t Exit_Status = 0;
bool Runtime_Finalized = false;
int32_t Handler_Installed = 0;
int Saved_Argc = 0;
char** Saved_Argv = nullptr;
char** Saved_Envp = nullptr;

namespace {

// The default secondary stack: a heap area for results whose size is known only at run time.
// As the first heap allocation of the run it reads the memory limit.
constexpr uint32_t Default_Secondary_Stack_Size = 10 * 1024;
void* Secondary_Stack = nullptr;
void Secondary_Stack_Init() {
  Secondary_Stack = Alloc(Default_Secondary_Stack_Size);
}

struct Module_Step {
  const char* module;
  void (*initialize)();  // null: the module only has static tables
};

// The order in which the run-time's modules are initialised. A module that initialises
// nothing at run time keeps its place here so that the order stays visible.
constexpr Module_Step Module_Order[] = {
    {"Soft_Links", Soft_Links_Init},
    {"Secondary_Stack", Secondary_Stack_Init},
    {"Exception_Table", Exception_Table_Init},
    {"IO_Exceptions", IO_Exceptions_Init},
    {"Tags (declarations)", Tags_Declarations_Init},
    {"Streams", nullptr},
    {"Finalization_Root", nullptr},
    {"Finalization_Implementation", Finalization_Implementation_Init},
    {"Finalization", nullptr},
    {"List_Controller", nullptr},
    {"File_Control_Block", File_Control_Block_Init},
    {"File_IO", File_IO_Init},
    {"Text_IO", Text_IO_Init},
    {"Tags (body)", nullptr},
};

void Init_Float() {
  std::fesetenv(FE_DFL_ENV);
}

}  // namespace

int Process_Entry(int argc, char** argv, char** envp, void (*main_procedure)()) {
  Saved_Argc = argc;
  Saved_Argv = argv;
  Saved_Envp = envp;
  Initialize_Platform();
  try {
    Runtime_Init();
    Break_Start();
    main_procedure();
    Runtime_Final();
  } catch (...) {
    Report_Unhandled_Exception();
  }
  Finalize_Platform();
  return Exit_Status;
}

void Initialize_Platform() {
  Init_Float();
  Install_Fault_Handler();
  Install_Terminate_Handler();
}

void Runtime_Init() {
  Config = Configuration{};
  if (Handler_Installed == 0) Install_Handler();
  for (const Module_Step& step : Module_Order)
    if (step.initialize != nullptr) step.initialize();
}

void Install_Handler() {
  Handler_Installed = 1;
}

void Break_Start() {}

void Runtime_Final() {
  if (Runtime_Finalized) return;
  Runtime_Finalized = true;  // before any work, so that a nested call returns at once
  Soft_Links.Runtime_Final_Hook();
}

void Finalize_Platform() {}

void Set_Exit_Status(int32_t status) {
  Exit_Status = status;
}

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
  while (environ[count] != nullptr) ++count;
  return count;
}
int32_t Len_Env(int32_t index) {
  return static_cast<int32_t>(std::strlen(environ[index]));
}
void Fill_Env(char* destination, int32_t index) {
  std::memcpy(destination, environ[index], static_cast<std::size_t>(Len_Env(index)));
}

}  // namespace zorvel
