// Integer literal scanning: the literal that stands in a string, turned into a value in place.
//
// A literal is: leading spaces; a sign ("-" only for the signed scanners); a decimal numeral
// whose digits may each be preceded by one underscore; optionally a based part, "#" or ":"
// directly after the numeral (then the base, 2 .. 16), extended digits with single underscores
// and the same delimiter again; optionally an exponent, "E" or "e", an optional "+" and a
// numeral, which multiplies the value by the base raised to it.
//
// Every scanner reads source from cursor up to limit, never before the cursor nor past limit,
// and leaves cursor just after the literal. Callers pass First <= cursor and limit <= Last;
// a cursor past limit means nothing to scan. The cursor is wider than an index because it may
// come to rest one past a limit of INT32_MAX.
//
// Every failure is Constraint_Error raised as a check failure with the words "explicit raise"
// and the unit and line that name the failure, such as "s-valuns:259 explicit raise" for a
// value out of range; the cursor is left where the failure lies. Overflow, a bad base and a
// digit not below the base are reported only after the whole literal has been scanned, so that
// the cursor then stands after it. Nothing here allocates or copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "zorvel/core/assertions.h"
#include "zorvel/core/indexed_string.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {

namespace detail {
template <class T>
T Scan_Value(String_Ref source, int64_t& cursor, int32_t limit);
template <class T>
T Value_Of(String_Ref source);
}  // namespace detail

inline int32_t Scan_Integer(String_Ref source, int64_t& cursor, int32_t limit) {
  return detail::Scan_Value<int32_t>(source, cursor, limit);
}
inline int64_t Scan_Long_Long_Integer(String_Ref source, int64_t& cursor, int32_t limit) {
  return detail::Scan_Value<int64_t>(source, cursor, limit);
}
inline uint32_t Scan_Unsigned(String_Ref source, int64_t& cursor, int32_t limit) {
  return detail::Scan_Value<uint32_t>(source, cursor, limit);
}
inline uint64_t Scan_Long_Long_Unsigned(String_Ref source, int64_t& cursor, int32_t limit) {
  return detail::Scan_Value<uint64_t>(source, cursor, limit);
}

// The whole of source is one literal, with spaces allowed around it.
inline int32_t Value_Integer(String_Ref source) {
  return detail::Value_Of<int32_t>(source);
}
inline int64_t Value_Long_Long_Integer(String_Ref source) {
  return detail::Value_Of<int64_t>(source);
}
inline uint32_t Value_Unsigned(String_Ref source) {
  return detail::Value_Of<uint32_t>(source);
}
inline uint64_t Value_Long_Long_Unsigned(String_Ref source) {
  return detail::Value_Of<uint64_t>(source);
}
// The same for a C++ string: Value_Integer("16#FF#") is 255.
inline int32_t Value_Integer(std::string_view source) {
  return Value_Integer(Indexed(source));
}
inline int64_t Value_Long_Long_Integer(std::string_view source) {
  return Value_Long_Long_Integer(Indexed(source));
}
inline uint32_t Value_Unsigned(std::string_view source) {
  return Value_Unsigned(Indexed(source));
}
inline uint64_t Value_Long_Long_Unsigned(std::string_view source) {
  return Value_Long_Long_Unsigned(Indexed(source));
}

// Why a parse that raises nothing failed: the unit and line of the Constraint_Error that the
// raising form raises; no unit when it did not fail.
struct Parse_Failure {
  const char* unit = nullptr;
  int32_t line = 0;

  explicit operator bool() const { return unit != nullptr; }
  // The message of that Constraint_Error, "s-valint:74 explicit raise"; empty when none.
  std::string Message() const;
};

// What a parse that raises nothing gives: the value, valid when it did not fail (0 otherwise);
// the position where the scan stopped, in the source's own indexing: after the literal, or where
// the failure lies, as the raising form leaves its cursor; and the failure. True when it did not
// fail.
template <class T>
struct Parsed {
  T value = 0;
  int64_t position = 0;
  Parse_Failure failure;

