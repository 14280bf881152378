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

// The run-time's modules, initialised in this fixed order. A module that initialises nothing at
// run time (it has static tables only) keeps its place as a comment, so that the order stays
// visible.
void Initialize_Modules() {
  Soft_Links_Init();
  Secondary_Stack_Init();
  Exception_Table_Init();
  IO_Exceptions_Init();
  Tags_Declarations_Init();
  // Streams
  // Finalization_Root
  Finalization_Implementation_Init();
  // Finalization
  // List_Controller
  File_Control_Block_Init();
  File_IO_Init();
  Text_IO_Init();
  // Tags (body)
}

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
  Initialize_Modules();
}

namespace kept_interface {

void Install_Handler() {
  Handler_Installed = 1;
}

void Break_Start() {}

void Finalize_Platform() {}

}  // namespace kept_interface

}  // namespace zorvel
