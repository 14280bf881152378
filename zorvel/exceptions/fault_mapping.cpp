#include "zorvel/exceptions/fault_mapping.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "zorvel/exceptions/identities.h"
#include "zorvel/exceptions/occurrences.h"

#if defined(_WIN32)

#include <malloc.h>
#include <windows.h>

#else

#include <fcntl.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

#include "zorvel/runtime/internal/file_system.h"

#if !defined(__x86_64__)
#error "The fault mapping reads x86-64 registers; port it to this processor first."
#endif
#if !defined(__GLIBC__)
#error "The fault mapping reads signal contexts by glibc's names; port it to this C library first."
#endif

#endif

namespace zorvel {

namespace {

struct Mapping {
  Exception_Id exception;
  const char* message;
};

constexpr Mapping Access_Violation{Program_Error, "EXCEPTION_ACCESS_VIOLATION"};
constexpr Mapping Stack_Overflow_Or_Erroneous_Access{Storage_Error,
                                                     "stack overflow (or erroneous memory access)"};
constexpr Mapping Datatype_Misalignment{Constraint_Error, "EXCEPTION_DATATYPE_MISALIGNMENT"};
constexpr Mapping Single_Step{Program_Error, "EXCEPTION_SINGLE_STEP"};
constexpr Mapping Array_Bounds_Exceeded{Constraint_Error, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"};
constexpr Mapping Flt_Denormal_Operand{Constraint_Error, "EXCEPTION_FLT_DENORMAL_OPERAND"};
constexpr Mapping Flt_Divide_By_Zero{Constraint_Error, "EXCEPTION_FLT_DIVIDE_BY_ZERO"};
constexpr Mapping Flt_Invalid_Operation{Constraint_Error, "EXCEPTION_FLT_INVALID_OPERATION"};
constexpr Mapping Flt_Overflow{Constraint_Error, "EXCEPTION_FLT_OVERFLOW"};
constexpr Mapping Flt_Stack_Check{Program_Error, "EXCEPTION_FLT_STACK_CHECK"};
constexpr Mapping Flt_Underflow{Constraint_Error, "EXCEPTION_FLT_UNDERFLOW"};
constexpr Mapping Int_Divide_By_Zero{Constraint_Error, "EXCEPTION_INT_DIVIDE_BY_ZERO"};
constexpr Mapping Int_Overflow{Constraint_Error, "EXCEPTION_INT_OVERFLOW"};
constexpr Mapping Priv_Instruction{Program_Error, "EXCEPTION_PRIV_INSTRUCTION"};
constexpr Mapping Unhandled_Signal{Program_Error, "unhandled signal"};

// The last-chance report of a fault ("raised NAME : MESSAGE" between line feeds), then note, for a
// run that must end without the heap or the C library's streams; its length.
constexpr std::size_t Fault_Report_Size = 512;
__attribute__((no_sanitize("address"))) std::size_t Fault_Report(
    const Mapping& fault, std::string_view note, char (&report)[Fault_Report_Size]) {
  std::size_t length = 0;
  for (std::string_view part :
       {std::string_view("\nraised "), Full_Name_Of(fault.exception), std::string_view(" : "),
        std::string_view(fault.message), std::string_view("\n"), note}) {
    part = part.substr(0, Fault_Report_Size - length);
    std::memcpy(report + length, part.data(), part.size());
    length += part.size();
  }
  return length;
}

// The fault being raised on this thread. On Windows it is cleared once its exception is handled;
// on Linux it stays the last one the thread raised, as a fault that interrupts code on the
// thread's alternate stack can only have interrupted its raise.
thread_local const Mapping* volatile Raising = nullptr;

constexpr std::uintptr_t Page_Size = 4096;

#if defined(_WIN32)

constexpr Mapping Noncontinuable_Exception{Program_Error, "EXCEPTION_NONCONTINUABLE_EXCEPTION"};
constexpr Mapping Invalid_Disposition{Program_Error, "EXCEPTION_INVALID_DISPOSITION"};
constexpr Mapping Stack_Overflow{Storage_Error, "EXCEPTION_STACK_OVERFLOW"};

struct Code_Mapping {
  DWORD code;
  Mapping mapping;
};

constexpr Code_Mapping Code_Mappings[] = {
    {EXCEPTION_DATATYPE_MISALIGNMENT, Datatype_Misalignment},
    {EXCEPTION_SINGLE_STEP, Single_Step},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, Noncontinuable_Exception},
    {EXCEPTION_INVALID_DISPOSITION, Invalid_Disposition},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, Array_Bounds_Exceeded},
    {EXCEPTION_FLT_DENORMAL_OPERAND, Flt_Denormal_Operand},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, Flt_Divide_By_Zero},
    {EXCEPTION_FLT_INVALID_OPERATION, Flt_Invalid_Operation},
    {EXCEPTION_FLT_OVERFLOW, Flt_Overflow},
    {EXCEPTION_FLT_STACK_CHECK, Flt_Stack_Check},
    {EXCEPTION_FLT_UNDERFLOW, Flt_Underflow},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, Int_Divide_By_Zero},
    {EXCEPTION_INT_OVERFLOW, Int_Overflow},
    {EXCEPTION_PRIV_INSTRUCTION, Priv_Instruction},
    {EXCEPTION_STACK_OVERFLOW, Stack_Overflow},
};

