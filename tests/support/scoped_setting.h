// A global switch set for one test: the run-time's switches (Exception_Trace, Global_Action,
// Exception_Tracebacks, the hook table, ...) are process-wide, so a test that sets one gives it
// back, even when an assertion ends the test early.
#pragma once

#include <type_traits>
#include <utility>

namespace zorvel::testing {

// Sets variable to value for the object's life, then gives it back the value it had.
template <class T>
class Scoped_Setting {
 public:
  Scoped_Setting(T& variable, std::type_identity_t<T> value)
      : variable_(variable), old_(std::exchange(variable, std::move(value))) {}
  ~Scoped_Setting() { variable_ = std::move(old_); }
  Scoped_Setting(const Scoped_Setting&) = delete;
  Scoped_Setting& operator=(const Scoped_Setting&) = delete;

 private:
  T& variable_;
  T old_;
};

}  // namespace zorvel::testing