  explicit operator bool() const { return !failure; }
};

namespace detail {
template <class T>
Parsed<T> Try_Value_Of(String_Ref source) noexcept;
}  // namespace detail

// Value_Integer and its twins without a raise, for text that may well not hold a literal: the
// same literals give the same values, and each failure is the one the raising form would raise.
// As fast as the raising form on success; nothing is allocated.
inline Parsed<int32_t> Try_Value_Integer(String_Ref source) noexcept {
  return detail::Try_Value_Of<int32_t>(source);
}
inline Parsed<int64_t> Try_Value_Long_Long_Integer(String_Ref source) noexcept {
  return detail::Try_Value_Of<int64_t>(source);
}
inline Parsed<uint32_t> Try_Value_Unsigned(String_Ref source) noexcept {
  return detail::Try_Value_Of<uint32_t>(source);
}
inline Parsed<uint64_t> Try_Value_Long_Long_Unsigned(String_Ref source) noexcept {
  return detail::Try_Value_Of<uint64_t>(source);
}
// The same for a C++ string, indexed from 1: Try_Value_Integer("42x") fails with
// "s-valuti:277 explicit raise" at position 3.
inline Parsed<int32_t> Try_Value_Integer(std::string_view source) noexcept {
  return Try_Value_Integer(Indexed(source));
}
inline Parsed<int64_t> Try_Value_Long_Long_Integer(std::string_view source) noexcept {
  return Try_Value_Long_Long_Integer(Indexed(source));
}
inline Parsed<uint32_t> Try_Value_Unsigned(std::string_view source) noexcept {
  return Try_Value_Unsigned(Indexed(source));
}
inline Parsed<uint64_t> Try_Value_Long_Long_Unsigned(std::string_view source) noexcept {
  return Try_Value_Long_Long_Unsigned(Indexed(source));
}

struct Span {
  int32_t first;
  int32_t last;
};

// The span of source without the spaces around it, upper-cased in place (Latin-1) unless it
// starts with an apostrophe. Raises for an empty or all-space source.
Span Normalize_String(String_Buffer source);

// ---------------------------------------------------------------------------------------------
// Implementation. The common literal (a sign, decimal digits with single underscores, maybe a
// based part of digits that fit, a value in range) is read inline where the scanners and the
// whole-literal conversions are called, with no call; anything else is handed on to the rest of
// the scan in the library, which goes on from where the inline reading stopped. Value_Integer and
// its twins throw a malformed literal's Constraint_Error from the caller's own frame: the unwinder
// visits each frame between a throw and its handler twice, and a frame fewer is two visits fewer.

