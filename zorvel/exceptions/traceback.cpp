#include "zorvel/exceptions/traceback.h"

#include <unwind.h>

#include <algorithm>

#include "zorvel/core/run_state.h"

namespace zorvel {

using detail::Code_Address_For_AAA;
using detail::Code_Address_For_ZZZ;
using detail::TB_Entry_For;

namespace {

// The skip counts count frames, so a call that hands on to the next level must not become a
// jump that reuses the caller's frame: an empty statement after the call keeps the frame.
inline void Keep_Frame() {
  asm volatile("");
}

struct Walk {
  Code_Address* traceback;
  int32_t max_len;
  Code_Address exclude_min;
  Code_Address exclude_max;
  int32_t frames_to_skip;
  int32_t stored = 0;
};

// One frame of the unwinder's walk, innermost first; the first is Backtrace's own.
_Unwind_Reason_Code Visit(_Unwind_Context* context, void* argument) {
  Walk& walk = *static_cast<Walk*>(argument);
  if (walk.stored >= walk.max_len) return _URC_END_OF_STACK;
  const Code_Address return_address = _Unwind_GetIP(context);
  if (return_address == 0) return _URC_END_OF_STACK;
  if (walk.frames_to_skip > 0) {
    --walk.frames_to_skip;
  } else if (return_address < walk.exclude_min || return_address > walk.exclude_max) {
    walk.traceback[walk.stored++] = TB_Entry_For(return_address - 2);
  }
  return _URC_NO_REASON;
}

}  // namespace

[[gnu::noinline]] void Call_Chain(Exception_Occurrence& x) {
  if (Exception_Tracebacks == 0 || x.Num_Tracebacks != 0) return;
  x.Num_Tracebacks = detail::Call_Chain(x.Tracebacks.data(), Max_Tracebacks, Code_Address_For_AAA(),
                                        Code_Address_For_ZZZ(), 3);
  Keep_Frame();
}

namespace detail {

[[gnu::noinline]] int32_t Call_Chain(Code_Address* traceback, int32_t max_len,
                                     Code_Address exclude_min, Code_Address exclude_max,
                                     int32_t skip_frames) {
  const int32_t stored = Backtrace(traceback, max_len, exclude_min, exclude_max, skip_frames + 1);
  Keep_Frame();
  return stored;
}

[[gnu::noinline]] int32_t C_Call_Chain(Code_Address* traceback, int32_t max_len) {
  const int32_t stored = Call_Chain(traceback, max_len, 0, 0, 2);  // from this one's caller
  Keep_Frame();
  return stored;
}

// Frame 0 of the walk is Backtrace itself and frame 1 its caller, whose entry lies in the
// caller's caller: that is where a skip of 2 starts.
[[gnu::noinline]] int32_t Backtrace(Code_Address* traceback, int32_t max_len,
                                    Code_Address exclude_min, Code_Address exclude_max,
                                    int32_t skip) {
  Walk walk{traceback, max_len, exclude_min, exclude_max, std::max(skip, 2)};
  if (max_len > 0) _Unwind_Backtrace(Visit, &walk);
  return walk.stored;
}

[[gnu::section(".text.sorted.zorvel_raise_0"), gnu::noinline]] Code_Address Code_Address_For_AAA() {
  return reinterpret_cast<Code_Address>(&Code_Address_For_AAA);
}

[[gnu::section(".text.sorted.zorvel_raise_2"), gnu::noinline]] Code_Address Code_Address_For_ZZZ() {
  return reinterpret_cast<Code_Address>(&Code_Address_For_ZZZ);
}

}  // namespace detail

}  // namespace zorvel
