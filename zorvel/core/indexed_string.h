// Strings that carry their own first and last index, as the run-time's callers see them.
#pragma once

#include <cstdint>
#include <string_view>

#include "zorvel/core/assertions.h"

namespace zorvel {

// A view of characters indexed First .. Last; First > Last means empty. The characters are not
// owned. Index arithmetic is done in 64 bits so that no bounds can make a length overflow.
template <class Char>
class Indexed_String {
 public:
  constexpr Indexed_String() = default;
  constexpr Indexed_String(Char* data, int32_t first, int32_t last)
      : data_(data), first_(first), last_(last) {}

  constexpr int32_t First() const { return first_; }
  constexpr int32_t Last() const { return last_; }
  constexpr int64_t Length() const {
    return last_ < first_ ? 0 : int64_t{last_} - int64_t{first_} + 1;
  }
  constexpr bool Empty() const { return last_ < first_; }

  // The character at index, which must lie in First .. Last.
  constexpr Char& operator[](int32_t index) const {
    ZORVEL_ASSERT(index >= first_ && index <= last_);
    return data_[int64_t{index} - first_];
  }
  constexpr Char* Data() const { return data_; }

  constexpr std::string_view View() const { return {data_, static_cast<std::size_t>(Length())}; }

 private:
  Char* data_ = nullptr;
  int32_t first_ = 1;
  int32_t last_ = 0;
};

using String_Ref = Indexed_String<const char>;
using String_Buffer = Indexed_String<char>;

namespace detail {
[[noreturn]] void Raise_Bounds_Past_Last_Index();
}  // namespace detail

// A read-only view of text indexed from first. Constraint_Error when its last index would pass
// the largest one, INT32_MAX: a view is never silently shortened.
constexpr String_Ref Indexed(std::string_view text, int32_t first = 1) {
  const int64_t last = int64_t{first} + static_cast<int64_t>(text.size()) - 1;
  if (text.size() > uint64_t{INT32_MAX} + 1 || last > INT32_MAX)
    detail::Raise_Bounds_Past_Last_Index();
  return {text.data(), first, static_cast<int32_t>(last)};
}

}  // namespace zorvel