// The C++ run-time of Microsoft's compiler throws with this code (GCC's own throws carry codes
// whose top bit is clear).
constexpr DWORD Microsoft_Cpp_Exception = 0xE06D7363;

// Codes whose top bit is clear (success and information: GCC's C++ throws and unwinds, the
// debugger notifications of OutputDebugString and thread names) are the platform's traffic, not
// failures: they go on to the handlers that expect them, as do the throws of Microsoft's C++.
bool Passes_Through(DWORD code) {
  return (code & 0x80000000U) == 0 || code == Microsoft_Cpp_Exception;
}

// Whether the page that holds address can be read: committed, neither inaccessible nor a guard
// page. A query of the address space: nothing is touched.
bool Is_Readable(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0)
    return false;
  constexpr DWORD Readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                             PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return region.State == MEM_COMMIT && (region.Protect & Readable) != 0 &&
         (region.Protect & PAGE_GUARD) == 0;
}

// A fault just below accessible memory is taken for a stack overflow. The sum wraps for the top
// page, whose next page up is address 0 and so never readable.
Mapping Access_Violation_Rule(std::uintptr_t address) {
  if (address % 4 == 0 && Is_Readable(address + Page_Size))
    return Stack_Overflow_Or_Erroneous_Access;
  return Access_Violation;
}

Mapping Map_Code(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
    return Access_Violation_Rule(static_cast<std::uintptr_t>(record.ExceptionInformation[1]));
  for (const Code_Mapping& entry : Code_Mappings)
    if (entry.code == record.ExceptionCode) return entry.mapping;
  return Unhandled_Signal;
}

// A fault inside the raise of an earlier one (in the frames below the place that the raise was
// redirected to, while its exception has found no handler) would be redirected again for ever:
// the run ends with the report of the fault being raised.
thread_local std::uintptr_t Raise_Stack_Top = 0;
thread_local bool Overflowed = false;  // the stack's guard page is spent until the fault is handled

[[noreturn]] void End_Run_With_Fault_Report(const Mapping& fault) {
  char report[Fault_Report_Size];
  const std::size_t length = Fault_Report(fault, "", report);
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), report, static_cast<DWORD>(length), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), 1);
  __builtin_unreachable();
}

}  // namespace

