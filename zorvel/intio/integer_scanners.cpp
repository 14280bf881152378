#include "zorvel/intio/internal/integer_scanners.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

#include "zorvel/core/assertions.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {
namespace detail {

namespace {

// Callers keep position within First .. limit, so it is a valid index.
char At(String_Ref source, int64_t position) {
  ZORVEL_ASSERT(position >= source.First() && position <= source.Last());
  return source[static_cast<int32_t>(position)];
}

constexpr int Max_Base = Extended_Digits::Count;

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

template <class Unsigned>
constexpr std::array<Digit_Bounds<Unsigned>, Max_Base + 1> Bounds_By_Base = [] {
  constexpr Unsigned max = std::numeric_limits<Unsigned>::max();
  std::array<Digit_Bounds<Unsigned>, Max_Base + 1> bounds{};
  for (Unsigned base = 2; base <= Max_Base; ++base) {
    bounds[base] = {(max - base + 1) / base, max / base};
  }
  return bounds;
}();

// Sets value := base * value + digit, unless the result would exceed the type: then value stays and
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

// A scan in progress: the text, where the cursor stands, and the failure that stopped it. The
// parts of a scan return False once it has failed, and their callers return at once.
struct Scan {
  String_Ref source;
  int64_t cursor;
  int32_t limit;
  Scan_Failure failure;

  char At(int64_t position) const { return zorvel::detail::At(source, position); }

  // The position lies in First .. limit + 1.
  const char* Address(int64_t position) const {
    return source.Data() + (position - source.First());
  }
  const char* End() const { return Address(int64_t{limit} + 1); }

  // The position after a walk that started at start and stopped at walked.at.
  static int64_t After(int64_t start, const char* start_address, const Walked& walked) {
    return start + (walked.at - start_address);
  }

  bool Fail(const char* unit, int32_t line) {
    failure = {unit, line};
    return false;
  }
  bool Fail_At(int64_t position, const char* unit, int32_t line) {
    cursor = position;
    return Fail(unit, line);
  }
};

// The same in a scan: the position is the underscore's.
bool Underscore_Failure(Scan& scan, int64_t underscore) {
  const Scan_Failure failure = Underscore_Failure_At(underscore + 1, scan.limit);
  return scan.Fail_At(underscore + 1, failure.unit, failure.line);
}

// The exponent at the cursor into exponent, 0 when there is none or it is not well formed (the
// cursor then stays on the "E").
bool Exponent(Scan& scan, bool allow_minus, int32_t& exponent) {
  constexpr int32_t Last_Growing = 214748363;  // 10 * this + 9 still fits
  exponent = 0;
  int64_t position = scan.cursor;
  if (position >= scan.limit) return true;
  if (scan.At(position) != 'E' && scan.At(position) != 'e') return true;
  ++position;
  bool minus = false;
  if (scan.At(position) == '+') {
    ++position;
    if (position > scan.limit) return true;
  } else if (scan.At(position) == '-') {
    ++position;
    if (position > scan.limit || !allow_minus) return true;
    minus = true;
  }
  if (!Is_Decimal_Digit(scan.At(position))) return true;
  int32_t value = scan.At(position) - '0';
  const char* const start = scan.Address(++position);
  const Walked walked = Walk_Numeral<Decimal_Digits>(start, scan.End(), [&value](unsigned digit) {
    if (value <= Last_Growing) value = 10 * value + static_cast<int32_t>(digit);
    return true;
  });
  position = Scan::After(position, start, walked);
  if (walked.end == Walk_End::Underscore) return Underscore_Failure(scan, position);
  scan.cursor = position;
  exponent = minus ? -value : value;
  return true;
}

// One scan of a literal without its sign, in the operand width, from inside its numeral.
template <class Unsigned>
class Raw_Scan {
 public:
  using Unit = Raw_Unit<Unsigned>;

  explicit Raw_Scan(Scan& scan) : scan_(scan) {}

  // Goes on along the numeral from position, just after a digit; the digits before it are
  // worth value_so_far.
  bool Run(int64_t position, Unsigned value_so_far, Unsigned& value) {
    value_ = value_so_far;
    if (!Numeral(position)) return false;
    scan_.cursor = position;
    if (position < scan_.limit && Is_Delimiter(scan_.At(position)) && !Based_Part(position))
      return false;
    if (!Scale_By_Exponent()) return false;
    if (overflow_) return scan_.Fail(Unit::name, Unit::out_of_range);
    value = value_;
    return true;
  }

