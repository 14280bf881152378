// The process entry and start-up in its fixed order: the composition root that brings every
// module up. The run's state (exit status, switches, the end of the run) is in
// zorvel/core/run_state.h.
#pragma once

#include "zorvel/core/run_state.h"

namespace zorvel {

// The process entry: records the vectors, prepares the platform, initialises the run-time,
// runs the main procedure, finalises the run and returns Exit_Status. An exception that
// nothing handles ends the process in the last-chance handler with status 1 instead.
int Process_Entry(int argc, char** argv, char** envp, void (*main_procedure)());

// Resets the floating-point unit and installs the fault handler and the terminate handler,
// before any module exists.
void Initialize_Platform();
// Sets the configuration, then initialises the modules in order.
void Runtime_Init();

namespace kept_interface {

// Interface kept; the program does not call them: Process_Entry and Runtime_Init do. Each
// stands for a platform service that this one does not need, so they only mark their places.
void Install_Handler();  // records that start-up ran (Handler_Installed)
void Break_Start();      // the debugger's stop before the main procedure
void Finalize_Platform();

}  // namespace kept_interface

}  // namespace zorvel