// Entered as if the faulting instruction had called it: the stack holds the faulting address as
// a return address above it. It raises the fault's exception from there, so the unwinder sees the
// faulting function as its caller and propagation leaves the exception dispatch behind.
extern "C" [[noreturn]] void zorvel_raise_fault() {
  const Mapping* fault = Raising;
  Raise_From_Signal_Handler(fault->exception, fault->message);
}

#if defined(_WIN64)
// Keeps the stack aligned for the call whatever the faulting instruction left, with a frame
// register from which the unwinder finds the return address again.
extern "C" void zorvel_fault_trampoline();
asm(R"(
        .text
        .globl  zorvel_fault_trampoline
        .def    zorvel_fault_trampoline; .scl 2; .type 32; .endef
        .seh_proc zorvel_fault_trampoline
zorvel_fault_trampoline:
        pushq   %rbp
        .seh_pushreg %rbp
        movq    %rsp, %rbp
        .seh_setframe %rbp, 0
        .seh_endprologue
        andq    $-16, %rsp
        subq    $32, %rsp
        call    zorvel_raise_fault
        int3
        .seh_endproc
)");
#endif

namespace {

// Makes the context call the raise at the faulting instruction: it returns there, in the
// unwinder's eyes.
void Redirect_To_Raise(CONTEXT& context) {
#if defined(_WIN64)
  context.Rsp -= sizeof(DWORD64);
  *reinterpret_cast<DWORD64*>(context.Rsp) = context.Rip;
  context.Rip = reinterpret_cast<DWORD64>(&zorvel_fault_trampoline);
  Raise_Stack_Top = context.Rsp;
#else
  context.Esp -= sizeof(DWORD);
  *reinterpret_cast<DWORD*>(context.Esp) = context.Eip;
  context.Eip = reinterpret_cast<DWORD>(&zorvel_raise_fault);
  Raise_Stack_Top = context.Esp;
#endif
}

// The code goes on with the floating-point exception flags clear: a pending x87 flag would trap
// again at the next floating-point instruction. The control words stay as the code set them.
constexpr unsigned Float_Flags = 0x3f;  // the same six in the x87 status word and in MXCSR
constexpr unsigned X87_Summary = 0x80;  // the x87 status word's summary of them
void Clear_Float_Flags(CONTEXT& context) {
#if defined(_WIN64)
  context.MxCsr &= ~Float_Flags;
  context.FltSave.MxCsr &= ~Float_Flags;
  context.FltSave.StatusWord &= ~(Float_Flags | X87_Summary);
#else
  context.FloatSave.StatusWord &= ~(Float_Flags | X87_Summary);
#endif
}

std::uintptr_t Stack_Pointer(const CONTEXT& context) {
#if defined(_WIN64)
  return context.Rsp;
#else
  return context.Esp;
#endif
}

// Called first for every exception of the thread, before any frame's handler: GCC's C++ handlers
// would otherwise take a fault for a foreign exception.
LONG CALLBACK Fault_Handler(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  if (Passes_Through(record.ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  const Mapping* raising = Raising;
  if (raising != nullptr && Stack_Pointer(*pointers->ContextRecord) < Raise_Stack_Top)
    End_Run_With_Fault_Report(*raising);
  static thread_local Mapping mapping;
  mapping = Map_Code(record);
  if (record.ExceptionCode == EXCEPTION_STACK_OVERFLOW) Overflowed = true;
  Raising = &mapping;
  Clear_Float_Flags(*pointers->ContextRecord);
  Redirect_To_Raise(*pointers->ContextRecord);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

// Nothing waits on a timer here: a raise that faults again ends the run at once, and the stack
// guard below the raise stays armed until the exception is handled.
void Fault_Thrown() {}

void Fault_Handled() {
  if (Raising == nullptr) return;
  Raising = nullptr;
  // The stack is unwound above the overflow: its guard page comes back, so that the next
  // overflow is caught too.
  if (Overflowed) Overflowed = _resetstkoflw() == 0;
}

// Room on the thread's stack for the raise of an overflow, beyond what the platform leaves. The
// vectored handler serves every thread; the room is each thread's own.
void Install_Thread_Fault_Stack() {
  static thread_local bool asked = false;
  if (asked) return;
  asked = true;
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
}

void Install_Fault_Handler() {
  Install_Thread_Fault_Stack();
  AddVectoredExceptionHandler(1, Fault_Handler);
}

#else

// One kind of fault as the kernel reports it. Access errors and two floating-point kinds need
// more than the signal and code: see Map_Fault.
struct Fault_Kind {
  int signal;
  int code;
  Mapping mapping;
};

constexpr Fault_Kind Fault_Kinds[] = {
    {SIGBUS, BUS_ADRALN, Datatype_Misalignment},
    {SIGTRAP, TRAP_TRACE, Single_Step},
    {SIGTRAP, TRAP_BRANCH, Single_Step},
    {SIGFPE, FPE_FLTSUB, Array_Bounds_Exceeded},
    {SIGSEGV, SEGV_BNDERR, Array_Bounds_Exceeded},
    {SIGFPE, FPE_FLTDIV, Flt_Divide_By_Zero},
    {SIGFPE, FPE_FLTINV, Flt_Invalid_Operation},
    {SIGFPE, FPE_FLTOVF, Flt_Overflow},
    {SIGFPE, FPE_FLTUND, Flt_Underflow},
    {SIGFPE, FPE_INTDIV, Int_Divide_By_Zero},  // also the quotient overflow of a division
    {SIGFPE, FPE_INTOVF, Int_Overflow},
    {SIGSEGV, SI_KERNEL, Priv_Instruction},  // every general-protection fault
    {SIGILL, ILL_PRVOPC, Priv_Instruction},
    {SIGILL, ILL_PRVREG, Priv_Instruction},
};

constexpr int Fault_Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

// ---------------------------------------------------------------------------------------------
// The access-violation rule: a fault just below accessible memory is taken for a stack overflow.

// The probe pipe: a one-byte write from an address either copies the byte or fails with EFAULT,
// and nothing in the handler faults on the way. Made at installation, both ends non-blocking.
int Probe_Pipe[2] = {-1, -1};

bool Is_Readable(std::uintptr_t address) {
  // Straight system calls: the sanitizer's wrapper of write would check the byte itself.
  const long one_byte = 1;
  if (syscall(SYS_write, long{Probe_Pipe[1]}, address, one_byte) != one_byte) return false;
  char byte;
  syscall(SYS_read, long{Probe_Pipe[0]}, &byte, one_byte);  // keeps the pipe empty
  return true;
}

bool Is_Access_Error(int code) {
  return code == SEGV_MAPERR || code == SEGV_ACCERR || code == SEGV_PKUERR;
}

void Make_Probe_Pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // The pipe keeps clear of the standard descriptors, which a program may start with closed.
  Probe_Pipe[0] = file_system::Above_Standard_Descriptors(ends[0]);
  Probe_Pipe[1] = file_system::Above_Standard_Descriptors(ends[1]);
}

// The main stack reaches from its top at start-up down to the stack size limit. Its top is the
// end of the page that holds the program's file name, the first thing the kernel put there; 0
// when the kernel did not say. Found at each fault: it never moves, and a run that does not
// fault need not look.
std::uintptr_t Main_Stack_Top() {
  const auto* file_name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (file_name == nullptr) return 0;
  const auto end = reinterpret_cast<std::uintptr_t>(file_name) + std::strlen(file_name) + 1;
  return (end + Page_Size - 1) & ~(Page_Size - 1);
}

// Below the interrupted stack pointer a push, a call or the red zone may still write.
constexpr std::uintptr_t Red_Zone = 128;

bool On_Main_Thread() {
  return syscall(SYS_gettid) == getpid();
}

// A stack overflow faults just beyond the limit, where the main thread's stack pointer has
// already gone however large the frame that took it there; a fault inside the limit is the
// stack's too.
bool In_Main_Stack(std::uintptr_t address, std::uintptr_t stack_pointer) {
  const std::uintptr_t top = Main_Stack_Top();
  if (address >= top) return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur < top &&
      address >= top - limit.rlim_cur)
    return true;
  return address + Red_Zone >= stack_pointer && On_Main_Thread();
}

Mapping Access_Violation_Rule(std::uintptr_t address, std::uintptr_t stack_pointer) {
  if (In_Main_Stack(address, stack_pointer)) return Stack_Overflow_Or_Erroneous_Access;
  // The sum wraps for the top page, whose next page up is address 0 and so never readable.
  if (address % 4 == 0 && Is_Readable(address + Page_Size))
    return Stack_Overflow_Or_Erroneous_Access;
  return Access_Violation;
}

// ---------------------------------------------------------------------------------------------
// Floating point. The kernel reports a denormal operand as an underflow and an x87 stack fault
// as an invalid operation; the saved state tells them apart.

constexpr unsigned Invalid_Flag = 0x01;
constexpr unsigned Denormal_Flag = 0x02;
constexpr unsigned Underflow_Flag = 0x10;
constexpr unsigned X87_Stack_Fault_Flag = 0x40;
constexpr unsigned Exception_Flags = 0x3f;  // the same six in the x87 status word and in MXCSR
constexpr int Mxcsr_Mask_Shift = 7;         // MXCSR's masks stand seven bits above its flags

// The exceptions whose flag is set and whose trap is enabled, in either unit.
unsigned Trapping_Flags(const _libc_fpstate& state) {
  const unsigned x87 = state.swd & ~state.cwd;
  const unsigned sse = state.mxcsr & ~(state.mxcsr >> Mxcsr_Mask_Shift);
  return (x87 | sse) & Exception_Flags;
}

bool Is_Denormal_Operand(const _libc_fpstate& state) {
  const unsigned trapping = Trapping_Flags(state);
  return (trapping & Denormal_Flag) != 0 && (trapping & Underflow_Flag) == 0;
}

bool Is_X87_Stack_Fault(const _libc_fpstate& state) {
  return (state.swd & ~state.cwd & Invalid_Flag) != 0 && (state.swd & X87_Stack_Fault_Flag) != 0;
}

// The handler starts with the unit reset; the interrupted code's control words (enabled traps,
// rounding, precision) come back, its pending flags do not.
void Restore_Float_Control(const _libc_fpstate& state) {
  const uint16_t control_word = state.cwd;
  const uint32_t mxcsr = state.mxcsr & ~Exception_Flags;
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control_word), "m"(mxcsr));
}