 private:
  // The rest of the decimal numeral from position, which moves past it.
  bool Numeral(int64_t& position) {
    const char* const start = scan_.Address(position);
    const Walked walked = Walk_Numeral<Decimal_Digits>(start, scan_.End(), [this](unsigned digit) {
      Add_Digit(Decimal, digit);
      return true;
    });
    position = Scan::After(position, start, walked);
    if (walked.end == Walk_End::Underscore) return Underscore_Failure(scan_, position);
    return true;
  }

  // The position is on the opening delimiter, with at least one character after it. A character
  // that is no extended digit, first or after a digit, abandons the part: the value is the base
  // again and the cursor stays on the delimiter.
  bool Based_Part(int64_t position) {
    const char delimiter = scan_.At(position);
    Take_Base();
    const unsigned first = Extended_Digits::Value(scan_.At(position + 1));
    if (first >= Extended_Digits::Count) return Abandon();
    Add_Based_Digit(first);
    const char* const start = scan_.Address(position + 2);
    const Walked walked = Walk_Numeral<Extended_Digits>(start, scan_.End(), [this](unsigned digit) {
      Add_Based_Digit(digit);
      return true;
    });
    const int64_t after = Scan::After(position + 2, start, walked);
    if (walked.end == Walk_End::Underscore) return Underscore_Failure(scan_, after);
    if (after > scan_.limit) return scan_.Fail_At(after, Unit::name, Unit::unclosed);
    if (scan_.At(after) != delimiter) return Abandon();
    scan_.cursor = after + 1;
    return true;
  }

  bool Abandon() {
    value_ = base_;
    return true;
  }