namespace detail {

// A decimal digit, for a character or for what a loader reads (a character 0 .. 255, or -1).
constexpr bool Is_Decimal_Digit(int c) {
  return c >= '0' && c <= '9';
}

// The decimal digits as a walk reads them: Value is a character's digit value, Count or more for
// any other character, and the underscore's value is that of no other character.
struct Decimal_Digits {
  static constexpr unsigned Count = 10;
  static constexpr unsigned Value(char c) {
    return unsigned{static_cast<unsigned char>(c)} - unsigned{'0'};
  }
};

// The extended digits ("0" .. "9", "A" .. "F", "a" .. "f") as a walk reads them: a character's
// value as a digit of any base up to Count; above every digit for any other character, the
// underscore and the delimiters too, so that a loop over the digits of a base needs no test but
// the one on the value, and the underscore's value is that of no other character.
struct Extended_Digits {
  static constexpr unsigned Count = 16;
  static constexpr uint8_t Underscore = Count, Other = 255;
  static constexpr std::array<uint8_t, 256> Values = [] {
    std::array<uint8_t, 256> values{};
    for (uint8_t& value : values) value = Other;
    values['_'] = Underscore;
    for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
      values[c] = values[c - 'A' + 'a'] = static_cast<uint8_t>(c - 'A' + 10);
    return values;
  }();
  static constexpr unsigned Value(char c) { return Values[static_cast<unsigned char>(c)]; }
};

// For each base up to 16, how many digits U always holds, whatever they are: the most that the
// greatest digit, repeated, still gives a value that U holds.
template <class U>
inline constexpr std::array<uint8_t, Extended_Digits::Count + 1> Fitting_Digits = [] {
  std::array<uint8_t, Extended_Digits::Count + 1> counts{};
  for (U base = 2; base <= Extended_Digits::Count; ++base) {
    const U greatest_that_grows = (std::numeric_limits<U>::max() - (base - 1)) / base;
    for (U greatest = 0; greatest <= greatest_that_grows; greatest = greatest * base + base - 1)
      ++counts[base];
  }
  return counts;
}();

// How a walk over a numeral ended.
enum class Walk_End : uint8_t {
  Other,       // at the end, or at a character that neither is a digit nor is an underscore
  Underscore,  // at an underscore that no digit follows
  Refused,     // at a digit that take did not take
};

struct Walked {
  const char* at;
  Walk_End end;
};

// Walks on along a numeral from c, just after one of its digits, up to end: digits of the kind
// Digits, each possibly preceded by one underscore. Each digit's value goes to take, which
// returns false to stop the walk on that digit. Decimal numerals, based parts and exponents, on
// the common path and in the full scan, all take this walk.
// A digit is tested first, so that a digit costs one test, and the underscore by its value.
// A walk that wants only the digits below a base passes it as count, so that a digit at or above
// it ends the walk as any other character does, with no test of its own.
template <class Digits, class Take>
Walked Walk_Numeral(const char* c, const char* end, Take take, unsigned count = Digits::Count) {
  for (; c != end; ++c) {
    unsigned digit = Digits::Value(*c);
    if (digit >= count) {
      if (digit != Digits::Value('_')) break;
      if (c + 1 == end || Digits::Value(c[1]) >= count) return {c, Walk_End::Underscore};
      digit = Digits::Value(*++c);
    }
    if (!take(digit)) return {c, Walk_End::Refused};
  }
  return {c, Walk_End::Other};
}

// The common path's step: value becomes base * value + digit, where digit is below base and
// value no greater than always_fits, the greatest value that takes any digit; false otherwise,
// with value unchanged.
template <class U>
constexpr bool Take_Fitting(U& value, U base, U always_fits, unsigned digit) {
  if (digit >= base || value > always_fits) return false;
  value = value * base + digit;
  return true;
}

// What the common path learned of a literal that it hands on.
enum class Learned : uint8_t {
  Nothing,       // the cursor is where the literal starts
  Numeral,       // the sign is taken, and the cursor on the numeral's next character to walk
  No_Digit,      // failed: no digit where the numeral must start (after the sign, no blank
                 // before it); the cursor is where the literal starts
  Underscore,    // failed: an underscore in the numeral that no digit follows; the cursor is
                 // just after it
  Unclosed,      // failed: a based part of digits below its base that the limit ends before it
                 // is closed; the cursor is after the limit
  Out_Of_Range,  // failed: a base outside 2 .. 16 before a based part of extended digits, closed
                 // and with no exponent after it, or abandoned; the cursor is after the literal
                 // or, for a part abandoned, on its delimiter
};

// What the common path hands on to the full scan, which goes on from there instead of starting
// over, or fails at once where the common path found the failure. In the numeral, value is what
// the numeral is worth up to the cursor. Passed by reference: the caller then stores its fields
// where it learns them, where a value passed in a register is assembled from them bit by bit, at
// some fifteen instructions a hand-on. Filled by the common path on every way out that hands on,
// so that a caller need not clear it on the way in.
template <class U>
struct Handed_On {
  U value;
  Learned learned;
  bool minus;
};

// The length of a sign at c: 1 for "-" (when minus_too) or "+", else 0. Computed by bits from
// the character rather than by tests, which the optimizer turns into a branch that gives each
// case a path of its own: signs vary at random in a run of literals, and a branch on one would
// mispredict half the time.
constexpr int Sign_Length(char c, bool minus_too) {
  const auto code = unsigned{static_cast<unsigned char>(c)};
  const uint64_t signs = (uint64_t{1} << '+') | (uint64_t{minus_too} << '-');
  return static_cast<int>((signs >> (code & 63)) & uint64_t{code < 64});
}

// The address of position in source; position lies in First .. limit + 1.
inline const char* Address_Of(String_Ref source, int64_t position) {
  return source.Data() + (position - source.First());
}
// The position of an address in source.
inline int64_t Position_Of(String_Ref source, const char* address) {
  return source.First() + (address - source.Data());
}

// Whether T holds the magnitude with the sign; negated in unsigned arithmetic, where the minimum
// of the type needs no care, and by a mask rather than a test, so that signs that vary cost no
// mispredicted branch.
template <class T, class U>
bool Take_Signed(U magnitude, bool minus, T& value) {
  if (magnitude > static_cast<U>(std::numeric_limits<T>::max()) + U{minus}) return false;
  const U all_ones_if_minus = U{0} - U{minus};
  value = static_cast<T>((magnitude ^ all_ones_if_minus) - all_ones_if_minus);
  return true;
}

// The units whose names and lines locate each failure.
inline constexpr const char* Util_Unit = "s-valuti";
// The line of Util_Unit at which something other than a space after a whole literal fails.
inline constexpr int32_t Trailing_Line = 277;

template <class Unsigned>
struct Raw_Unit;
template <>
struct Raw_Unit<uint32_t> {
  static constexpr const char* name = "s-valuns";
  static constexpr int32_t unclosed = 210, out_of_range = 259, no_digit = 282;
};
template <>
struct Raw_Unit<uint64_t> {
  static constexpr const char* name = "s-valllu";
  static constexpr int32_t unclosed = 212, out_of_range = 262, no_digit = 285;
};

template <class Signed>
struct Signed_Unit;
template <>
struct Signed_Unit<int32_t> {
  static constexpr const char* name = "s-valint";
  static constexpr int32_t no_digit = 63, out_of_range = 74;
};
template <>
struct Signed_Unit<int64_t> {
  static constexpr const char* name = "s-vallli";
  static constexpr int32_t no_digit = 63, out_of_range = 76;
};

// The failure at an underscore that no digit follows, where next is the position after it.
constexpr Parse_Failure Underscore_Failure_At(int64_t next, int32_t limit) {
  return {Util_Unit, next > limit ? 311 : 326};
}

// The failure where no digit stands where the numeral must start.
template <class T>
constexpr Parse_Failure No_Digit_Failure() {
  if constexpr (std::is_signed_v<T>)
    return {Signed_Unit<T>::name, Signed_Unit<T>::no_digit};
  else
    return {Raw_Unit<T>::name, Raw_Unit<T>::no_digit};
}

// The failure that the inline path found where it learned it; none for what it hands on.
template <class T>
constexpr Parse_Failure Found_Failure(Learned learned, int64_t cursor, int32_t limit) {
  using Unit = Raw_Unit<std::make_unsigned_t<T>>;
  switch (learned) {
    case Learned::No_Digit:
      return No_Digit_Failure<T>();
    case Learned::Underscore:
      return Underscore_Failure_At(cursor, limit);
    case Learned::Unclosed:
      return {Unit::name, Unit::unclosed};
    case Learned::Out_Of_Range:
      return {Unit::name, Unit::out_of_range};
    default:
      return {};
  }
}

// The rest of the common literal from the delimiter of a based part, "#" or ":" with a character
// after it before end, after the numeral base: digits below the base, no more of them than U
// always holds, the same delimiter, then no exponent and a value that T holds. The digits are
// taken with one test each, on the digit's value (Extended_Digits), and their count tells
// afterwards that they fit. A base outside 2 .. 16 reads its part in base 16, as the full scan
// does, to find where the literal ends. Else hands on at the delimiter, or fails where the
// failure is known here: a part of such digits that the limit ends (Learned::Unclosed), a bad
// base (Learned::Out_Of_Range).
template <class T, class U>
bool Common_Based_Literal_At(String_Ref source, int64_t& cursor, int32_t limit, T& value,
                             Handed_On<U>& handed_on, const char* delimiter, U base, bool minus) {
  const auto fail = [&](Learned learned, int64_t position) {
    cursor = position;
    handed_on = {0, learned, false};
    return false;
  };
  const char* const end = Address_Of(source, int64_t{limit} + 1);
  const bool bad_base = base - 2 > Extended_Digits::Count - 2;
  const unsigned digits = bad_base ? Extended_Digits::Count : static_cast<unsigned>(base);
  const char* c = delimiter + 1;
  U magnitude = Extended_Digits::Value(*c);
  if (magnitude < digits) {
    unsigned digit;
    while (++c != end && (digit = Extended_Digits::Value(*c)) < digits)
      magnitude = magnitude * base + digit;
    if (c == end) return fail(Learned::Unclosed, int64_t{limit} + 1);
    const char* const next = c + 1;
    if (*c == *delimiter && (next == end || (*next != 'E' && *next != 'e'))) {
      if (bad_base) return fail(Learned::Out_Of_Range, Position_Of(source, next));
      if (c - (delimiter + 1) <= Fitting_Digits<U>[base] && Take_Signed(magnitude, minus, value))
          [[likely]] {
        cursor = Position_Of(source, next);
        return true;
      }
    }
  }
  // A part abandoned: first a character that is no extended digit, or after a digit one that is
  // neither that, an underscore nor the delimiter.
  if (bad_base && (c == delimiter + 1 || (*c != '_' && *c != *delimiter)))
    return fail(Learned::Out_Of_Range, Position_Of(source, delimiter));
  cursor = Position_Of(source, delimiter);
  handed_on = {base, Learned::Numeral, minus};
  return false;
}

// The common literal, as the caller reads it inline, and the start of every literal: no blank
// before it, a sign ("-" only for a signed type), a decimal numeral with single underscores,
// maybe a common based part (Common_Based_Literal_At), then no exponent and a value that T holds.
// Sets value, and cursor after the literal; false for any other literal, which the library's
// common based part or the full scan reads from cursor and handed_on; value is then unchanged.
// Each decimal digit is taken in U while U holds any digit after it, so that no wider type is
// needed.
template <class T, class U = std::make_unsigned_t<T>>
bool Inline_Common_Literal(String_Ref source, int64_t& cursor, int32_t limit, T& value,
                           Handed_On<U>& handed_on) {
  constexpr U Always_Fits = (std::numeric_limits<U>::max() - 9) / 10;
  if (cursor > limit) {
    handed_on = {0, Learned::Nothing, false};
    return false;
  }
  ZORVEL_ASSERT(cursor >= source.First() && limit <= source.Last());  // read unchecked
  const char* const first = Address_Of(source, cursor);
  const char* const end = Address_Of(source, int64_t{limit} + 1);
  const bool minus = std::is_signed_v<T> && *first == '-';
  const char* const digits = first + Sign_Length(*first, std::is_signed_v<T>);
  if (digits == end || !Is_Decimal_Digit(*digits)) {
    handed_on = {0, digits != end && *first != ' ' ? Learned::No_Digit : Learned::Nothing, false};
    return false;
  }
  U magnitude = Decimal_Digits::Value(*digits);
  const Walked numeral = Walk_Numeral<Decimal_Digits>(digits + 1, end, [&](unsigned digit) {
    return Take_Fitting(magnitude, U{10}, Always_Fits, digit);
  });
  const char* const c = numeral.at;
  if (numeral.end == Walk_End::Underscore) [[unlikely]] {
    cursor = Position_Of(source, c + 1);
    handed_on = {0, Learned::Underscore, false};
    return false;
  }
  if (numeral.end == Walk_End::Other) [[likely]] {
    const bool delimiter = c != end && (*c == '#' || *c == ':');
    if (delimiter && end - c >= 2)
      return Common_Based_Literal_At(source, cursor, limit, value, handed_on, c, magnitude, minus);
    if ((c == end || (!delimiter && *c != 'E' && *c != 'e')) &&
        Take_Signed(magnitude, minus, value)) [[likely]] {
      cursor = Position_Of(source, c);
      return true;
    }
  }
  cursor = Position_Of(source, c);
  handed_on = {magnitude, Learned::Numeral, minus};
  return false;
}

// What the scanners read after Inline_Common_Literal handed on: a common based part, else the
// full scan, which raises as the scanners do. Out of line, so that handing on is the inline
// path's last jump and that path needs no frame of its own.
template <class T>
T Scan_Handed_On(String_Ref source, int64_t& cursor, int32_t limit,
                 const Handed_On<std::make_unsigned_t<T>>& handed_on);

template <class T>
T Scan_Value(String_Ref source, int64_t& cursor, int32_t limit) {
  T value;
  Handed_On<std::make_unsigned_t<T>> handed_on;
  if (Inline_Common_Literal(source, cursor, limit, value, handed_on)) [[likely]]
    return value;
  return Scan_Handed_On<T>(source, cursor, limit, handed_on);
}

// What the scan of a whole literal gives: its value, or the Constraint_Error of a source that
// holds none, ready to propagate as Current_Occurrence (all of a raise but the throw). Two
// registers wide, so that the caller's test is one.
template <class T>
struct Whole_Value {
  T value;
  const Exception_Occurrence* raised;  // null when source holds a literal
};

// The rest of a whole literal, out of line: spaces after a common literal read up to cursor, or
// what the inline path handed on.
template <class T>
Whole_Value<T> Value_After_Literal(String_Ref source, int64_t cursor, T value);
template <class T>
Whole_Value<T> Value_Handed_On(String_Ref source, int64_t cursor,
                               const Handed_On<std::make_unsigned_t<T>>& handed_on);

template <class T>
T Value_Of(String_Ref source) {
  int64_t cursor = source.First();
  T value;
  Handed_On<std::make_unsigned_t<T>> handed_on;
  Whole_Value<T> scanned;
  if (Inline_Common_Literal(source, cursor, source.Last(), value, handed_on)) [[likely]] {
    if (cursor > source.Last()) [[likely]]
      return value;
    scanned = Value_After_Literal<T>(source, cursor, value);
  } else {
    scanned = Value_Handed_On<T>(source, cursor, handed_on);
  }
  // The occurrence is found again rather than kept, so that the caller keeps no register for it.
  if (scanned.raised != nullptr) [[unlikely]]
    throw Propagation(Current_Occurrence(), false);
  return scanned.value;
}

// The same for the parses that raise nothing.
template <class T>
Parsed<T> Try_After_Literal(String_Ref source, int64_t cursor, T value) noexcept;
template <class T>
Parsed<T> Try_Handed_On(String_Ref source, int64_t cursor,
                        const Handed_On<std::make_unsigned_t<T>>& handed_on) noexcept;

template <class T>
Parsed<T> Try_Value_Of(String_Ref source) noexcept {
  int64_t cursor = source.First();
  T value;
  Handed_On<std::make_unsigned_t<T>> handed_on;
  if (Inline_Common_Literal(source, cursor, source.Last(), value, handed_on)) [[likely]] {
    if (cursor > source.Last()) [[likely]]
      return {value, cursor, {}};
    if (*Address_Of(source, cursor) != ' ') return {0, cursor, {Util_Unit, Trailing_Line}};
    return Try_After_Literal<T>(source, cursor, value);
  }
  // The failures that the inline path found are built here, with no call.
  const Parse_Failure found = Found_Failure<T>(handed_on.learned, cursor, source.Last());
  if (found) return {0, cursor, found};
  return Try_Handed_On<T>(source, cursor, handed_on);
}

}  // namespace detail

}  // namespace zorvel
