// Fuzzes the literal scanners: any text either gives a value with the cursor inside its bounds
// or raises Constraint_Error, the 32-bit and 64-bit twins agree wherever both can hold the
// value, and the common path agrees with the full scan (the same value and cursor wherever it
// takes a literal, the same outcome from what it hands on as from scratch, and for a whole
// literal what the full scan and the spaces after it give). The text is scanned in
// place from its first character to its last, so a read outside the scanned range is a heap
// overflow that AddressSanitizer reports.
//
// Input: one byte that places the text's first index (1, ending at INT32_MAX, starting at
// INT32_MIN, or a small negative index), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/internal/integer_scanners.h"

namespace {

using namespace zorvel;

void Require(bool condition) {
  if (!condition) std::abort();
}

int32_t First_Index(uint8_t placement, std::size_t length) {
  constexpr int32_t max = std::numeric_limits<int32_t>::max();
  if (length == 0) return 1;  // so that First - 1 is an index too
  switch (placement % 4) {
    case 0:
      return 1;
    case 1:
      return static_cast<int32_t>(max - static_cast<int64_t>(length) + 1);
    case 2:
      return std::numeric_limits<int32_t>::min();
    default:
      return -(placement >> 2);
  }
}

// Runs operation; nothing but Constraint_Error may leave it.
template <class Operation>
auto Constrained(Operation operation) -> std::optional<decltype(operation())> {
  try {
    return operation();
  } catch (const Propagation& raised) {
    Require(Handles(raised, {Constraint_Error}));
    return std::nullopt;
  }
}

struct Scanned {
  std::optional<int64_t> value;  // unsigned 64-bit results are kept in their bits
  int64_t cursor;
};

template <class Result>
Scanned Scan(Result (*scanner)(String_Ref, int64_t&, int32_t), String_Ref source) {
  int64_t cursor = source.First();
  const auto value =
      Constrained([&] { return static_cast<int64_t>(scanner(source, cursor, source.Last())); });
  Require(cursor >= source.First() && cursor <= int64_t{source.Last()} + 1);
  if (value) Require(cursor > source.First());
  return {value, cursor};
}

// Where the narrow scan gives a value, the wide one gives the same value and cursor. Where the
// wide one gives a value that the narrow type holds, so does the narrow one, unless digits of a
// based part that was then abandoned overflowed the narrow type only: the overflow is still
// reported, and the wide cursor rests on the opening delimiter.
void Require_Agreement(String_Ref source, const Scanned& narrow, const Scanned& wide,
                       int64_t narrow_min, int64_t narrow_max, bool wide_is_unsigned) {
  if (narrow.value) {
    Require(wide.value == narrow.value && wide.cursor == narrow.cursor);
    return;
  }
  if (!wide.value) return;
  const bool wide_fits =
      wide_is_unsigned ? static_cast<uint64_t>(*wide.value) <= static_cast<uint64_t>(narrow_max)
                       : *wide.value >= narrow_min && *wide.value <= narrow_max;
  if (wide_fits) {
    const char at_cursor = source[static_cast<int32_t>(wide.cursor)];
    Require(at_cursor == '#' || at_cursor == ':');
  }
}

void Fuzz_Scanners(String_Ref source) {
  const Scanned integer = Scan(Scan_Integer, source);
  const Scanned long_long = Scan(Scan_Long_Long_Integer, source);
  const Scanned unsigned_ = Scan(Scan_Unsigned, source);
  const Scanned long_long_unsigned = Scan(Scan_Long_Long_Unsigned, source);
  Require_Agreement(source, integer, long_long, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), false);
  Require_Agreement(source, unsigned_, long_long_unsigned, 0, std::numeric_limits<uint32_t>::max(),
                    true);

  if (!source.Empty() && source[source.First()] >= '0' && source[source.First()] <= '9') {
    const Scanned raw = Scan(detail::Scan_Raw_Unsigned, source);
    Require(raw.value == unsigned_.value && raw.cursor == unsigned_.cursor);
    const Scanned raw_long_long = Scan(detail::Scan_Raw_Long_Long_Unsigned, source);
    Require(raw_long_long.value == long_long_unsigned.value &&
            raw_long_long.cursor == long_long_unsigned.cursor);
  }
}