  // A digit not below the base is flagged, and the scan goes on.
  void Add_Based_Digit(unsigned digit) {
    if (digit >= base_) {
      overflow_ = true;
    } else {
      Add_Digit(base_, digit);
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

  void Add_Digit(Unsigned base, unsigned digit) {
    if (!Accumulate<Unsigned>(value_, base, digit)) overflow_ = true;
  }

  // Most literals end without an exponent, which needs an "E" and a character after it: that
  // is seen here, and only an exponent takes the call.
  bool Scale_By_Exponent() {
    const int64_t cursor = scan_.cursor;
    if (!(cursor < scan_.limit && (scan_.At(cursor) == 'E' || scan_.At(cursor) == 'e')))
      return true;
    int32_t exponent;
    return Exponent(scan_, false, exponent) && Scale_By(exponent);
  }

  // A non-zero value overflows after at most 64 multiplications, so the loop is short.
  bool Scale_By(int32_t exponent) {
    if (exponent == 0 || value_ == 0) return true;
    const Unsigned never_fits = Bounds_By_Base<Unsigned>[base_].never_fits;
    for (int32_t i = 0; i < exponent; ++i) {
      if (value_ > never_fits) return scan_.Fail(Unit::name, Unit::out_of_range);
      value_ *= base_;
    }
    return true;
  }

  Scan& scan_;
  Unsigned value_ = 0;
  Unsigned base_ = 10;
  bool overflow_ = false;
};

// The lines at which a sign scan fails: nothing to scan, only blanks, a "-" or a "+" last.
struct Sign_Lines {
  int32_t empty, blanks, minus_last, plus_last;
};
constexpr Sign_Lines Minus_Or_Plus = {224, 234, 248, 259};
constexpr Sign_Lines Plus_Only = {176, 186, 0, 199};

bool Sign_Of(Scan& scan, bool accept_minus, const Sign_Lines& lines, Sign& sign) {
  int64_t position = scan.cursor;
  if (position > scan.limit) return scan.Fail(Util_Unit, lines.empty);
  while (scan.At(position) == ' ') {
    ++position;
    if (position > scan.limit) return scan.Fail_At(position, Util_Unit, lines.blanks);
  }
  const int64_t start = position;
  const char c = scan.At(position);
  const bool minus = accept_minus && c == '-';
  // A sign is counted rather than tested, so that varying signs cost no mispredicted branch;
  // only a sign can take the position past limit here.
  position += int64_t{minus || c == '+'};
  if (position > scan.limit)
    return scan.Fail_At(start, Util_Unit, minus ? lines.minus_last : lines.plus_last);
  scan.cursor = position;
  sign = {minus, start};
  return true;
}

// Where the numeral starts, as the common path would hand it on: the sign is taken and the
// first digit with it, and the cursor stands after that digit. Raises where there is no digit
// after the sign.
template <class Unsigned, class Unit>
bool Numeral_Start(Scan& scan, bool accept_minus, const Sign_Lines& lines,
                   Handed_On<Unsigned>& start) {
  Sign sign;
  if (!Sign_Of(scan, accept_minus, lines, sign)) return false;
  const char first = scan.At(scan.cursor);
  if (!Is_Decimal_Digit(first)) return scan.Fail_At(sign.start, Unit::name, Unit::no_digit);
  start = {static_cast<Unsigned>(first - '0'), Learned::Numeral, sign.minus};
  ++scan.cursor;
  return true;
}

// Where a literal fails, when the common path's state decides it without a scan; failure.unit is
// null when it does not.
struct Decided_Failure {
  int64_t cursor;
  Scan_Failure failure;
};

// A literal that fails as out of range, with a numeral past U's range (the common path refused a
// digit that takes value past it) or a base outside 2 .. 16: an underscore that no digit follows or
// a based part that the limit ends fails first, else the range after the whole literal. The rest of
// the literal is walked over, not scanned: no digit's value counts once the range is passed, and a
// bad base reads its part in base 16, where every extended digit stands. An exponent is left to
// the full scan. Cursor is where the common path stopped, value what the numeral is worth before
// it.
template <class U>
Decided_Failure Out_Of_Range_Failure(String_Ref source, int64_t cursor, int32_t limit, U value) {
  const Scan_Failure range = {Raw_Unit<U>::name, Raw_Unit<U>::out_of_range};
  const char* const end = Address_Of(source, int64_t{limit} + 1);
  const char* c = Address_Of(source, cursor);
  const auto walk_over = [](unsigned) { return true; };
  const auto underscore_failure = [&](const char* underscore) -> Decided_Failure {
    const int64_t next = Position_Of(source, underscore + 1);
    return {next, Underscore_Failure_At(next, limit)};
  };
  bool out_of_range = false;
  if (Is_Decimal_Digit(*c)) {
    // The common path refuses a digit near the top of the range that may still fit.
    if (Accumulate<U>(value, 10, Decimal_Digits::Value(*c))) return {};
    const Walked numeral = Walk_Numeral<Decimal_Digits>(c + 1, end, walk_over);
    if (numeral.end == Walk_End::Underscore) return underscore_failure(numeral.at);
    c = numeral.at;
    out_of_range = true;
  }
  if (end - c >= 2 && Is_Delimiter(*c)) {
    if (!out_of_range && value >= 2 && value <= static_cast<U>(Max_Base)) return {};
    const int64_t delimiter = Position_Of(source, c);
    // A part abandoned leaves the cursor on its delimiter, where no exponent can start.
    if (Extended_Digits::Value(c[1]) >= Extended_Digits::Count) return {delimiter, range};
    const Walked part = Walk_Numeral<Extended_Digits>(c + 2, end, walk_over);
    if (part.end == Walk_End::Underscore) return underscore_failure(part.at);
    if (part.at == end) return {int64_t{limit} + 1, {Raw_Unit<U>::name, Raw_Unit<U>::unclosed}};
    if (*part.at != *c) return {delimiter, range};
    c = part.at + 1;
  } else if (!out_of_range) {
    return {};
  }
  if (end - c >= 2 && (*c == 'E' || *c == 'e')) return {};
  return {Position_Of(source, c), range};
}

// The failure that the common path found where it learned it, or that what it learned decides;
// none otherwise.
template <class T>
Decided_Failure Known_Failure(String_Ref source, int64_t cursor, int32_t limit,
                              Handed_On<std::make_unsigned_t<T>> handed_on) {
  if (handed_on.learned != Learned::Numeral)
    return {cursor, Found_Failure<T>(handed_on.learned, cursor, limit)};
  if (cursor > limit) return {};
  return Out_Of_Range_Failure(source, cursor, limit, handed_on.value);
}

template <class Unsigned>
bool Unsigned_Literal(Scan& scan, Handed_On<Unsigned> start, Unsigned& value) {
  if (start.learned != Learned::Numeral &&
      !Numeral_Start<Unsigned, Raw_Unit<Unsigned>>(scan, false, Plus_Only, start))
    return false;
  return Raw_Scan<Unsigned>(scan).Run(scan.cursor, start.value, value);
}

// The magnitude is scanned unsigned; the minimum of the type is the one magnitude that fits
// only with a minus. The sign multiplies rather than selects, as in Sign_Of.
template <class Signed>
bool Signed_Literal(Scan& scan, Handed_On<std::make_unsigned_t<Signed>> start, Signed& value) {
  using Unsigned = std::make_unsigned_t<Signed>;
  using Unit = Signed_Unit<Signed>;
  constexpr Unsigned max = std::numeric_limits<Signed>::max();
  if (start.learned != Learned::Numeral &&
      !Numeral_Start<Unsigned, Unit>(scan, true, Minus_Or_Plus, start))
    return false;
  Unsigned magnitude;
  if (!Raw_Scan<Unsigned>(scan).Run(scan.cursor, start.value, magnitude)) return false;
  if (magnitude <= max) {
    value = static_cast<Signed>((start.minus ? -1 : 1) * static_cast<Signed>(magnitude));
    return true;
  }
  if (start.minus && magnitude == max + 1) {
    value = std::numeric_limits<Signed>::min();
    return true;
  }
  return scan.Fail(Unit::name, Unit::out_of_range);
}

// Runs part (a scan, its result) from cursor and returns what it gave.
template <class T, class Part>
Scanned<T> Run_Scan(String_Ref source, int64_t cursor, int32_t limit, Part part) {
  Scan scan{source, cursor, limit, {}};
  T value{};
  part(scan, value);
  return {value, scan.cursor, scan.failure};
}

// Runs part as the raising operations do: cursor is updated, and a failure raised.
template <class T, class Part>
T Raising(String_Ref source, int64_t& cursor, int32_t limit, Part part) {
  return Value_Or_Raise(Run_Scan<T>(source, cursor, limit, part), cursor);
}

// Nothing but spaces may follow the literal that scanned read, up to the last of source.
template <class T>
Scanned<T> Trailing_Blanks(String_Ref source, Scanned<T> scanned) {
  if (scanned.Failed()) return scanned;
  for (int64_t position = scanned.cursor; position <= source.Last(); ++position) {
    if (At(source, position) != ' ') {
      scanned.failure = {Util_Unit, Trailing_Line};
      break;
    }
  }
  return scanned;
}

// The rest of a whole literal, after the inline path: the spaces after the literal it read up
// to cursor.
template <class T>
Scanned<T> Whole_After_Literal(String_Ref source, int64_t cursor, T value) {
  return Trailing_Blanks<T>(source, {value, cursor, {}});
}

// Or what it handed on: a common based part, else the full scan, and the spaces after it.
template <class T>
Scanned<T> Whole_Handed_On(String_Ref source, int64_t cursor,
                           Handed_On<std::make_unsigned_t<T>> handed_on) {
  T value;
  if (Common_Based_Literal(source, cursor, source.Last(), value, handed_on))
    return Trailing_Blanks<T>(source, {value, cursor, {}});
  // A failure that the common path found or decided, without the call.
  const Decided_Failure known = Known_Failure<T>(source, cursor, source.Last(), handed_on);
  if (known.failure) return {0, known.cursor, known.failure};
  return Trailing_Blanks(source, Full_Scan<T>(source, cursor, source.Last(), handed_on));
}

// What Value_Integer and its twins are given: the failure is readied here and thrown by the
// caller.
template <class T>
Whole_Value<T> Ready_Whole_Value(const Scanned<T>& scanned) {
  if (scanned.Failed()) [[unlikely]]
    return {0, &Ready_Check_Failure(Check_Code::CE_Explicit_Raise, scanned.failure.unit,
                                    scanned.failure.line)};
  return {scanned.value, nullptr};
}

// What Try_Value_Integer and its twins are given.
template <class T>
Parsed<T> Parsed_Of(const Scanned<T>& scanned) {
  if (scanned.Failed()) [[unlikely]]
    return {0, scanned.cursor, {scanned.failure.unit, scanned.failure.line}};
  return {scanned.value, scanned.cursor, {}};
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

// Out of line, so that the common path keeps its state in registers.
template <class T>
[[gnu::noinline]] Scanned<T> Full_Scan(String_Ref source, int64_t cursor, int32_t limit,
                                       Handed_On<std::make_unsigned_t<T>> handed_on) {
  // A failure that the common path found or decided needs no scan.
  const Decided_Failure known = Known_Failure<T>(source, cursor, limit, handed_on);
  if (known.failure) return {0, known.cursor, known.failure};
  return Run_Scan<T>(source, cursor, limit, [handed_on](Scan& scan, T& value) {
    if constexpr (std::is_signed_v<T>)
      return Signed_Literal(scan, handed_on, value);
    else
      return Unsigned_Literal(scan, handed_on, value);
  });
}

template <class T>
Scanned<T> Scan_Literal(String_Ref source, int64_t cursor, int32_t limit) {
  T value;
  Handed_On<std::make_unsigned_t<T>> handed_on;
  if (Common_Literal(source, cursor, limit, value, handed_on)) return {value, cursor, {}};
  return Full_Scan<T>(source, cursor, limit, handed_on);
}

// The full scan as the scanners raise it, out of line so that Scan_Handed_On needs no frame.
template <class T>
[[gnu::noinline]] T Scan_Fully(String_Ref source, int64_t& cursor, int32_t limit,
                               Handed_On<std::make_unsigned_t<T>> handed_on) {
  return Value_Or_Raise(Full_Scan<T>(source, cursor, limit, handed_on), cursor);
}

template <class T>
[[gnu::noinline]] T Scan_Handed_On(String_Ref source, int64_t& cursor, int32_t limit,
                                   const Handed_On<std::make_unsigned_t<T>>& handed_on) {
  // What the based part learns is not handed on: the full scan finds its failure as well, and
  // the common literal's path keeps fewer registers.
  int64_t position = cursor;
  Handed_On<std::make_unsigned_t<T>> learned = handed_on;
  T value;
  if (Common_Based_Literal(source, position, limit, value, learned)) [[likely]] {
    cursor = position;
    return value;
  }
  return Scan_Fully<T>(source, cursor, limit, handed_on);
}

#define ZORVEL_SCAN_INSTANCES(T)                                                                   \
  template Scanned<T> Full_Scan(String_Ref, int64_t, int32_t, Handed_On<std::make_unsigned_t<T>>); \
  template Scanned<T> Scan_Literal(String_Ref, int64_t, int32_t);                                  \
  template T Scan_Handed_On(String_Ref, int64_t&, int32_t,                                         \
                            const Handed_On<std::make_unsigned_t<T>>&);
ZORVEL_SCAN_INSTANCES(int32_t)
ZORVEL_SCAN_INSTANCES(int64_t)
ZORVEL_SCAN_INSTANCES(uint32_t)
ZORVEL_SCAN_INSTANCES(uint64_t)
#undef ZORVEL_SCAN_INSTANCES

// Where the inline path left a based part (one with an underscore, more digits than always fit,
// or one that is not common), every digit checked.
template <class U>
Based_Part_End<U> Common_Based_Part(const char* delimiter, const char* end, U base) {
  if (base < 2 || base > Max_Base) return {nullptr, 0, false};
  U value = 0;
  const auto take = [&value, base](unsigned digit) {
    return digit < base && Accumulate<U>(value, base, digit);
  };
  if (!take(Extended_Digits::Value(delimiter[1]))) return {nullptr, 0, false};
  const Walked walked =
      Walk_Numeral<Extended_Digits>(delimiter + 2, end, take, static_cast<unsigned>(base));
  if (walked.end != Walk_End::Other || walked.at == end || *walked.at != *delimiter)
    return {nullptr, 0, walked.end == Walk_End::Other && walked.at == end};
  return {walked.at + 1, value, false};
}
template Based_Part_End<uint32_t> Common_Based_Part(const char*, const char*, uint32_t);
template Based_Part_End<uint64_t> Common_Based_Part(const char*, const char*, uint64_t);

template <class T>
[[gnu::noinline]] Whole_Value<T> Value_After_Literal(String_Ref source, int64_t cursor, T value) {
  return Ready_Whole_Value(Whole_After_Literal<T>(source, cursor, value));
}

template <class T>
[[gnu::noinline]] Whole_Value<T> Value_Handed_On(
    String_Ref source, int64_t cursor, const Handed_On<std::make_unsigned_t<T>>& handed_on) {
  return Ready_Whole_Value(Whole_Handed_On<T>(source, cursor, handed_on));
}

template <class T>
[[gnu::noinline]] Parsed<T> Try_After_Literal(String_Ref source, int64_t cursor, T value) noexcept {
  return Parsed_Of(Whole_After_Literal<T>(source, cursor, value));
}

template <class T>
[[gnu::noinline]] Parsed<T> Try_Handed_On(
    String_Ref source, int64_t cursor,
    const Handed_On<std::make_unsigned_t<T>>& handed_on) noexcept {
  return Parsed_Of(Whole_Handed_On<T>(source, cursor, handed_on));
}

#define ZORVEL_WHOLE_INSTANCES(T)                                                     \
  template Whole_Value<T> Value_After_Literal(String_Ref, int64_t, T);                \
  template Whole_Value<T> Value_Handed_On(String_Ref, int64_t,                        \
                                          const Handed_On<std::make_unsigned_t<T>>&); \
  template Parsed<T> Try_After_Literal(String_Ref, int64_t, T) noexcept;              \
  template Parsed<T> Try_Handed_On(String_Ref, int64_t,                               \
                                   const Handed_On<std::make_unsigned_t<T>>&) noexcept;
ZORVEL_WHOLE_INSTANCES(int32_t)
ZORVEL_WHOLE_INSTANCES(int64_t)
ZORVEL_WHOLE_INSTANCES(uint32_t)
ZORVEL_WHOLE_INSTANCES(uint64_t)
#undef ZORVEL_WHOLE_INSTANCES

template <class Unsigned>
Unsigned Scan_Raw(String_Ref source, int64_t& cursor, int32_t limit) {
  return Raising<Unsigned>(source, cursor, limit, [](Scan& scan, Unsigned& value) {
    const int64_t first = scan.cursor;
    return Raw_Scan<Unsigned>(scan).Run(first + 1, static_cast<Unsigned>(scan.At(first) - '0'),
                                        value);
  });
}

uint32_t Scan_Raw_Unsigned(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Raw<uint32_t>(source, cursor, limit);
}

uint64_t Scan_Raw_Long_Long_Unsigned(String_Ref source, int64_t& cursor, int32_t limit) {
  return Scan_Raw<uint64_t>(source, cursor, limit);
}

Sign Scan_Sign(String_Ref source, int64_t& cursor, int32_t limit) {
  return Raising<Sign>(source, cursor, limit, [](Scan& scan, Sign& sign) {
    return Sign_Of(scan, true, Minus_Or_Plus, sign);
  });
}

int64_t Scan_Plus_Sign(String_Ref source, int64_t& cursor, int32_t limit) {
  return Raising<Sign>(source, cursor, limit,
                       [](Scan& scan, Sign& sign) { return Sign_Of(scan, false, Plus_Only, sign); })
      .start;
}

int32_t Scan_Exponent(String_Ref source, int64_t& cursor, int32_t limit, bool allow_minus) {
  return Raising<int32_t>(source, cursor, limit, [allow_minus](Scan& scan, int32_t& exponent) {
    return Exponent(scan, allow_minus, exponent);
  });
}

}  // namespace detail

std::string Parse_Failure::Message() const {
  if (unit == nullptr) return {};
  std::array<char, Max_Message_Length> message;
  const int32_t length = detail::Build_Location_Message(message, unit, line,
                                                        Check_Words(Check_Code::CE_Explicit_Raise));
  return std::string(message.data(), static_cast<std::size_t>(length));
}

Span Normalize_String(String_Buffer source) {
  int64_t first = source.First();
  int64_t last = source.Last();
  while (first <= last && source[static_cast<int32_t>(first)] == ' ') ++first;
  while (last >= first && source[static_cast<int32_t>(last)] == ' ') --last;
  if (first > last) detail::Raise_Scan_Failure({detail::Util_Unit, 59});
  const Span span{static_cast<int32_t>(first), static_cast<int32_t>(last)};
  if (source[span.first] != '\'') {
    for (int64_t position = span.first; position <= span.last; ++position) {
      char& c = source[static_cast<int32_t>(position)];
      c = detail::To_Upper(c);
    }
  }
  return span;
}

}  // namespace zorvel