// ---------------------------------------------------------------------------------------------

std::uintptr_t Stack_Pointer(const ucontext_t& context) {
  return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RSP]);
}

Mapping Map_Fault(const siginfo_t& info, const ucontext_t& context) {
  if (info.si_signo == SIGSEGV && Is_Access_Error(info.si_code))
    return Access_Violation_Rule(reinterpret_cast<std::uintptr_t>(info.si_addr),
                                 Stack_Pointer(context));
  const _libc_fpstate* state = context.uc_mcontext.fpregs;
  if (info.si_signo == SIGFPE && state != nullptr) {
    if (info.si_code == FPE_FLTUND && Is_Denormal_Operand(*state)) return Flt_Denormal_Operand;
    if (info.si_code == FPE_FLTINV && Is_X87_Stack_Fault(*state)) return Flt_Stack_Check;
  }
  for (const Fault_Kind& kind : Fault_Kinds)
    if (kind.signal == info.si_signo && kind.code == info.si_code) return kind.mapping;
  return Unhandled_Signal;
}

// ---------------------------------------------------------------------------------------------
// A raise that cannot finish. The raise of a fault runs on the alternate stack until
// propagation reaches the first frame that it cleans up or that handles it; a fault there (the
// raise faulting in turn, say in a corrupted heap) would be mapped again and again for ever.
// And the faulting code may hold a lock, the C library allocator's say, that the allocation of
// the thrown object then waits for. Either way the run ends with the report of the fault being
// raised, written with nothing but the write system call, and status 1.

