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
#include <string_view>

#include "zorvel/core/indexed_string.h"

namespace zorvel {

int32_t Scan_Integer(String_Ref source, int64_t& cursor, int32_t limit);
int64_t Scan_Long_Long_Integer(String_Ref source, int64_t& cursor, int32_t limit);
uint32_t Scan_Unsigned(String_Ref source, int64_t& cursor, int32_t limit);
uint64_t Scan_Long_Long_Unsigned(String_Ref source, int64_t& cursor, int32_t limit);

// The whole of source is one literal, with spaces allowed around it.
int32_t Value_Integer(String_Ref source);
int64_t Value_Long_Long_Integer(String_Ref source);
uint32_t Value_Unsigned(String_Ref source);
uint64_t Value_Long_Long_Unsigned(String_Ref source);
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

struct Span {
  int32_t first;
  int32_t last;
};

// The span of source without the spaces around it, upper-cased in place (Latin-1) unless it
// starts with an apostrophe. Raises for an empty or all-space source.
Span Normalize_String(String_Buffer source);

}  // namespace zorvel
