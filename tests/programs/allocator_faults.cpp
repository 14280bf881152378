// Faults inside the C allocator, under the program's own start-up. The allocator here is the C
// library's behind a wrapper with a lock of its own, which the first argument can make fault:
//   every_allocation_faults  from now on every allocation faults, the raise's own included;
//   fault_holding_the_lock   with a second thread running, the next allocation faults while it
//                            holds the lock, which is never released;
//   handled_fault            a fault caught by a handler: the program goes on for longer than
//                            the bound on a fault's raise;
//   caught_as_std_exception, caught_by_ellipsis, caught_as_propagation, handled_after_slow_cleanup
//                            a fault caught without Handles, or with it after a destructor on the
//                            way that takes longer than that bound; the program's own action for
//                            SIGRTMAX must be as it was after it.
#include <dlfcn.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "tests/support/test_programs.h"
#include "zorvel/driver/startup.h"
#include "zorvel/exceptions/identities.h"
#include "zorvel/exceptions/occurrences.h"

namespace {

enum class Fault_Mode { None, Every, Once_Holding_Lock };
volatile Fault_Mode Mode = Fault_Mode::None;

// The allocator's lock: a futex word, since the sanitizer's start-up allocates before its
// wrappers of the thread library's locks work. Taken twice, it waits for ever.
std::atomic<int> Lock{0};

__attribute__((no_sanitize("address", "undefined"))) void Fault() {
  asm volatile("movl (%0), %%eax" : : "r"(nullptr) : "rax", "memory");
}

// The C library's functions, found at the first call. Looking them up may allocate itself;
// that comes from a small static area.
using Malloc_Function = void* (*)(std::size_t);
using Free_Function = void (*)(void*);
using Calloc_Function = void* (*)(std::size_t, std::size_t);
using Realloc_Function = void* (*)(void*, std::size_t);

Malloc_Function Real_Malloc;
Free_Function Real_Free;
Calloc_Function Real_Calloc;
Realloc_Function Real_Realloc;

alignas(16) char Early_Area[4096];
std::size_t Early_Used = 0;
bool Resolving = false;

// The wrapper runs before the sanitizer's own start-up, which looks its functions up through
// this very allocator, so it goes without instrumentation.
#define UNCHECKED __attribute__((no_sanitize("address", "undefined")))

UNCHECKED bool Is_Early(void* block) {
  return block >= Early_Area && block < Early_Area + sizeof Early_Area;
}

UNCHECKED void* Early_Block(std::size_t size) {
  void* block = Early_Area + Early_Used;
  Early_Used += (size + 15) & ~std::size_t{15};
  return block;
}

UNCHECKED void Resolve() {
  if (Real_Malloc != nullptr) return;
  Resolving = true;
  Real_Malloc = reinterpret_cast<Malloc_Function>(dlsym(RTLD_NEXT, "malloc"));
  Real_Free = reinterpret_cast<Free_Function>(dlsym(RTLD_NEXT, "free"));
  Real_Calloc = reinterpret_cast<Calloc_Function>(dlsym(RTLD_NEXT, "calloc"));
  Real_Realloc = reinterpret_cast<Realloc_Function>(dlsym(RTLD_NEXT, "realloc"));
  Resolving = false;
}

// Takes the lock, faulting first where the mode says so.
UNCHECKED void Enter() {
  Resolve();
  if (Mode == Fault_Mode::Every) Fault();
  while (Lock.exchange(1) != 0) syscall(SYS_futex, &Lock, FUTEX_WAIT_PRIVATE, 1, nullptr);
  if (Mode == Fault_Mode::Once_Holding_Lock) {
    Mode = Fault_Mode::None;
    Fault();
  }
}

UNCHECKED void Leave() {
  Lock.store(0);
  syscall(SYS_futex, &Lock, FUTEX_WAKE_PRIVATE, 1);
}

}  // namespace

extern "C" {

UNCHECKED void* malloc(std::size_t size) {
  if (Resolving) return Early_Block(size);
  Enter();
  void* block = Real_Malloc(size);
  Leave();
  return block;
}

UNCHECKED void* calloc(std::size_t count, std::size_t size) {
  if (Resolving) return Early_Block(count * size);  // the static area starts zeroed
  Enter();
  void* block = Real_Calloc(count, size);
  Leave();
  return block;
}

UNCHECKED void* realloc(void* block, std::size_t size) {
  if (Is_Early(block)) {
    void* moved = malloc(size);
    std::memcpy(moved, block, size);
    return moved;
  }
  Enter();
  void* resized = Real_Realloc(block, size);
  Leave();
  return resized;
}

UNCHECKED void free(void* block) {
  if (block == nullptr || Is_Early(block)) return;
  Enter();
  Real_Free(block);
  Leave();
}

}  // extern "C"

namespace {

using namespace zorvel;

void Allocate() {
  void* volatile block = std::malloc(64);
  std::free(block);
}

void Every_Allocation_Faults() {
  Mode = Fault_Mode::Every;
  Allocate();
}

void* Wait_For_Ever(void*) {
  for (;;) pause();
}

void Fault_Holding_The_Lock() {
  pthread_t thread;
  pthread_create(&thread, nullptr, Wait_For_Ever, nullptr);
  Mode = Fault_Mode::Once_Holding_Lock;
  Allocate();
}

void (*volatile Fault_Call)() = Fault;

void Handled_Fault() {
  try {
    Fault_Call();
  } catch (const Propagation& raised) {
    if (!Handles(raised, {Program_Error})) throw;
  }
  sleep(2);
  std::puts("went on");
}

void Program_Signal_Handler(int) {}

// Runs catching with the program's own action for SIGRTMAX in place, then goes on for longer
// than the bound on a fault's raise, and says whether that action is still its own.
void Caught(void (*catching)()) {
  struct sigaction own {};
  own.sa_handler = Program_Signal_Handler;
  sigaction(SIGRTMAX, &own, nullptr);
  catching();
  usleep(1500 * 1000);
  struct sigaction now {};
  sigaction(SIGRTMAX, nullptr, &now);
  std::puts(now.sa_handler == Program_Signal_Handler ? "went on" : "went on, SIGRTMAX changed");
}

// Takes longer than the bound on a fault's raise to clean up.
struct Slow_Cleanup {
  ~Slow_Cleanup() { usleep(1500 * 1000); }
};

void Fault_Under_Slow_Cleanup() {
  Slow_Cleanup cleanup;
  Fault_Call();
}

constexpr zorvel::testing::Named_Case Cases[] = {
    {"every_allocation_faults", Every_Allocation_Faults},
    {"fault_holding_the_lock", Fault_Holding_The_Lock},
    {"handled_fault", Handled_Fault},
    {"caught_as_std_exception",
     [] {
       Caught([] {
         try {
           Fault_Call();
         } catch (const std::exception&) {
         }
       });
     }},
    {"caught_by_ellipsis",
     [] {
       Caught([] {
         try {
           Fault_Call();
         } catch (...) {
         }
       });
     }},
    {"caught_as_propagation",
     [] {
       Caught([] {
         try {
           Fault_Call();
         } catch (const Propagation&) {
         }
       });
     }},
    {"handled_after_slow_cleanup",
     [] {
       Caught([] {
         try {
           Fault_Under_Slow_Cleanup();
         } catch (const Propagation& raised) {
           if (!Handles(raised, {Program_Error})) throw;
         }
       });
     }},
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
