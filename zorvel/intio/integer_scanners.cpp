#include "zorvel/intio/integer_scanners.h"

#include <array>
#include <limits>
#include <type_traits>

#include "zorvel/core/assertions.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {

namespace {

// The units whose names and lines locate each failure.
constexpr const char* Util_Unit = "s-valuti";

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

[[noreturn]] void Fail(const char* unit, int32_t line) {
  Raise_Check_Failure(Check_Code::CE_Explicit_Raise, unit, line);
}

[[noreturn]] void Fail_At(int64_t& cursor, int64_t position, const char* unit, int32_t line) {
  cursor = position;
  Fail(unit, line);
}

// Callers keep Position within First .. Limit, so it is a valid index.
char At(String_Ref source, int64_t position) {
  ZORVEL_ASSERT(position >= source.First() && position <= source.Last());
  return source[static_cast<int32_t>(position)];
}

bool Is_Digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr int Not_A_Digit = -1;

int Extended_Digit(char c) {
  if (Is_Digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return Not_A_Digit;
}

bool Is_Extended_Digit(char c) {
  return Extended_Digit(c) != Not_A_Digit;
}

bool Is_Delimiter(char c) {
  return c == '#' || c == ':';
}

// For each base, a value up to Always_Fits takes any digit, and one above Never_Fits (the
// type's maximum divided by the base) takes none.
template <class Unsigned>
struct Digit_Bounds {
  Unsigned always_fits;
  Unsigned never_fits;
};

constexpr int Max_Base = 16;

template <class Unsigned>
constexpr std::array<Digit_Bounds<Unsigned>, Max_Base + 1> Bounds_By_Base = [] {
  constexpr Unsigned max = std::numeric_limits<Unsigned>::max();
  std::array<Digit_Bounds<Unsigned>, Max_Base + 1> bounds{};
  for (Unsigned base = 2; base <= Max_Base; ++base) {
    bounds[base] = {(max - base + 1) / base, max / base};
  }
  return bounds;
}();

// Value := Base * Value + Digit, unless the result would exceed the type: then Value stays and
// the answer is False. Between the two bounds the product fits and only the addition can wrap,
// which leaves a result below Never_Fits.
template <class Unsigned>
bool Accumulate(Unsigned& value, Unsigned base, Unsigned digit) {
  const Digit_Bounds<Unsigned>& bounds = Bounds_By_Base<Unsigned>[base];
  if (value <= bounds.always_fits) [[likely]] {
    value = value * base + digit;
    return true;
  }
  if (value > bounds.never_fits) return false;
  const Unsigned result = value * base + digit;
  if (result < bounds.never_fits) return false;
  value = result;
  return true;
}

// One scan of a literal without its sign, in the operand width.
template <class Unsigned>
class Raw_Scan {
 public:
  using Unit = Raw_Unit<Unsigned>;

  Raw_Scan(String_Ref source, int64_t& cursor, int32_t limit)
      : source_(source), cursor_(cursor), limit_(limit) {}

  Unsigned Run() {
    value_ = static_cast<Unsigned>(At(source_, cursor_) - '0');
    int64_t position = Numeral(cursor_ + 1);
    cursor_ = position;
    if (position < limit_ && Is_Delimiter(At(source_, position))) Based_Part(position);
    Scale_By_Exponent();
    if (overflow_) Fail(Unit::name, Unit::out_of_range);
    return value_;
  }

 private:
  // Decimal digits and single underscores from Position; returns the index after them. The
  // digits are walked with a pointer: this loop is where literals spend their time.
  int64_t Numeral(int64_t position) {
    const char* const start = Address(position);
    const char* const end = Address(limit_) + 1;
    const char* c = start;
    while (c != end) {
      if (Is_Digit(*c)) {
        Add_Digit(Decimal, static_cast<Unsigned>(*c - '0'));
        ++c;
      } else if (*c == '_') {
        const int64_t underscore = position + (c - start);
        c += Scan_Underscore(source_, underscore, cursor_, limit_, false) - underscore;
      } else {
        break;
      }
    }
    return position + (c - start);
  }

  // Position lies in First .. Limit + 1.
  const char* Address(int64_t position) const {
    return source_.Data() + (position - source_.First());
  }

  // Position is on the opening delimiter, with at least one character after it. A character
  // that is no extended digit abandons the part: the value is the base again and the cursor
  // stays on the delimiter.
  void Based_Part(int64_t position) {
    const char delimiter = At(source_, position);
    Take_Base();
    ++position;
    for (;;) {
      const int digit = Extended_Digit(At(source_, position));
      if (digit == Not_A_Digit) {
        value_ = base_;
        return;
      }
      if (static_cast<Unsigned>(digit) >= base_) {
        overflow_ = true;
      } else {
        Add_Digit(base_, static_cast<Unsigned>(digit));
      }
      ++position;
      if (position > limit_) Fail_At(cursor_, position, Unit::name, Unit::unclosed);
      const char next = At(source_, position);
      if (next == delimiter) {
        cursor_ = position + 1;
        return;
      }
      if (next == '_') position = Scan_Underscore(source_, position, cursor_, limit_, true);
    }
  }

  // The numeral becomes the base; a bad one is flagged and replaced by 16 so the scan goes on.
  void Take_Base() {
    base_ = value_;
    value_ = 0;
    if (base_ < 2 || base_ > Max_Base) {
      overflow_ = true;
      base_ = Max_Base;
    }
  }

  // The numeral's base is a constant, so that its bounds are too.
  static constexpr Unsigned Decimal = 10;

  void Add_Digit(Unsigned base, Unsigned digit) {
    if (!Accumulate(value_, base, digit)) overflow_ = true;
  }

  // Most literals end without an exponent, which needs an "E" and a character after it: that
  // is seen here, and only an exponent takes the call.
  void Scale_By_Exponent() {
    if (cursor_ < limit_ && (At(source_, cursor_) == 'E' || At(source_, cursor_) == 'e'))
      Scale_By(Scan_Exponent(source_, cursor_, limit_, false));
  }

  // A non-zero value overflows after at most 64 multiplications, so the loop is short.
  void Scale_By(int32_t exponent) {
    if (exponent == 0 || value_ == 0) return;
    const Unsigned never_fits = Bounds_By_Base<Unsigned>[base_].never_fits;
    for (int32_t i = 0; i < exponent; ++i) {
      if (value_ > never_fits) Fail(Unit::name, Unit::out_of_range);
      value_ *= base_;
    }
  }

  String_Ref source_;
  int64_t& cursor_;
  int32_t limit_;
  Unsigned value_ = 0;
  Unsigned base_ = 10;
  bool overflow_ = false;
};

template <class Unsigned>
Unsigned Scan_Raw(String_Ref source, int64_t& cursor, int32_t limit) {
  return Raw_Scan<Unsigned>(source, cursor, limit).Run();
}

template <class Unsigned>
Unsigned Scan_Unsigned_Literal(String_Ref source, int64_t& cursor, int32_t limit) {
  using Unit = Raw_Unit<Unsigned>;
  const int64_t start = Scan_Plus_Sign(source, cursor, limit);
  if (!Is_Digit(At(source, cursor))) Fail_At(cursor, start, Unit::name, Unit::no_digit);
  return Scan_Raw<Unsigned>(source, cursor, limit);
}

// The magnitude is scanned unsigned; the minimum of the type is the one magnitude that fits
// only with a minus. The sign multiplies rather than selects, as in Scan_Sign_Of.
template <class Signed>
Signed Scan_Signed_Literal(String_Ref source, int64_t& cursor, int32_t limit) {
  using Unsigned = std::make_unsigned_t<Signed>;
  using Unit = Signed_Unit<Signed>;
  constexpr Unsigned max = std::numeric_limits<Signed>::max();
  const Sign sign = Scan_Sign(source, cursor, limit);
  if (!Is_Digit(At(source, cursor))) Fail_At(cursor, sign.start, Unit::name, Unit::no_digit);
  const Unsigned magnitude = Scan_Raw<Unsigned>(source, cursor, limit);
  if (magnitude <= max)
    return static_cast<Signed>((sign.minus ? -1 : 1) * static_cast<Signed>(magnitude));
  if (sign.minus && magnitude == max + 1) return std::numeric_limits<Signed>::min();
  Fail(Unit::name, Unit::out_of_range);
}

// The lines at which a sign scan fails: nothing to scan, only blanks, a "-" or a "+" last.
struct Sign_Lines {
  int32_t empty, blanks, minus_last, plus_last;
};

Sign Scan_Sign_Of(String_Ref source, int64_t& cursor, int32_t limit, bool accept_minus,
                  const Sign_Lines& lines) {
  int64_t position = cursor;
  if (position > limit) Fail(Util_Unit, lines.empty);
  while (At(source, position) == ' ') {
    ++position;
    if (position > limit) Fail_At(cursor, position, Util_Unit, lines.blanks);
  }
  const int64_t start = position;
  const char c = At(source, position);
  const bool minus = accept_minus && c == '-';
  // A sign is counted rather than tested, so that varying signs cost no mispredicted branch;
  // only a sign can take the position past Limit here.
  position += int64_t{minus || c == '+'};
  if (position > limit)
    Fail_At(cursor, start, Util_Unit, minus ? lines.minus_last : lines.plus_last);
  cursor = position;
  return {minus, start};
}

template <class Result, Result (*Scan)(String_Ref, int64_t&, int32_t)>
Result Value_Of(String_Ref source) {
  int64_t cursor = source.First();
  const Result value = Scan(source, cursor, source.Last());
  Scan_Trailing_Blanks(source, cursor);
  return value;
}

// Latin-1: the lower-case letters a .. z, 224 .. 246 and 248 .. 254 lie 32 above their
// capitals.
char To_Upper(char c) {
  const auto code = static_cast<unsigned char>(c);
  const bool lower =
      (code >= 'a' && code <= 'z') || (code >= 224 && code <= 246) || (code >= 248 && code <= 254);
  return lower ? static_cast<char>(code - 32) : c;
}

}  // namespace

int32_t Scan_Integer(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Signed_Literal<int32_t>(source, cursor, limit);
}

int64_t Scan_Long_Long_Integer(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Signed_Literal<int64_t>(source, cursor, limit);
}

uint32_t Scan_Unsigned(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Unsigned_Literal<uint32_t>(source, cursor, limit);
}

uint64_t Scan_Long_Long_Unsigned(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Unsigned_Literal<uint64_t>(source, cursor, limit);
}

uint32_t Scan_Raw_Unsigned(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Raw<uint32_t>(source, cursor, limit);
}

uint64_t Scan_Raw_Long_Long_Unsigned(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Raw<uint64_t>(source, cursor, limit);
}

Sign Scan_Sign(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Sign_Of(source, cursor, limit, true, {224, 234, 248, 259});
}

int64_t Scan_Plus_Sign(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Sign_Of(source, cursor, limit, false, {176, 186, 0, 199}).start;
}

int64_t Scan_Underscore(String_Ref source, int64_t underscore, int64_t& cursor, int32_t limit,
                        bool extended) {
  const int64_t next = underscore + 1;
  if (next > limit) Fail_At(cursor, next, Util_Unit, 311);
  const char c = At(source, next);
  if (!(Is_Digit(c) || (extended && Is_Extended_Digit(c)))) Fail_At(cursor, next, Util_Unit, 326);
  return next;
}

int32_t Scan_Exponent(String_Ref source, int64_t& cursor, int32_t limit, bool allow_minus) {
  constexpr int32_t Last_Growing = 214748363;  // 10 * this + 9 still fits
  int64_t position = cursor;
  if (position >= limit) return 0;
  if (At(source, position) != 'E' && At(source, position) != 'e') return 0;
  ++position;
  bool minus = false;
  if (At(source, position) == '+') {
    ++position;
    if (position > limit) return 0;
  } else if (At(source, position) == '-') {
    ++position;
    if (position > limit || !allow_minus) return 0;
    minus = true;
  }
  if (!Is_Digit(At(source, position))) return 0;
  int32_t exponent = 0;
  for (;;) {
    if (exponent <= Last_Growing) exponent = 10 * exponent + (At(source, position) - '0');
    ++position;
    if (position > limit) break;
    const char c = At(source, position);
    if (c == '_') {
      position = Scan_Underscore(source, position, cursor, limit, false);
    } else if (!Is_Digit(c)) {
      break;
    }
  }
  cursor = position;
  return minus ? -exponent : exponent;
}

void Scan_Trailing_Blanks(String_Ref source, int64_t from) {
  for (int64_t position = from; position <= source.Last(); ++position) {
    if (At(source, position) != ' ') Fail(Util_Unit, 277);
  }
}

int32_t Value_Integer(String_Ref source) {
  return Value_Of<int32_t, Scan_Integer>(source);
}

int64_t Value_Long_Long_Integer(String_Ref source) {
  return Value_Of<int64_t, Scan_Long_Long_Integer>(source);
}

uint32_t Value_Unsigned(String_Ref source) {
  return Value_Of<uint32_t, Scan_Unsigned>(source);
}

uint64_t Value_Long_Long_Unsigned(String_Ref source) {
  return Value_Of<uint64_t, Scan_Long_Long_Unsigned>(source);
}

Span Normalize_String(String_Buffer source) {
  int64_t first = source.First();
  int64_t last = source.Last();
  while (first <= last && source[static_cast<int32_t>(first)] == ' ') ++first;
  while (last >= first && source[static_cast<int32_t>(last)] == ' ') --last;
  if (first > last) Fail(Util_Unit, 59);
  const Span span{static_cast<int32_t>(first), static_cast<int32_t>(last)};
  if (source[span.first] != '\'') {
    for (int64_t position = span.first; position <= span.last; ++position) {
      char& c = source[static_cast<int32_t>(position)];
      c = To_Upper(c);
    }
  }
  return span;
}

}  // namespace zorvel