template <class T>
bool Same(const detail::Scanned<T>& a, const detail::Scanned<T>& b) {
  if (a.cursor != b.cursor || a.Failed() != b.Failed()) return false;
  if (a.Failed()) return a.failure.unit == b.failure.unit && a.failure.line == b.failure.line;
  return a.value == b.value;
}

// The whole-literal parse agrees with the full scan from scratch followed by the spaces rule:
// after the literal nothing but spaces, else the failure at the first other character, with the
// cursor after the literal.
template <class T>
void Require_Whole_Agrees(String_Ref source, detail::Scanned<T> full) {
  if (!full.Failed()) {
    for (int64_t position = full.cursor; position <= source.Last(); ++position) {
      if (source[static_cast<int32_t>(position)] != ' ') {
        full.failure = {"s-valuti", 277};
        break;
      }
    }
  }
  const Parsed<T> parsed = detail::Try_Value_Of<T>(source);
  Require(parsed.position == full.cursor && static_cast<bool>(parsed) == !full.Failed());
  if (parsed)
    Require(parsed.value == full.value);
  else
    Require(std::strcmp(parsed.failure.unit, full.failure.unit) == 0 &&
            parsed.failure.line == full.failure.line);
}

template <class T>
void Require_Paths_Agree(String_Ref source) {
  const int64_t first = source.First();
  const detail::Scanned<T> full = detail::Full_Scan<T>(source, first, source.Last());
  Require_Whole_Agrees(source, full);
  T value;
  int64_t cursor = first;
  detail::Handed_On<std::make_unsigned_t<T>> handed_on;
  if (detail::Common_Literal(source, cursor, source.Last(), value, handed_on))
    Require(Same(full, {value, cursor, {}}));
  else
    Require(Same(full, detail::Full_Scan<T>(source, cursor, source.Last(), handed_on)));
}

void Fuzz_Paths(String_Ref source) {
  Require_Paths_Agree<int32_t>(source);
  Require_Paths_Agree<int64_t>(source);
  Require_Paths_Agree<uint32_t>(source);
  Require_Paths_Agree<uint64_t>(source);
}

void Fuzz_Values(String_Ref source) {
  const auto integer = Constrained([&] { return int64_t{Value_Integer(source)}; });
  const auto long_long = Constrained([&] { return Value_Long_Long_Integer(source); });
  if (integer) Require(long_long == integer);
  Constrained([&] { return Value_Unsigned(source); });
  Constrained([&] { return Value_Long_Long_Unsigned(source); });
}

void Fuzz_Parts(String_Ref source) {
  for (const bool allow_minus : {false, true}) {
    int64_t cursor = source.First();
    Constrained([&] { return detail::Scan_Exponent(source, cursor, source.Last(), allow_minus); });
    Require(cursor >= source.First() && cursor <= int64_t{source.Last()} + 1);
  }
  int64_t cursor = source.First();
  const auto sign = Constrained([&] { return detail::Scan_Sign(source, cursor, source.Last()); });
  if (sign) Require(sign->start >= source.First() && cursor <= source.Last());
}

void Fuzz_Normalize(const uint8_t* data, std::size_t size, int32_t first) {
  std::vector<char> text(data, data + size);
  const String_Buffer buffer(text.data(), first, static_cast<int32_t>(first + int64_t(size) - 1));
  const auto span = Constrained([&] { return Normalize_String(buffer); });
  if (span)
    Require(span->first >= buffer.First() && span->first <= span->last &&
            span->last <= buffer.Last());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int32_t first = First_Index(data[0], size - 1);
  const std::size_t length = size - 1;
  // An exact copy, so that the bytes just outside the text are not addressable.
  std::vector<char> text(data + 1, data + size);
  const String_Ref source(text.data(), first, static_cast<int32_t>(first + int64_t(length) - 1));
  Fuzz_Scanners(source);
  Fuzz_Paths(source);
  Fuzz_Values(source);
  Fuzz_Parts(source);
  Fuzz_Normalize(data + 1, length, first);
  return 0;
}
