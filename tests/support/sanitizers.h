// Whether the tests run under ThreadSanitizer (make test-thread), for the few that it cannot run.
#pragma once

namespace zorvel::testing {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool Thread_Sanitized = true;
#elif defined(__has_feature)
inline constexpr bool Thread_Sanitized = __has_feature(thread_sanitizer);
#else
inline constexpr bool Thread_Sanitized = false;
#endif

}  // namespace zorvel::testing
