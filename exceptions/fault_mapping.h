// Processor faults become exceptions of the system.
#pragma once

namespace zorvel {

// Installs the fault handler; start-up calls it before any module is initialised.
void Install_Fault_Handler();

}  // namespace zorvel
