// The scanner's engine, as the library's own modules share it.
//
// One engine does the scanning (detail::Scan_Literal): it returns the value, the cursor and the
// failure, and raises nothing; the scanners raise its failure. Integer input runs the
// same engine over the characters it loads. The engine first tries the common literal (a sign,
// digits with single underscores, maybe a based part, a value in range), which the library's own
// callers read inline (detail::Common_Literal): most of it is what the installed header reads
// inline in the user's code (detail::Inline_Common_Literal). Any other literal takes the full
// scan.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zorvel/core/assertions.h"
#include "zorvel/core/indexed_string.h"
#include "zorvel/exceptions/internal/occurrences.h"
#include "zorvel/intio/integer_scanners.h"

namespace zorvel {

namespace detail {

// Where a scan failed: the unit and line of its Constraint_Error; unit is null when it did not.
// The same as what a parse that raises nothing reports.
using Scan_Failure = Parse_Failure;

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

// An extended digit: "0" .. "9", "A" .. "F" or "a" .. "f".
constexpr bool Is_Extended_Digit(int c) {
  return Is_Decimal_Digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Where a based part ends and its value; next is null when it is not a common one, and then
// unclosed tells a part of common digits that the limit ends before it is closed.
template <class U>
struct Based_Part_End {
  const char* next;
  U value;
  bool unclosed;
};

// The based part whose delimiter stands at delimiter, with a character after it before end,
// after the numeral base, where Common_Based_Literal_At left it: extended digits with single
// underscores, each below the base, that U holds, and the same delimiter; next is after it. Null
// for any other based part, a base outside 2 .. 16 or a limit (end) before the part is closed.
template <class U>
Based_Part_End<U> Common_Based_Part(const char* delimiter, const char* end, U base);

// The rest of a common literal that Inline_Common_Literal handed on at the delimiter of a based
// part (Common_Based_Part): then no exponent and a value that T holds. Sets value, and cursor
// after the literal; false for any other literal, with cursor and handed_on unchanged, or, for
// a based part that the limit ends (Learned::Unclosed), where the full scan fails.
template <class T, class U = std::make_unsigned_t<T>>
bool Common_Based_Literal(String_Ref source, int64_t& cursor, int32_t limit, T& value,
                          Handed_On<U>& handed_on) {
  if (handed_on.learned != Learned::Numeral) return false;
  const char* const delimiter = Address_Of(source, cursor);
  const char* const end = Address_Of(source, int64_t{limit} + 1);
  // A based part needs the delimiter and a character after it.
  if (end - delimiter < 2 || (*delimiter != '#' && *delimiter != ':')) return false;
  const Based_Part_End<U> based = Common_Based_Part(delimiter, end, handed_on.value);
  const char* const c = based.next;
  if (based.unclosed) {
    cursor = int64_t{limit} + 1;
    handed_on = {0, Learned::Unclosed, false};
    return false;
  }
  if (c == nullptr || (c != end && (*c == 'E' || *c == 'e')) ||
      !Take_Signed(based.value, handed_on.minus, value))
    return false;
  cursor = Position_Of(source, c);
  return true;
}

// The common literal: the one that the inline path reads, or one with a based part that it left
// (an underscore in it, or more digits than always fit); any other literal the full scan reads
// from cursor and handed_on, going on from where the common path stopped.
template <class T, class U = std::make_unsigned_t<T>>
bool Common_Literal(String_Ref source, int64_t& cursor, int32_t limit, T& value,
                    Handed_On<U>& handed_on) {
  return Inline_Common_Literal(source, cursor, limit, value, handed_on) ||
         Common_Based_Literal(source, cursor, limit, value, handed_on);
}

// Any literal, from scratch or going on from what the common path handed on; the reference that
// the common path must agree with. Raises nothing.
template <class T>
Scanned<T> Full_Scan(String_Ref source, int64_t cursor, int32_t limit,
                     Handed_On<std::make_unsigned_t<T>> handed_on = {});

}  // namespace detail

}  // namespace zorvel