// Room for the handler, the raise and the unwinder's search, with an inaccessible page below it
// so that running out of it ends the process instead of overwriting memory.
// Each thread has its own: the main thread from start-up on, another from its first use of the
// run-time (Install_Thread_Fault_Stack) until it ends. Its base is 0 while it has none.
constexpr std::size_t Alternate_Stack_Size = 64 * 1024;
thread_local std::uintptr_t Alternate_Stack_Base = 0;
thread_local bool Stack_Asked = false;  // the thread has had its one try at making it
std::atomic<bool> Fault_Handler_Ready = false;

bool On_Alternate_Stack(std::uintptr_t stack_pointer) {
  return stack_pointer - Alternate_Stack_Base < Alternate_Stack_Size;
}

// The last-chance report's usual form, then note, built on the stack and written in one piece.
// Without the address sanitizer, whose bookkeeping around calls that never return takes locks
// of its own.
[[noreturn]] __attribute__((no_sanitize("address"))) void End_Run_With_Fault_Report(
    const Mapping& fault, std::string_view note = "") {
  char report[Fault_Report_Size];
  const std::size_t length = Fault_Report(fault, note, report);
  for (std::size_t done = 0; done < length;) {
    const long written = syscall(SYS_write, long{STDERR_FILENO}, report + done, length - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  // Not _exit: the sanitizer's wrapper of it would run the leak checker, which stops the
  // world and can wait on the very lock that kept the raise from finishing.
  syscall(SYS_exit_group, 1L);
  __builtin_unreachable();
}

// The watchdog: a timer started by the mapping of a fault and stopped as soon as the thrown
// object exists, so that it bounds the raise's allocation and nothing after it. At expiry that
// allocation has been waiting for a second, for a lock that nothing will release. SIGRTMAX has
// the watchdog's handler only while the timer runs.
constexpr int Watchdog_Seconds = 1;
constexpr int Watchdog_Cookie = 0x7a6f72;  // tells its expiry from the same signal sent by hand
int Watchdog_Signal() {
  return SIGRTMAX;
}

// Each thread has its own timer, made at its first fault, whose signal goes to that thread. The
// process has one action for the signal: the watchdog's while any thread's timer runs, and the
// one it found otherwise, switched under a spin lock (the switch is made in a signal handler).
thread_local int Watchdog_Timer = -1;
thread_local bool Watchdog_Running = false;  // this thread's
int Watchdogs_Running = 0;
std::atomic_flag Watchdog_Action_Lock = ATOMIC_FLAG_INIT;
struct sigaction Before_Watchdog {};

__attribute__((no_sanitize("address"))) void Watchdog_Expired(int /*signal*/, siginfo_t* info,
                                                              void* /*context*/) {
  const Mapping* fault = Raising;
  if (info->si_code == SI_TIMER && info->si_value.sival_int == Watchdog_Cookie && fault != nullptr)
    End_Run_With_Fault_Report(*fault,
                              "zorvel: the raise of this fault waited a second for the allocator, "
                              "whose lock the faulting code holds; the run ends here\n");
}

// Straight system calls: the C library's timer_create may allocate.
void Set_Watchdog(int seconds) {
  itimerspec expiry{};
  expiry.it_value.tv_sec = seconds;
  syscall(SYS_timer_settime, long{Watchdog_Timer}, 0L, &expiry, nullptr);
}

// Installs the watchdog's action when the first timer starts, puts the one before back when the
// last stops.
void Count_Watchdog(int change) {
  while (Watchdog_Action_Lock.test_and_set(std::memory_order_acquire)) {
  }
  const int before = Watchdogs_Running;
  Watchdogs_Running += change;
  if (before == 0) {
    struct sigaction action {};
    action.sa_sigaction = Watchdog_Expired;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(Watchdog_Signal(), &action, &Before_Watchdog);
  } else if (Watchdogs_Running == 0) {
    sigaction(Watchdog_Signal(), &Before_Watchdog, nullptr);
  }
  Watchdog_Action_Lock.clear(std::memory_order_release);
}

void Start_Watchdog() {
  if (Watchdog_Timer < 0) {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));  // the kernel's field
    event.sigev_signo = Watchdog_Signal();
    event.sigev_value.sival_int = Watchdog_Cookie;
    if (syscall(SYS_timer_create, long{CLOCK_MONOTONIC}, &event, &Watchdog_Timer) != 0) {
      Watchdog_Timer = -1;
      return;
    }
  }
  if (!Watchdog_Running) {
    Count_Watchdog(+1);
    Watchdog_Running = true;
  }
  Set_Watchdog(Watchdog_Seconds);
}

