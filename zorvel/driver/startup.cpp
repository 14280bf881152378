#include "zorvel/driver/startup.h"

#include <cfenv>

#include "zorvel/core/finalization.h"
#include "zorvel/core/heap.h"
#include "zorvel/core/hooks.h"
#include "zorvel/exceptions/fault_mapping.h"
#include "zorvel/exceptions/identities.h"
#include "zorvel/exceptions/last_chance.h"
#include "zorvel/runtime/internal/c_stdio.h"
#include "zorvel/textio/internal/text_files.h"

namespace zorvel {

namespace {

// The default secondary stack: a heap area for results whose size is known only at run time.
// As the first heap allocation of the run it reads the memory limit. Nothing here uses it, so
// the heap takes it when it is next asked, charged as it would be now.
constexpr uint32_t Default_Secondary_Stack_Size = 10 * 1024;
void Secondary_Stack_Init() {
  Alloc_Later(Default_Secondary_Stack_Size);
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

// A second start-up would chain the standard files a second time, and the end of the run would
// then go round that chain for ever: it is refused before it changes anything.
bool Started = false;

[[noreturn]] void Report_Second_Start_Up() {
  c_stdio::To_Stderr(
      "zorvel: the run-time was started twice; zorvel::Runtime_Init is called once, by "
      "zorvel::Process_Entry or by a main of the program's own, never by both\n");
  c_stdio::Exit(1);
}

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
    kept_interface::Break_Start();
    main_procedure();
    Runtime_Final();
  } catch (...) {
    Report_Unhandled_Exception();
  }
  kept_interface::Finalize_Platform();
  return Exit_Status;
}

void Initialize_Platform() {
  Init_Float();
  Install_Fault_Handler();
  Install_Terminate_Handler();
}

void Runtime_Init() {
  if (Started) Report_Second_Start_Up();
  Started = true;
  kept_interface::Config = kept_interface::Configuration{};
  if (kept_interface::Handler_Installed == 0) kept_interface::Install_Handler();
  for (const Module_Step& step : Module_Order)
    if (step.initialize != nullptr) step.initialize();
}

namespace kept_interface {

void Install_Handler() {
  Handler_Installed = 1;
}

void Break_Start() {}

void Finalize_Platform() {}

}  // namespace kept_interface

}  // namespace zorvel
