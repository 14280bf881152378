// Traceback capture: the return addresses of the call chain, innermost first.
//
// The walk is the platform unwinder's own (_Unwind_Backtrace over the DWARF call-frame tables
// that C++ exceptions already rely on), so it needs no frame pointers and never reads a frame
// that is not one. Each entry is the return address minus 2, which lies inside the call
// instruction.
#pragma once

#include <cstdint>

#include "zorvel/exceptions/occurrences.h"

// Marks a function of the raise code (the raise entry points, the check-failure entries,
// re-raise and the occurrence queries). The linker sorts ".text.sorted.*" sections by name, so
// this code lies between Code_Address_For_AAA (section "..._0") and Code_Address_For_ZZZ
// ("..._2"), and the traceback of a raise leaves it out.
#define ZORVEL_RAISE_CODE [[gnu::section(".text.sorted.zorvel_raise_1")]]

namespace zorvel {

// The propagation step: when Exception_Tracebacks is on and x holds no entries yet, fills
// x.Tracebacks with at most 50 entries, the raise code left out.
void Call_Chain(Exception_Occurrence& x);

// An entry as the address to print: unchanged here.
constexpr Code_Address PC_For(Code_Address entry) {
  return entry;
}

// The walk's engine, which Call_Chain uses and tests call directly.
namespace detail {

// Stores at most max_len entries in traceback and returns their number. With skip_frames 1 the
// first entry is the place in Call_Chain's caller; each more skips one more frame. Frames
// whose return address lies in exclude_min .. exclude_max are left out.
int32_t Call_Chain(Code_Address* traceback, int32_t max_len, Code_Address exclude_min,
                   Code_Address exclude_max, int32_t skip_frames);
// As Call_Chain with no excluded range and skip_frames 1: the first entry is the place in
// C_Call_Chain's caller.
int32_t C_Call_Chain(Code_Address* traceback, int32_t max_len);
// The walk itself. With skip 2 (or less) the first entry is the place in the caller of
// Backtrace's caller; each more skips one more frame.
int32_t Backtrace(Code_Address* traceback, int32_t max_len, Code_Address exclude_min,
                  Code_Address exclude_max, int32_t skip);

// Each returns its own code address: the start and the end of the raise code.
Code_Address Code_Address_For_AAA();
Code_Address Code_Address_For_ZZZ();

// An address as an entry: unchanged here.
constexpr Code_Address TB_Entry_For(Code_Address pc) {
  return pc;
}

}  // namespace detail

}  // namespace zorvel
