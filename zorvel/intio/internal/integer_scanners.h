// The scanner's engine, as the library's own modules share it.
//
// One engine does the scanning (detail::Scan_Literal): it returns the value, the cursor and the
// failure, and raises nothing; the scanners raise its failure. Integer input runs the
// same engine over the characters it loads. The engine first tries the common literal (a sign,
// digits with single underscores, maybe a based part, a value in range), which the library's own
// callers read inline (detail::Common_Literal); any other literal takes the full scan.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "zorvel/core/assertions.h"
#include "zorvel/core/indexed_string.h"
#include "zorvel/intio/integer_scanners.h"

namespace zorvel {

namespace detail {

// Where a scan failed: the unit and line of its Constraint_Error; unit is null when it did not.
struct Scan_Failure {
  const char* unit = nullptr;
  int32_t line = 0;
};

// What a scan gave: the value, valid when it did not fail, and where the cursor came to rest,
// also on a failure.
template <class T>
struct Scanned {
  T value;
  int64_t cursor;
  Scan_Failure failure;

  bool Failed() const { return failure.unit != nullptr; }
};

// The engine behind Scan_Integer (T int32_t), Scan_Long_Long_Integer (int64_t), Scan_Unsigned
// (uint32_t) and Scan_Long_Long_Unsigned (uint64_t), from cursor up to limit.
template <class T>
Scanned<T> Scan_Literal(String_Ref source, int64_t cursor, int32_t limit);

// Raises failure as the scanners do.
[[noreturn]] void Raise_Scan_Failure(Scan_Failure failure);

// Sets cursor where the scan left it and returns the value, or raises the scan's failure.
template <class T>
T Value_Or_Raise(const Scanned<T>& scanned, int64_t& cursor) {
  cursor = scanned.cursor;
  if (scanned.Failed()) [[unlikely]]
    Raise_Scan_Failure(scanned.failure);
  return scanned.value;
}

// The parts of a scan, each raising as the scanners do.

// The literal without its leading blanks and sign: the character at cursor must be a decimal
// digit.
uint32_t Scan_Raw_Unsigned(String_Ref source, int64_t& cursor, int32_t limit);
uint64_t Scan_Raw_Long_Long_Unsigned(String_Ref source, int64_t& cursor, int32_t limit);

struct Sign {
  bool minus;
  int64_t start;  // the index of the first non-blank character
};

// Skips spaces and takes one "-" or "+": cursor ends after the sign, or on the first non-blank
// character when there is none. Raises when nothing, or only the sign, is left up to limit.
Sign Scan_Sign(String_Ref source, int64_t& cursor, int32_t limit);
// The same for a "+" only; a "-" stays for the caller to reject. Returns the start.
int64_t Scan_Plus_Sign(String_Ref source, int64_t& cursor, int32_t limit);

// The exponent at cursor, 0 when there is none or it is not well formed (the cursor then stays
// on the "E"). Digits that would take it past 2147483639 are consumed and ignored.
int32_t Scan_Exponent(String_Ref source, int64_t& cursor, int32_t limit, bool allow_minus);

// Every character of source from the index from to its last must be a space.
void Scan_Trailing_Blanks(String_Ref source, int64_t from);

// The common literal, read with its state in registers where the scanner is called.

constexpr bool Is_Decimal_Digit(char c) {
  return c >= '0' && c <= '9';
}

// Where a based part ends and its value; next is null when it is not a common one.
template <class U>
struct Based_Part_End {
  const char* next;
  U value;
};

// The based part whose delimiter stands at delimiter, after the numeral base: extended digits
// with single underscores, each below the base, that U holds, and the same delimiter; next is
// after it. Null for any other based part, a base outside 2 .. 16 or a limit (end) before the
// part is closed. By value, so that the caller's state stays in registers.
template <class U>
Based_Part_End<U> Common_Based_Part(const char* delimiter, const char* end, U base);

// The common literal: no blank before it, a sign ("-" only for a signed type), a numeral with
// single underscores, maybe a based part (Common_Based_Part), no exponent, and a value that T
// holds. Sets value, and cursor after the literal; false, with both unchanged, for any other
// literal, which the full scan reads. Each digit is taken in U while U holds any digit after it,
// so that no wider type is needed.
template <class T>
bool Common_Literal(String_Ref source, int64_t& cursor, int32_t limit, T& value) {
  using U = std::make_unsigned_t<T>;
  constexpr U Always_Fits = (std::numeric_limits<U>::max() - 9) / 10;
  if (cursor > limit) return false;
  ZORVEL_ASSERT(cursor >= source.First() && limit <= source.Last());  // read without At
  const char* const first = source.Data() + (cursor - source.First());
  const char* const end = source.Data() + (int64_t{limit} - source.First()) + 1;
  const bool minus = std::is_signed_v<T> && *first == '-';
  const char* c = first + int{minus || *first == '+'};
  if (c == end || !Is_Decimal_Digit(*c)) return false;
  U magnitude = 0;
  for (;;) {
    if (magnitude > Always_Fits) return false;
    magnitude = 10 * magnitude + static_cast<U>(*c - '0');
    if (++c == end) break;
    if (*c == '_' && c + 1 != end && Is_Decimal_Digit(c[1])) {
      ++c;
    } else if (!Is_Decimal_Digit(*c)) {
      break;
    }
  }
  if (c != end && (*c == '#' || *c == ':')) {
    const Based_Part_End<U> based = Common_Based_Part(c, end, magnitude);
    if (based.next == nullptr) return false;
    c = based.next;
    magnitude = based.value;
  } else if (c != end && *c == '_') {
    return false;
  }
  if (c != end && (*c == 'E' || *c == 'e')) return false;
  if (magnitude > static_cast<U>(std::numeric_limits<T>::max()) + U{minus}) return false;
  cursor += c - first;
  // Negated in unsigned arithmetic, where the minimum of the type needs no care.
  value = static_cast<T>(minus ? U{0} - magnitude : magnitude);
  return true;
}

// Any literal, as the scanners read it and raise.
template <class T>
T Scan_Any(String_Ref source, int64_t& cursor, int32_t limit);

template <class T>
T Scan_Value(String_Ref source, int64_t& cursor, int32_t limit) {
  T value;
  if (Common_Literal(source, cursor, limit, value)) [[likely]]
    return value;
  return Scan_Any<T>(source, cursor, limit);
}

}  // namespace detail

}  // namespace zorvel
