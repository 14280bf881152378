// The run-time's heap: malloc, free and realloc with a running budget of the bytes still
// allowed, read once from "ZORVEL_MEMORY_LIMIT" (kilobytes) at the first allocation.
#pragma once

#include <cstdint>

namespace zorvel {

// At least size bytes (at least 1). Storage_Error "object too large" for the largest count,
// "heap memory limit exceeded" when the budget would keep less than a 4096-byte reserve,
// "heap exhausted" when the platform refuses.
void* Alloc(uint32_t size);
void Free(void* block);
void* Realloc(void* block, uint32_t size);

// Reads the limit on first use; Storage_Error when size does not fit the budget.
void Check_Available_Memory(uint32_t size);

// The bytes still allowed (0 until the limit has been read); all arithmetic modulo 2**32.
uint32_t Available_Memory();

namespace detail {

// A test seam that fails allocation points one by one: once armed, successes more allocations
// (Alloc and Realloc) succeed, and then the heap refuses every one, or only the next one when
// once, as if the platform had refused it (Storage_Error "heap exhausted", nothing charged),
// until Disarm. Unarmed, it costs Alloc and Realloc one test of a flag.
void Fail_After(uint32_t successes, bool once = false);
void Disarm();
// Whether the seam has refused an allocation since it was last armed.
bool Seam_Refused();

}  // namespace detail

}  // namespace zorvel