// ---------------------------------------------------------------------------------------------

// The handler never returns to the kernel, so nothing restores what a return would: the signal
// mask and the floating-point control are put back here, and the alternate stack is free again
// once propagation has left it.
//
// The kernel leaves the alignment-check flag as the faulting code had it, and the C library and
// propagation rely on unaligned access: the flag is cleared before anything else runs. The
// address sanitizer's frame set-up would store to its shadow unaligned before that, so this one
// frame goes without it.
__attribute__((no_sanitize("address"))) void Fault_Handler(int /*signal*/, siginfo_t* info,
                                                           void* context_address) {
  asm volatile("pushfq\n\tandl $~0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc");
  const auto& context = *static_cast<const ucontext_t*>(context_address);
  const Mapping* raising = Raising;
  if (raising != nullptr && On_Alternate_Stack(Stack_Pointer(context)))
    End_Run_With_Fault_Report(*raising);
  static thread_local Mapping mapping;
  mapping = Map_Fault(*info, context);
  if (context.uc_mcontext.fpregs != nullptr) Restore_Float_Control(*context.uc_mcontext.fpregs);
  Raising = &mapping;
  Start_Watchdog();
  pthread_sigmask(SIG_SETMASK, &context.uc_sigmask, nullptr);
  Raise_From_Signal_Handler(mapping.exception, mapping.message);
}

