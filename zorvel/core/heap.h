// The run-time's heap: malloc, free and realloc with a running budget of the bytes still
// allowed, read once from "ZORVEL_MEMORY_LIMIT" (kilobytes) at the first allocation.
#pragma once

#include <cstdint>
#include <string_view>

#include "zorvel/core/indexed_string.h"

namespace zorvel {

// At least size bytes (at least 1). Storage_Error "object too large" for the largest count,
// "heap memory limit exceeded" when the budget would keep less than a 4096-byte reserve,
// "heap exhausted" when the platform refuses.
void* Alloc(uint32_t size);
void Free(void* block);
void* Realloc(void* block, uint32_t size);

// An Alloc of size (not 0) whose block nothing uses yet, start-up's secondary stack: the budget
// is checked now, reading the limit on first use, with Alloc's exceptions; the block is taken,
// and charged, at the heap's next operation, before anything could see the budget without it,
// and kept for the run.
void Alloc_Later(uint32_t size);

// Reads the limit on first use; Storage_Error when size does not fit the budget.
void Check_Available_Memory(uint32_t size);

// Charges size bytes to the budget for memory that the run-time keeps outside the heap but
// counts as heap (a raise's propagation state), with the checks and the Storage_Error of an
// Alloc of size; Credit gives them back.
void Charge(uint32_t size);
void Credit(uint32_t size);

// The bytes still allowed (0 until the limit has been read); all arithmetic modulo 2**32.
uint32_t Available_Memory();

// The one owner of a block of the heap until it is handed on: given back when the owner goes
// (also when an exception passes), unless Release handed it on first.
class Heap_Block {
 public:
  explicit Heap_Block(uint32_t size) : block_(Alloc(size)) {}
  ~Heap_Block() { Free(block_); }
  Heap_Block(const Heap_Block&) = delete;
  Heap_Block& operator=(const Heap_Block&) = delete;

  void* Get() const { return block_; }
  void* Release() {
    void* const block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  void* block_;
};

// A copy of `text` and one NUL on the heap, owned as a Heap_Block is. A text longer than a
// stored string's 32-bit bounds is refused as the largest count is.
class Heap_Text {
 public:
  explicit Heap_Text(std::string_view text);

  char* C_Str() const { return static_cast<char*>(block_.Get()); }
  // The text and its NUL as a stored string indexed from 1, now the caller's to Free.
  String_Buffer Release() {
    const int32_t size = size_;
    return {static_cast<char*>(block_.Release()), 1, size};
  }

 private:
  Heap_Block block_;
  int32_t size_;
};

namespace test_seam {

// A test seam that fails allocation points one by one: once armed, `successes` more allocations
// (Alloc and Realloc) succeed, and then the heap refuses every one, or only the next one when
// `once`, as if the platform had refused it (Storage_Error "heap exhausted", nothing charged),
// until Disarm. Unarmed, it costs Alloc and Realloc one test of a flag.
void Fail_After(uint32_t successes, bool once = false);
void Disarm();
// Whether the seam has refused an allocation since it was last armed.
bool Seam_Refused();

}  // namespace test_seam

}  // namespace zorvel
