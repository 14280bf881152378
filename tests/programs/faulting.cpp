// Runs, under the program's own start-up, the case that its first argument names: a fault that
// nothing handles, a signal raised by hand, or "recover", in which handlers catch faults one
// after another and the program goes on.
//
// Each fault is an instruction in inline assembly (or the end of the stack, or the C library's
// own access), in a function that is only ever called through a pointer: the compiler can
// neither remove the fault nor assume that the call cannot throw.
#include <fenv.h>

#if defined(_WIN32)
#include <float.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/test_programs.h"
#include "zorvel/driver/startup.h"
#include "zorvel/exceptions/fault_mapping.h"
#include "zorvel/exceptions/identities.h"
#include "zorvel/exceptions/occurrences.h"

namespace {

using namespace zorvel;

// ---------------------------------------------------------------------------------------------
// Memory with chosen protections: three pages from one mapping, so that what lies above each
// page is known.

constexpr std::uintptr_t Page = 4096;

#if defined(_WIN32)
constexpr DWORD PROT_NONE = PAGE_NOACCESS;
constexpr DWORD PROT_READ = PAGE_READONLY;

char* Pages(DWORD first, DWORD second, DWORD third) {
  char* base =
      static_cast<char*>(VirtualAlloc(nullptr, 3 * Page, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
  DWORD old;
  VirtualProtect(base, Page, first, &old);
  VirtualProtect(base + Page, Page, second, &old);
  VirtualProtect(base + 2 * Page, Page, third, &old);
  return base;
}

// The C library's switch of the floating-point traps (its masks: a set bit masks the trap).
int feenableexcept(int flags) {
  unsigned unmask = 0;
  if (flags & FE_DIVBYZERO) unmask |= _EM_ZERODIVIDE;
  if (flags & FE_INVALID) unmask |= _EM_INVALID;
  if (flags & FE_OVERFLOW) unmask |= _EM_OVERFLOW;
  if (flags & FE_UNDERFLOW) unmask |= _EM_UNDERFLOW;
  if (flags & FE_INEXACT) unmask |= _EM_INEXACT;
  _controlfp(_controlfp(0, 0) & ~unmask, _MCW_EM);
  return 0;
}
int fedisableexcept(int /*flags*/) {
  _controlfp(_MCW_EM, _MCW_EM);
  return 0;
}
#else
char* Pages(int first, int second, int third) {
  void* area = mmap(nullptr, 3 * Page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  char* base = static_cast<char*>(area);
  mprotect(base, Page, first);
  mprotect(base + Page, Page, second);
  mprotect(base + 2 * Page, Page, third);
  return base;
}
#endif

void Read_At(const void* address) {
  asm volatile("movl (%0), %%eax" : : "r"(address) : "rax", "memory");
}
void Write_At(void* address) {
  asm volatile("movl $1, (%0)" : : "r"(address) : "memory");
}

void Read_Null() {
  Read_At(nullptr);
}
// A write to a read-only page whose next page up is inaccessible.
void Write_Read_Only() {
  Write_At(Pages(PROT_READ, PROT_NONE, PROT_NONE));
}
// A write to a read-only page whose next page up is readable: the rule's other branch.
void Write_Read_Only_Below_Readable() {
  Write_At(Pages(PROT_READ, PROT_READ, PROT_NONE));
}
// The last word of an inaccessible page, under a readable one.
void Read_Below_Readable() {
  Read_At(Pages(PROT_NONE, PROT_READ, PROT_NONE) + Page - 4);
}
void Read_Below_Readable_Misaligned() {
  Read_At(Pages(PROT_NONE, PROT_READ, PROT_NONE) + Page - 3);
}

// ---------------------------------------------------------------------------------------------

void Divide_By_Zero() {
  int32_t value = 1;
  const int32_t zero = 0;
  asm volatile("cltd\n\tidivl %1" : "+a"(value) : "r"(zero) : "rdx", "cc");
}

void Divide_Minimum_By_Minus_One() {
  int32_t value = INT32_MIN;
  const int32_t minus_one = -1;
  asm volatile("cltd\n\tidivl %1" : "+a"(value) : "r"(minus_one) : "rdx", "cc");
}

void Illegal_Instruction() {
  asm volatile("ud2");
}
void Breakpoint() {
  asm volatile("int3");
}
void Privileged_Instruction() {
  asm volatile("hlt");
}
// The trap flag makes the instruction after the one that set it trap.
void Single_Step() {
  asm volatile("pushfq\n\torl $0x100, (%%rsp)\n\tpopfq\n\tnop" : : : "memory", "cc");
}

// With the alignment-check flag set, a misaligned load traps.
void Misaligned_Read() {
  alignas(8) static char buffer[16];
  asm volatile(
      "pushfq\n\torl $0x40000, (%%rsp)\n\tpopfq\n\t"
      "movl (%0), %%eax\n\t"
      "pushfq\n\tandl $~0x40000, (%%rsp)\n\tpopfq"
      :
      : "r"(buffer + 1)
      : "rax", "memory", "cc");
}

// Deep enough for any stack: stops only at a depth no stack can hold.
volatile unsigned Depth_Limit = UINT_MAX;

// Each frame's first access is its lowest byte: with a frame larger than a page, the fault
// lands beyond the stack's limit by up to the frame's size.
template <std::size_t Frame_Size>
[[gnu::noinline]] unsigned Recurse(unsigned depth) {
  volatile char frame[Frame_Size];
  frame[0] = static_cast<char>(depth);
  if (depth == Depth_Limit) return 0;
  return Recurse<Frame_Size>(depth + 1) + static_cast<unsigned>(frame[0]);
}

template <std::size_t Frame_Size = 256>
void Overflow_Stack() {
  Recurse<Frame_Size>(0);
}

// ---------------------------------------------------------------------------------------------
// Floating-point traps, each enabled just before the operation that raises it.

double Divide(double left, double right) {
  asm volatile("divsd %1, %0" : "+x"(left) : "x"(right));
  return left;
}
double Multiply(double left, double right) {
  asm volatile("mulsd %1, %0" : "+x"(left) : "x"(right));
  return left;
}

void Divide_One_By_Zero() {
  Divide(1.0, 0.0);
}
void Float_Divide_By_Zero() {
  feenableexcept(FE_DIVBYZERO);
  Divide_One_By_Zero();
}
void Float_Invalid() {
  feenableexcept(FE_INVALID);
  Divide(0.0, 0.0);
}
void Float_Overflow() {
  feenableexcept(FE_OVERFLOW);
  Multiply(1e300, 1e300);
}
void Float_Underflow() {
  feenableexcept(FE_UNDERFLOW);
  Multiply(1e-300, 1e-300);
}
void Float_Inexact() {
  feenableexcept(FE_INEXACT);
  Divide(1.0, 3.0);
}
// The denormal-operand trap has no fenv switch: MXCSR with its mask bit (8) cleared.
void Float_Denormal() {
  const uint32_t mxcsr = 0x1f80 & ~0x100u;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  const uint64_t smallest_bits = 1;
  double smallest;
  std::memcpy(&smallest, &smallest_bits, sizeof smallest);
  Multiply(1.0, smallest);
}
// An x87 pop of the empty register stack, with the invalid-operation trap enabled; x87 traps
// arrive at the next waiting instruction.
void X87_Stack_Underflow() {
  const uint16_t control_word = 0x037f & ~0x1u;
  asm volatile("fninit\n\tfldcw %0\n\tfstp %%st(0)\n\tfwait" : : "m"(control_word));
}

// ---------------------------------------------------------------------------------------------
// Signals raised by hand, with the si_code that the hardware here never produces (on Windows,
// the exception codes that it never produces, raised by RaiseException).

#if defined(_WIN32)
void Send_Integer_Overflow() {
  RaiseException(EXCEPTION_INT_OVERFLOW, 0, 0, nullptr);
}
void Send_Subscript_Out_Of_Range() {
  RaiseException(EXCEPTION_ARRAY_BOUNDS_EXCEEDED, 0, 0, nullptr);
}
void Send_Bounds_Failure() {
  RaiseException(EXCEPTION_ARRAY_BOUNDS_EXCEEDED, 0, 0, nullptr);
}
void Send_Privileged_Opcode() {
  RaiseException(EXCEPTION_PRIV_INSTRUCTION, 0, 0, nullptr);
}
void Send_Branch_Trap() {
  RaiseException(EXCEPTION_SINGLE_STEP, 0, 0, nullptr);
}
// A code of the table's last row: no such failure.
void Send_Plain_Segv() {
  RaiseException(0xC0000123, 0, 0, nullptr);
}
void Send_Stack_Overflow() {
  RaiseException(EXCEPTION_STACK_OVERFLOW, 0, 0, nullptr);
}
void Send_Noncontinuable() {
  RaiseException(EXCEPTION_NONCONTINUABLE_EXCEPTION, 0, 0, nullptr);
}
void Send_Invalid_Disposition() {
  RaiseException(EXCEPTION_INVALID_DISPOSITION, 0, 0, nullptr);
}
void Send_Float_Inexact() {
  RaiseException(EXCEPTION_FLT_INEXACT_RESULT, 0, 0, nullptr);
}
#else
void Send_Signal(int signal, int code) {
  siginfo_t info{};
  info.si_signo = signal;
  info.si_code = code;
  syscall(SYS_rt_tgsigqueueinfo, long{getpid()}, long{gettid()}, long{signal}, &info);
}

void Send_Integer_Overflow() {
  Send_Signal(SIGFPE, FPE_INTOVF);
}
void Send_Subscript_Out_Of_Range() {
  Send_Signal(SIGFPE, FPE_FLTSUB);
}
void Send_Bounds_Failure() {
  Send_Signal(SIGSEGV, SEGV_BNDERR);
}
void Send_Privileged_Opcode() {
  Send_Signal(SIGILL, ILL_PRVOPC);
}
void Send_Branch_Trap() {
  Send_Signal(SIGTRAP, TRAP_BRANCH);
}
void Send_Plain_Segv() {
  Send_Signal(SIGSEGV, SI_TKILL);
}
#endif

// ---------------------------------------------------------------------------------------------
// Faults caught by handlers. Between the handler and the fault stands a frame whose destructor
// must run as propagation leaves it.

thread_local bool Frame_Left = false;

struct Frame_Marker {
  ~Frame_Marker() { Frame_Left = true; }
};

[[gnu::noinline]] void Through_Frame(void (*fault)()) {
  Frame_Marker marker;
  void (*volatile call)() = fault;
  call();
}

// "caught NAME : MESSAGE" for the fault's exception when it is expected, with a note when the
// frame between was not left.
std::string Caught(void (*fault)(), Exception_Id expected) {
  Frame_Left = false;
  try {
    Through_Frame(fault);
    return "not raised";
  } catch (const Propagation& raised) {
    if (!Handles(raised, {expected})) throw;
    return "caught " + std::string(Exception_Name(Current_Occurrence())) + " : " +
           Exception_Message(Current_Occurrence()) + (Frame_Left ? "" : " (frame not left)");
  }
}

void Catch(void (*fault)(), Exception_Id expected) {
  std::puts(Caught(fault, expected).c_str());
}

void Recover() {
  Catch(Read_Null, Program_Error);
  Catch(Read_Null, Program_Error);
  feenableexcept(FE_DIVBYZERO);
  Catch(Divide_One_By_Zero, Constraint_Error);
  Catch(Divide_One_By_Zero, Constraint_Error);  // the trap is still enabled
  fedisableexcept(FE_DIVBYZERO);
  Catch(Overflow_Stack<>, Storage_Error);
  Catch(Overflow_Stack<>, Storage_Error);
  Catch(Misaligned_Read, Constraint_Error);
  Catch(Divide_By_Zero, Constraint_Error);
  std::printf("%g\n", Divide(1.0, 4.0));  // floating point works as before
}

// The fault in a worker thread, where nothing handles it. The worker asks for its alternate
// stack first, as a thread that may overflow its stack before using the run-time must.
template <void (*Fault)()>
void In_A_Worker() {
  std::thread([] {
    Install_Thread_Fault_Stack();
    void (*volatile call)() = Fault;
    call();
  }).join();
}

// Faults in four worker threads at once, each a stack overflow last: each becomes the exception
// of the thread that faulted, caught there, and the run goes on. Each thread's results, in
// order, one line each.
void Recover_In_Threads() {
  constexpr int Workers = 4;
  std::string results[Workers];
  std::latch start(Workers);
  std::vector<std::thread> workers;
  for (int k = 0; k < Workers; ++k) {
    workers.emplace_back([&start, &result = results[k]] {
      start.arrive_and_wait();
      const std::pair<void (*)(), Exception_Id> faults[] = {
          {Read_Null, Program_Error},        {Divide_By_Zero, Constraint_Error},
          {Read_Null, Program_Error},        {Divide_By_Zero, Constraint_Error},
          {Overflow_Stack<>, Storage_Error}, {Overflow_Stack<>, Storage_Error}};
      for (const auto& [fault, expected] : faults) result += Caught(fault, expected) + "; ";
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::string& result : results) std::puts(result.c_str());
}

// Faults that propagation meets where the compiler took it for impossible. Inside the C
// library's strlen, from a frame with a destructor: depending on the compiler and the
// optimisation, that frame is passed without its destructor or ends propagation in
// std::terminate. Through a noexcept function: always std::terminate. Either way the run ends
// in the report.
void Fault_In_String_Function() {
  Frame_Marker marker;
  const char* unreadable = Pages(PROT_NONE, PROT_NONE, PROT_NONE);
  volatile std::size_t length = std::strlen(unreadable);
  static_cast<void>(length);
}

void Fault_In_Noexcept_Function() noexcept {
  void (*volatile fault)() = Read_Null;
  fault();
}

// Whether start-up left standard input as it found it.
void Show_Standard_Input() {
#if defined(_WIN32)
  std::puts(_get_osfhandle(0) < 0 ? "closed" : "open");
#else
  std::puts(fcntl(STDIN_FILENO, F_GETFD) == -1 ? "closed" : "open");
#endif
}

#if !defined(_WIN32)
// The action start-up gave each fault signal, as the C library reads it back: a handler taking
// the signal's details, on the alternate stack, with every fault signal (and no other) blocked
// while it runs.
void Show_Fault_Actions() {
  constexpr std::pair<int, const char*> Signals[] = {
      {SIGSEGV, "SEGV"}, {SIGBUS, "BUS"}, {SIGFPE, "FPE"},   {SIGILL, "ILL"},
      {SIGTRAP, "TRAP"}, {SIGINT, "INT"}, {SIGABRT, "ABRT"}, {SIGUSR1, "USR1"}};
  constexpr int Fault_Signal_Count = 5;  // the first five; the others are for contrast
  for (int k = 0; k < Fault_Signal_Count; ++k) {
    struct sigaction action {};
    sigaction(Signals[k].first, nullptr, &action);
    std::string line = std::string(Signals[k].second) + ":";
    if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN) line += " handler";
    if ((action.sa_flags & SA_SIGINFO) != 0) line += " details";
    if ((action.sa_flags & SA_ONSTACK) != 0) line += " alternate-stack";
    line += " blocks";
    for (const auto& [signal, name] : Signals)
      if (sigismember(&action.sa_mask, signal) == 1) line += std::string(" ") + name;
    std::puts(line.c_str());
  }
}

// "ulimit -n" as the environment's FAULTING_DESCRIPTOR_LIMIT says, set once the loader has
// opened the shared libraries and before start-up makes the probe pipe.
[[gnu::constructor]] void Limit_Descriptors() {
  if (const char* limit = std::getenv("FAULTING_DESCRIPTOR_LIMIT")) {
    const rlimit descriptors{std::strtoul(limit, nullptr, 10), std::strtoul(limit, nullptr, 10)};
    setrlimit(RLIMIT_NOFILE, &descriptors);
  }
}
#endif

// ---------------------------------------------------------------------------------------------

constexpr zorvel::testing::Named_Case Cases[] = {
    {"divide_by_zero", Divide_By_Zero},
    {"divide_minimum_by_minus_one", Divide_Minimum_By_Minus_One},
    {"read_null", Read_Null},
    {"write_read_only", Write_Read_Only},
    {"write_read_only_below_readable", Write_Read_Only_Below_Readable},
    {"read_below_readable", Read_Below_Readable},
    {"read_below_readable_misaligned", Read_Below_Readable_Misaligned},
    {"overflow_stack", Overflow_Stack<>},
    {"overflow_stack_8k_frames", Overflow_Stack<8 * 1024>},
    {"overflow_stack_64k_frames", Overflow_Stack<64 * 1024>},
    {"overflow_stack_1m_frames", Overflow_Stack<1024 * 1024>},
    {"illegal_instruction", Illegal_Instruction},
    {"breakpoint", Breakpoint},
    {"privileged_instruction", Privileged_Instruction},
    {"single_step", Single_Step},
    {"misaligned_read", Misaligned_Read},
    {"float_divide_by_zero", Float_Divide_By_Zero},
    {"float_invalid", Float_Invalid},
    {"float_overflow", Float_Overflow},
    {"float_underflow", Float_Underflow},
    {"float_inexact", Float_Inexact},
    {"float_denormal", Float_Denormal},
    {"x87_stack_underflow", X87_Stack_Underflow},
    {"send_integer_overflow", Send_Integer_Overflow},
    {"send_subscript_out_of_range", Send_Subscript_Out_Of_Range},
    {"send_bounds_failure", Send_Bounds_Failure},
    {"send_privileged_opcode", Send_Privileged_Opcode},
    {"send_branch_trap", Send_Branch_Trap},
    {"send_plain_segv", Send_Plain_Segv},
#if defined(_WIN32)
    {"send_stack_overflow", Send_Stack_Overflow},
    {"send_noncontinuable", Send_Noncontinuable},
    {"send_invalid_disposition", Send_Invalid_Disposition},
    {"send_float_inexact", Send_Float_Inexact},
#endif
    {"fault_in_string_function", Fault_In_String_Function},
    {"fault_in_noexcept_function", Fault_In_Noexcept_Function},
    {"read_null_in_a_worker", In_A_Worker<Read_Null>},
    {"divide_by_zero_in_a_worker", In_A_Worker<Divide_By_Zero>},
    {"overflow_stack_in_a_worker", In_A_Worker<Overflow_Stack<>>},
    {"recover", Recover},
    {"recover_in_threads", Recover_In_Threads},
    {"show_standard_input", Show_Standard_Input},
#if !defined(_WIN32)
    {"show_fault_actions", Show_Fault_Actions},
#endif
};

}  // namespace

// Read by ThreadSanitizer at start: a fault's exception is thrown out of the signal handler by
// design, and the C++ runtime allocates the thrown object there, which it would report as a
// call unsafe in a signal handler; what bounds that allocation is the watchdog
// (docs/architecture.md, "A raise that cannot finish").
extern "C" const char* __tsan_default_options() {
  return "report_signal_unsafe=0";
}

int main(int argc, char** argv, char** envp) {
  return Process_Entry(argc, argv, envp, [] { zorvel::testing::Run_Named_Case(Cases); });
}
