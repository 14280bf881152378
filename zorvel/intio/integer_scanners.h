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

#include <cstdint>
#include <string>
#include <string_view>

#include "zorvel/core/indexed_string.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {

int32_t Scan_Integer(String_Ref source, int64_t& cursor, int32_t limit);
int64_t Scan_Long_Long_Integer(String_Ref source, int64_t& cursor, int32_t limit);
uint32_t Scan_Unsigned(String_Ref source, int64_t& cursor, int32_t limit);
uint64_t Scan_Long_Long_Unsigned(String_Ref source, int64_t& cursor, int32_t limit);

namespace detail {
template <class T>
T Value_Of(String_Ref source);
}  // namespace detail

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

// Value_Integer and its twins without a raise, for text that may well not hold a literal: the
// same literals give the same values, and each failure is the one the raising form would raise.
// As fast as the raising form on success; nothing is allocated.
Parsed<int32_t> Try_Value_Integer(String_Ref source) noexcept;
Parsed<int64_t> Try_Value_Long_Long_Integer(String_Ref source) noexcept;
Parsed<uint32_t> Try_Value_Unsigned(String_Ref source) noexcept;
Parsed<uint64_t> Try_Value_Long_Long_Unsigned(String_Ref source) noexcept;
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
// Implementation. Value_Integer and its twins are written into their callers, so that the
// Constraint_Error of a malformed literal is thrown from the caller's own frame: the unwinder
// visits each frame between a throw and its handler twice, and a frame fewer is two visits fewer.

namespace detail {

// What the scan of a whole literal gives: its value, or the Constraint_Error of a source that
// holds none, ready to propagate as Current_Occurrence (all of a raise but the throw). Two
// registers wide, so that the common literal costs its caller one test.
template <class T>
struct Whole_Value {
  T value;
  const Exception_Occurrence* raised;  // null when source holds a literal
};

template <class T>
Whole_Value<T> Scan_Whole_Value(String_Ref source);

template <class T>
T Value_Of(String_Ref source) {
  const Whole_Value<T> scanned = Scan_Whole_Value<T>(source);
  // The occurrence is found again rather than kept, so that the caller keeps no register for it.
  if (scanned.raised != nullptr) [[unlikely]]
    throw Propagation(Current_Occurrence(), false);
  return scanned.value;
}

}  // namespace detail

}  // namespace zorvel
