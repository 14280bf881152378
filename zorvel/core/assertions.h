// ZORVEL_ASSERT checks a precondition that a header states in prose (an index within bounds, a
// buffer with room), in Debug builds only: a failure is a fault of the caller, reported on
// standard error before the process aborts. Release builds (NDEBUG) compile the check out and
// do not evaluate the condition.
#pragma once

namespace zorvel::macro_support {

[[noreturn]] void Assertion_Failed(const char* condition, const char* file, int line);

}  // namespace zorvel::macro_support

#ifdef NDEBUG
#define ZORVEL_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#else
#define ZORVEL_ASSERT(condition)      \
  ((condition) ? static_cast<void>(0) \
               : ::zorvel::macro_support::Assertion_Failed(#condition, __FILE__, __LINE__))
#endif
