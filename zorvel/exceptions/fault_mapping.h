// Processor faults become exceptions of the system.
//
// A fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGTRAP) is matched by its signal and si_code to an
// exception and a fixed message, which Raise_From_Signal_Handler raises straight out of the
// signal frame. It then propagates like any raise: a handler catches it and the program goes on,
// and a second fault is mapped again; nothing handling it, the last-chance report ends the run
// with status 1. The handler runs on an alternate signal stack, so a stack overflow is mapped
// too (to Storage_Error).
//
// What catches a fault: a handler in a function that called the faulting one, through calls that
// may throw. The faulting function's own handlers and destructors are not run. A frame on the
// way whose call the compiler took for one that cannot throw (a noexcept function, the C
// library's) may end propagation in std::terminate, whose handler makes the same report.
#pragma once

namespace zorvel {

// Installs the fault handler for the calling thread, with its alternate signal stack; start-up
// calls it before any module is initialised. It stays installed until the process ends.
void Install_Fault_Handler();

}  // namespace zorvel