void Install_Alternate_Stack() {
  void* area = mmap(nullptr, Page_Size + Alternate_Stack_Size, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return;
  char* stack_base = static_cast<char*>(area) + Page_Size;
  if (mprotect(stack_base, Alternate_Stack_Size, PROT_READ | PROT_WRITE) != 0) return;
  Alternate_Stack_Base = reinterpret_cast<std::uintptr_t>(stack_base);
  // Not SS_AUTODISARM: that would leave the stack disarmed after a handler that never returns.
  stack_t stack{};
  stack.ss_sp = stack_base;
  stack.ss_size = Alternate_Stack_Size;
  sigaltstack(&stack, nullptr);
}

constexpr int Fault_Action_Flags = SA_SIGINFO | SA_ONSTACK;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZORVEL_SANITIZER_SIGNALS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZORVEL_SANITIZER_SIGNALS 1
#endif
#endif

#ifdef ZORVEL_SANITIZER_SIGNALS

// The sanitizers put their own wrapper between the kernel and a handler installed through the
// C library, and must see the installation to do so.
void Set_Fault_Action(int signal) {
  struct sigaction action {};
  action.sa_sigaction = Fault_Handler;
  action.sa_flags = Fault_Action_Flags;
  // A fault inside the handler, before it restores the mask, ends the process.
  sigemptyset(&action.sa_mask);
  for (int masked : Fault_Signals) sigaddset(&action.sa_mask, masked);
  sigaction(signal, &action, nullptr);
}

#else

// The return from a handler, as the kernel needs it named: rt_sigreturn, in exactly the bytes
// the unwinder recognises as a signal frame (mov $15, %rax; syscall), so that a raise from the
// handler unwinds into the faulting code. The byte before it lies outside every unwind table,
// as the unwinder looks there first.
asm(R"(
  .pushsection .text.zorvel_fault_return, "ax", @progbits
  nop
  .globl zorvel_fault_return
  .hidden zorvel_fault_return
  .type zorvel_fault_return, @function
zorvel_fault_return:
  .byte 0x48, 0xc7, 0xc0, 0x0f, 0x00, 0x00, 0x00, 0x0f, 0x05
  .size zorvel_fault_return, . - zorvel_fault_return
  .popsection
)");
extern "C" void zorvel_fault_return();

// The kernel's flag for a handler that names its own return; the C library's headers omit it.
constexpr unsigned long Names_Its_Return = 0x04000000;

// The action as the kernel takes it: the C library's call costs a copy and a translation of the
// whole set for each signal, and this is the same single system call.
struct Kernel_Action {
  void (*handler)(int, siginfo_t*, void*);
  unsigned long flags;
  void (*restorer)();
  std::uint64_t mask;
};

constexpr std::uint64_t Fault_Signal_Mask() {
  std::uint64_t mask = 0;
  for (int signal : Fault_Signals) mask |= std::uint64_t{1} << (signal - 1);
  return mask;
}

// The system call made directly: the C library's syscall() would move every argument along and
// check for an error nobody reads, for each of the signals.
void Set_Fault_Action(int signal) {
  // A fault inside the handler, before it restores the mask, ends the process.
  const Kernel_Action action{Fault_Handler, Fault_Action_Flags | Names_Its_Return,
                             zorvel_fault_return, Fault_Signal_Mask()};
  long number = SYS_rt_sigaction;
  register unsigned long mask_size asm("r10") = sizeof action.mask;
  asm volatile("syscall"
               : "+a"(number)
               : "D"(long{signal}), "S"(&action), "d"(nullptr), "r"(mask_size)
               : "rcx", "r11", "memory");
}

#endif

// Gives a thread's alternate stack and watchdog timer back when the thread ends.
struct Thread_Fault_State_Release {
  ~Thread_Fault_State_Release() {
    if (Watchdog_Timer >= 0) syscall(SYS_timer_delete, long{Watchdog_Timer});
    // Not while running on it: an unhandled fault's report ends the run from there, and the
    // exit runs this thread's destructors.
    stack_t now{};
    if (Alternate_Stack_Base == 0 || sigaltstack(nullptr, &now) != 0 ||
        (now.ss_flags & SS_ONSTACK) != 0)
      return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(reinterpret_cast<void*>(Alternate_Stack_Base - Page_Size),
           Page_Size + Alternate_Stack_Size);
    Alternate_Stack_Base = 0;
  }
};

}  // namespace

void Install_Thread_Fault_Stack() {
  if (Stack_Asked) return;
  Stack_Asked = true;
  if (!Fault_Handler_Ready.load(std::memory_order_acquire)) return;
  Install_Alternate_Stack();
  static thread_local Thread_Fault_State_Release release;
}

void Fault_Thrown() {
  if (!Watchdog_Running) return;
  Set_Watchdog(0);
  Count_Watchdog(-1);
  Watchdog_Running = false;
}

// The alternate stack tells a fault inside a raise from any other: nothing to undo here.
void Fault_Handled() {}

void Install_Fault_Handler() {
  // Failures here leave the matching part undone (no stack: an overflow ends the process; no
  // pipe: the page rule gives Program_Error); start-up has nothing to report them with.
  Make_Probe_Pipe();
  Install_Alternate_Stack();
  Stack_Asked = true;
  for (int signal : Fault_Signals) Set_Fault_Action(signal);
  Fault_Handler_Ready.store(true, std::memory_order_release);
}

#endif

}  // namespace zorvel
