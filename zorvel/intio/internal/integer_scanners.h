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
#include "zorvel/exceptions/internal/occurrences.h"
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

// Raises failure as the scanners do, from the scanner's own frame.
[[noreturn, gnu::always_inline]] inline void Raise_Scan_Failure(Scan_Failure failure) {
  Raise_Check_Failure_Here(Check_Code::CE_Explicit_Raise, failure.unit, failure.line);
}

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

// The digits of a numeral, and the one walk over them that every scan takes.

// A decimal digit, for a character or for what a loader reads (a character 0 .. 255, or -1).
constexpr bool Is_Decimal_Digit(int c) {
  return c >= '0' && c <= '9';
}
// An extended digit: "0" .. "9", "A" .. "F" or "a" .. "f".
constexpr bool Is_Extended_Digit(int c) {
  return Is_Decimal_Digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The decimal digits as a walk reads them: Value is a character's digit value, Count or more for
// any other character, and the underscore's value is that of no other character.
struct Decimal_Digits {
  static constexpr unsigned Count = 10;
  static constexpr unsigned Value(char c) {
    return unsigned{static_cast<unsigned char>(c)} - unsigned{'0'};
  }
};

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

// What the common path learned of a literal that it hands on to the full scan, which goes on
// from there instead of starting over. In the numeral, the sign is taken, the cursor stands on
// the numeral's next character to walk and value is what the numeral is worth up to there.
// Otherwise nothing is learned (no digit follows the sign, or a blank comes first) and the cursor
// is where the literal starts. Two registers wide, so that a hand-on passes it in registers.
// Filled by Common_Literal on every way out that hands on, so that a caller need not clear it on
// the way in.
template <class U>
struct Handed_On {
  U value;
  bool in_numeral;
  bool minus;
};

// The address of position in source; position lies in First .. limit + 1.
inline const char* Address_Of(String_Ref source, int64_t position) {
  return source.Data() + (position - source.First());
}
// The position of an address in source.
inline int64_t Position_Of(String_Ref source, const char* address) {
  return source.First() + (address - source.Data());
}

// Whether T holds the magnitude with the sign; negated in unsigned arithmetic, where the minimum
// of the type needs no care.
template <class T, class U>
bool Take_Signed(U magnitude, bool minus, T& value) {
  if (magnitude > static_cast<U>(std::numeric_limits<T>::max()) + U{minus}) return false;
  value = static_cast<T>(minus ? U{0} - magnitude : magnitude);
  return true;
}

// The common literal's decimal form, and the start of every common literal: no blank before it,
// a sign ("-" only for a signed type), a decimal numeral with single underscores, then nothing
// that goes on the literal ("#", ":", "E" or "e") and a value that T holds. Sets value, and
// cursor after the literal; false for any other literal, which the rest of the common path
// (Common_Based_Literal) or the full scan reads from cursor and handed_on; value is then
// unchanged. Each digit is taken in U while U holds any digit after it, so that no wider type is
// needed.
template <class T, class U = std::make_unsigned_t<T>>
bool Common_Decimal_Literal(String_Ref source, int64_t& cursor, int32_t limit, T& value,
                            Handed_On<U>& handed_on) {
  constexpr U Always_Fits = (std::numeric_limits<U>::max() - 9) / 10;
  if (cursor > limit) {
    handed_on.in_numeral = false;
    return false;
  }
  ZORVEL_ASSERT(cursor >= source.First() && limit <= source.Last());  // read without At
  const char* const first = Address_Of(source, cursor);
  const char* const end = Address_Of(source, int64_t{limit} + 1);
  const bool minus = std::is_signed_v<T> && *first == '-';
  const char* const digits = first + int{minus || *first == '+'};
  if (digits == end || !Is_Decimal_Digit(*digits)) {
    handed_on.in_numeral = false;
    return false;
  }
  U magnitude = Decimal_Digits::Value(*digits);
  const Walked numeral = Walk_Numeral<Decimal_Digits>(digits + 1, end, [&](unsigned digit) {
    return Take_Fitting(magnitude, U{10}, Always_Fits, digit);
  });
  const char* const c = numeral.at;
  cursor = Position_Of(source, c);
  if (numeral.end == Walk_End::Other &&
      (c == end || (*c != '#' && *c != ':' && *c != 'E' && *c != 'e')) &&
      Take_Signed(magnitude, minus, value)) [[likely]]
    return true;
  handed_on = {magnitude, true, minus};
  return false;
}

// The rest of a common literal that Common_Decimal_Literal handed on at the delimiter of a based
// part (Common_Based_Part): then no exponent and a value that T holds. Sets value, and cursor
// after the literal; false, with cursor and handed_on unchanged, for any other literal.
template <class T, class U = std::make_unsigned_t<T>>
bool Common_Based_Literal(String_Ref source, int64_t& cursor, int32_t limit, T& value,
                          const Handed_On<U>& handed_on) {
  if (!handed_on.in_numeral || cursor > limit) return false;
  const char* const delimiter = Address_Of(source, cursor);
  if (*delimiter != '#' && *delimiter != ':') return false;
  const char* const end = Address_Of(source, int64_t{limit} + 1);
  const Based_Part_End<U> based = Common_Based_Part(delimiter, end, handed_on.value);
  const char* const c = based.next;
  if (c == nullptr || (c != end && (*c == 'E' || *c == 'e')) ||
      !Take_Signed(based.value, handed_on.minus, value))
    return false;
  cursor = Position_Of(source, c);
  return true;
}

// The common literal: the decimal one, or one with a common based part; any other literal the
// full scan reads from cursor and handed_on, going on from where the common path stopped.
template <class T, class U = std::make_unsigned_t<T>>
bool Common_Literal(String_Ref source, int64_t& cursor, int32_t limit, T& value,
                    Handed_On<U>& handed_on) {
  return Common_Decimal_Literal(source, cursor, limit, value, handed_on) ||
         Common_Based_Literal(source, cursor, limit, value, handed_on);
}

// Any literal, from scratch or going on from what the common path handed on; the reference that
// the common path must agree with. Raises nothing.
template <class T>
Scanned<T> Full_Scan(String_Ref source, int64_t cursor, int32_t limit,
                     Handed_On<std::make_unsigned_t<T>> handed_on = {});

// What the scanners read after Common_Decimal_Literal handed on: a common based part, else the
// full scan, which raises as the scanners do. Out of line and its state in registers, so that
// handing on is the decimal path's last jump and that path needs no frame of its own.
template <class T>
T Scan_Handed_On(String_Ref source, int64_t& cursor, int32_t limit,
                 Handed_On<std::make_unsigned_t<T>> handed_on);

template <class T>
T Scan_Value(String_Ref source, int64_t& cursor, int32_t limit) {
  T value;
  Handed_On<std::make_unsigned_t<T>> handed_on;
  if (Common_Decimal_Literal(source, cursor, limit, value, handed_on)) [[likely]]
    return value;
  return Scan_Handed_On<T>(source, cursor, limit, handed_on);
}

}  // namespace detail

}  // namespace zorvel
