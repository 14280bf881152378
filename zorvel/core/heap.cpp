#include "zorvel/core/heap.h"

#include <cstdlib>

#include "zorvel/core/hooks.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/runtime/internal/c_stdio.h"

namespace zorvel {

namespace {

uint32_t Stored_Size(std::string_view text) {
  const uint64_t size = uint64_t{text.size()} + 1;
  return size > INT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

}  // namespace

Heap_Text::Heap_Text(std::string_view text)
    : block_(Stored_Size(text)), size_(static_cast<int32_t>(text.size() + 1)) {
  text.copy(C_Str(), text.size());
  C_Str()[text.size()] = '\0';
}

namespace {

constexpr uint32_t Largest_Count = UINT32_MAX;
constexpr uint32_t Reserve = 4096;

uint32_t Budget = 0;  // 0: the limit has not been read yet

struct Seam_State {
  bool armed = false;
  bool once = false;
  bool refused = false;
  uint32_t successes = 0;  // still to come before the refusals
} Seam;

// Whether the seam refuses this allocation in the platform's place.
inline bool Seam_Refuses() {
  if (!Seam.armed) [[likely]]
    return false;
  if (Seam.successes > 0) {
    --Seam.successes;
    return false;
  }
  Seam.refused = true;
  Seam.armed = !Seam.once;
  return true;
}

// The platform's usable size of a block, which can exceed the size requested.
uint32_t Block_Size(void* block) {
  return static_cast<uint32_t>(c_stdio::Usable_Size(block));
}

// The limit's text as the C library's atoi reads it (leading blanks, an optional sign, decimal
// digits up to the first other character, 0 if none), but modulo 2**32 where atoi would overflow.
uint32_t Kilobytes(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = value * 10 + static_cast<uint32_t>(*text - '0');
  return negative ? 0u - value : value;
}

void Check_Size(uint32_t size) {
  if (size == Largest_Count) Raise_Exception_Always(Storage_Error, "object too large");
}

// Reads the limit on first use. The request needed is a size plus the reserve, counted without
// wrapping: a request near 2**32 must not slip past the budget by wrapping round to a small
// number. The caller holds lock, which is released before the raise: the raise allocates.
void Check_Budget(uint64_t needed, Task_Lock& lock) {
  if (Budget == 0) {
    const char* limit = std::getenv("ZORVEL_MEMORY_LIMIT");
    Budget = limit == nullptr ? Largest_Count : Kilobytes(limit) * 1024u + Reserve;
  }
  if (needed >= Budget) {
    lock.Unlock();
    Raise_Exception_Always(Storage_Error, "heap memory limit exceeded");
  }
}

// Check_Budget for a block of size with the reserve kept, compared with the budget first so that
// a block that fits costs one comparison.
void Check_Fits(uint32_t size, Task_Lock& lock) {
  const uint64_t needed = uint64_t{size} + Reserve;
  if (needed >= Budget) Check_Budget(needed, lock);
}

// A block that Alloc_Later has checked but not yet taken; 0 when there is none.
uint32_t Later_Size = 0;
void* Later_Block = nullptr;  // kept for the run once taken

// Takes the block that Alloc_Later put off, charged as Alloc charges it; the caller holds the
// task lock. Past the seam: the seam stands for the platform, which this block met at start-up.
// The platform cannot refuse 10 KB to a heap that has only just started; should it, nothing is
// charged, as for any refused block.
void Take_Later_Block() {
  if (Later_Size == 0) [[likely]]
    return;
  Later_Block = std::malloc(Later_Size);
  Later_Size = 0;
  if (Later_Block != nullptr) Budget -= Block_Size(Later_Block);
}

// The task lock with the put-off block taken: every operation that reads or changes the budget
// holds one, so nothing sees the budget without that block.
class Heap_Lock : public Task_Lock {
 public:
  Heap_Lock() { Take_Later_Block(); }
};

}  // namespace

uint32_t Available_Memory() {
  const Heap_Lock lock;
  return Budget;
}

void Check_Available_Memory(uint32_t size) {
  Heap_Lock lock;
  Check_Budget(size, lock);
}

void Charge(uint32_t size) {
  Heap_Lock lock;
  Check_Fits(size, lock);
  Budget -= size;
}

void Credit(uint32_t size) {
  const Heap_Lock lock;
  Budget += size;
}

void* Alloc(uint32_t size) {
  Check_Size(size);
  const uint32_t request = size == 0 ? 1 : size;
  Heap_Lock lock;
  Check_Fits(size, lock);
  void* block = Seam_Refuses() ? nullptr : std::malloc(request);
  if (block != nullptr) Budget -= Block_Size(block);
  lock.Unlock();
  if (block == nullptr) Raise_Exception_Always(Storage_Error, "heap exhausted");
  return block;
}

void Free(void* block) {
  const Heap_Lock lock;
  if (block != nullptr) Budget += Block_Size(block);
  std::free(block);
}

void* Realloc(void* block, uint32_t size) {
  Check_Size(size);
  Heap_Lock lock;
  const uint32_t old_size = block == nullptr ? 0 : Block_Size(block);
  Check_Fits(size, lock);
  // A size of 0 asks for 1 byte: the C library would free the block and return null.
  void* resized = Seam_Refuses() ? nullptr : std::realloc(block, size == 0 ? 1 : size);
  if (resized != nullptr) Budget += old_size - Block_Size(resized);
  lock.Unlock();
  if (resized == nullptr) Raise_Exception_Always(Storage_Error, "heap exhausted");
  return resized;
}

void Alloc_Later(uint32_t size) {
  Check_Size(size);
  Heap_Lock lock;
  Check_Fits(size, lock);
  Later_Size = size;
}

namespace test_seam {

void Fail_After(uint32_t successes, bool once) {
  Seam = {true, once, false, successes};
}

void Disarm() {
  Seam.armed = false;
}

bool Seam_Refused() {
  return Seam.refused;
}

}  // namespace test_seam

}  // namespace zorvel
