// Processor faults become exceptions of the system.
//
// A fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGTRAP) is matched by its signal and si_code to an
// exception and a fixed message, which Raise_From_Signal_Handler raises straight out of the
// signal frame. It then propagates like any raise: a handler catches it and the program goes on,
// and a second fault is mapped again; nothing handling it, the last-chance report ends the run
// with status 1. The handler runs on an alternate signal stack, so a stack overflow is mapped
// too (to Storage_Error).
//
// A raise from a fault that cannot finish (the raise faults in turn, or waits for a lock that
// the faulting code holds, such as the C allocator's, to allocate the thrown object) ends the
// run, at once or within about a second, in the report of the fault, written without the heap,
// and status 1. Once the thrown object exists nothing is bounded: destructors, handlers, the
// report of an unhandled fault and the end of the run take as long as they take.
//
// What catches a fault: a handler in a function that called the faulting one, through calls that
// may throw. The faulting function's own handlers and destructors are not run. A frame on the
// way whose call the compiler took for one that cannot throw (a noexcept function, the C
// library's) may end propagation in std::terminate, whose handler makes the same report.
#pragma once

namespace zorvel {

// Installs the fault handler, for every thread, with the calling thread's alternate signal
// stack; start-up calls it before any module is initialised. It stays installed until the
// process ends.
void Install_Fault_Handler();

// Gives the calling thread an alternate signal stack of its own, once, so that a stack overflow
// in it is mapped too (without one, the kernel cannot run the handler and ends the process); the
// stack goes when the thread ends. The run-time calls it when a thread raises or handles an
// exception, and when it takes a file's lock; a thread that may overflow its stack before either
// calls it first. Before start-up it does nothing.
void Install_Thread_Fault_Stack();

// The thrown object of a fault's exception exists: the raise's one allocation has been made, so
// the allocator's lock was free, and the watchdog that bounds the raise stops. The constructor
// of Propagation calls it.
void Fault_Thrown();

// The exception of a fault has found its handler. On Windows the raise is over (a later fault
// is no longer taken for one inside it) and the stack's guard page, spent by an overflow, comes
// back; Handles calls it.
void Fault_Handled();

}  // namespace zorvel
