// Generated literals, decimal and based in every base, with underscores, leading zeros and
// exponents, most of them near the edges of the four result types: each scan agrees with the
// value that the test computes itself in 128-bit arithmetic, and every malformed variant raises;
// the common path and the full scan agree on all of them; and the parses that raise nothing agree
// with the raising ones on every text, valid or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>

#include "tests/support/raise_test.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/internal/integer_scanners.h"

namespace zorvel {
namespace {

__extension__ typedef unsigned __int128 Wide;
__extension__ typedef __int128 Signed_Wide;

// Beyond every result type; products saturate here.
constexpr Wide Saturated = Wide{1} << 100;

Wide Times(Wide a, Wide b) {
  if (a != 0 && b > Saturated / a) return Saturated;
  return a * b;
}

Wide Power(Wide base, uint64_t exponent) {
  Wide result = 1;
  for (uint64_t i = 0; i < exponent && result < Saturated; ++i) result = Times(result, base);
  return result;
}

// A literal as the pieces in which it is written, so that a piece can be spoiled.
struct Literal_Parts {
  std::string leading;   // spaces
  std::string sign;      // "", "+" or "-"
  std::string numeral;   // the value, or the base of a based literal
  std::string opening;   // "", "#" or ":"
  std::string digits;    // the extended digits of a based literal
  std::string closing;   // the same as Opening
  std::string exponent;  // "", or "E" or "e", an optional "+" and a numeral

  std::string Text() const {
    return leading + sign + numeral + opening + digits + closing + exponent;
  }
};

struct Literal {
  Literal_Parts parts;
  bool minus = false;
  Wide magnitude = 0;  // the value without its sign, computed from the pieces
};

class Literal_Generator {
 public:
  Literal Next() {
    Literal literal;
    const unsigned base = Chance(2) ? 10 : static_cast<unsigned>(Pick(2, 16));
    uint64_t exponent = Chance(3) ? Pick(0, 3) : 0;
    Wide mantissa = Target() / Power(base, exponent);
    if (Chance(20)) {  // exponents far beyond every range
      exponent = Pick(30, 99999999999999);
      mantissa = Pick(0, 2);
    }
    literal.magnitude = Times(mantissa, Power(base, exponent));

    Literal_Parts& parts = literal.parts;
    parts.leading = std::string(Pick(0, 2), ' ');
    parts.sign = std::string{"  +-"[Pick(0, 3)]};
    if (parts.sign == " ") parts.sign.clear();
    literal.minus = parts.sign == "-";
    if (base == 10) {
      parts.numeral = Numeral(mantissa, 10);
    } else {
      parts.numeral = Numeral(base, 10);
      parts.opening = parts.closing = Chance(2) ? "#" : ":";
      parts.digits = Numeral(mantissa, base);
    }
    if (exponent != 0 || Chance(10)) {
      parts.exponent =
          std::string(Chance(2) ? "E" : "e") + (Chance(3) ? "+" : "") + Numeral(exponent, 10);
    }
    return literal;
  }

  // A variant that no scan may accept as a whole literal.
  Literal_Parts Malformed(Literal_Parts parts) {
    for (;;) {
      switch (Pick(0, 9)) {
        case 0:  // two underscores in a row
          parts.numeral.insert(Pick(1, parts.numeral.size()), "__");
          return parts;
        case 1:  // an underscore that ends a numeral
          (parts.exponent.empty() ? (parts.digits.empty() ? parts.numeral : parts.digits)
                                  : parts.exponent) += "_";
          return parts;
        case 2:  // no digit where one must be
          parts.numeral = Chance(2) ? "" : "_" + parts.numeral;
          return parts;
        case 3:  // the based part not closed, or closed by the other delimiter
          if (parts.opening.empty()) break;
          parts.closing = Chance(2) ? "" : (parts.opening == "#" ? ":" : "#");
          return parts;
        case 4:  // a base outside 2 .. 16
          if (parts.opening.empty()) break;
          parts.numeral = Numeral(Chance(2) ? Pick(0, 1) : Pick(17, 99999999999), 10);
          return parts;
        case 5:  // a digit not below the base
          if (parts.opening.empty()) break;
          Spoil_Digit(parts);
          return parts;
        case 6:  // a negative exponent
          parts.exponent = "E-" + Numeral(Pick(0, 9), 10);
          return parts;
        case 7:  // an "E" with no exponent after it
          parts.exponent = Chance(2) ? "E" : "e+";
          return parts;
        case 8:  // two signs
          parts.sign = Chance(2) ? "+-" : "-+";
          return parts;
        default:  // a tab inside the numeral
          parts.numeral.insert(Pick(1, parts.numeral.size()), "\t");
          return parts;
      }
    }
  }

 private:
  bool Chance(uint64_t one_in) { return Pick(1, one_in) == 1; }

  uint64_t Pick(uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(random_);
  }

  // Mostly the edges of the four types, give or take a few; else any size.
  Wide Target() {
    if (Chance(3)) return Wide{random_()} >> Pick(0, 64);
    constexpr unsigned edges[] = {31, 32, 63, 64};
    const Wide edge = Wide{1} << edges[Pick(0, 3)];
    return edge - 3 + Pick(0, 6);
  }

  // The numeral of value in base, with leading zeros, underscores and letters of either case.
  std::string Numeral(Wide value, unsigned base) {
    std::string digits;
    do {
      const auto digit = static_cast<unsigned>(value % base);
      digits.insert(digits.begin(), Digit_Char(digit));
      value /= base;
    } while (value != 0);
    digits.insert(0, std::string(Chance(4) ? Pick(1, 3) : 0, '0'));
    std::string numeral(1, digits[0]);
    for (std::size_t i = 1; i < digits.size(); ++i) {
      if (Chance(5)) numeral += '_';
      numeral += digits[i];
    }
    return numeral;
  }

  char Digit_Char(unsigned digit) {
    if (digit < 10) return static_cast<char>('0' + digit);
    return static_cast<char>((Chance(2) ? 'A' : 'a') + digit - 10);
  }

  void Spoil_Digit(Literal_Parts& parts) {
    const unsigned base = static_cast<unsigned>(std::stoul(Without_Underscores(parts.numeral)));
    const char spoiled = base == 16 ? 'G' : Digit_Char(static_cast<unsigned>(Pick(base, 15)));
    std::size_t position;
    do {
      position = Pick(0, parts.digits.size() - 1);
    } while (parts.digits[position] == '_');
    parts.digits[position] = spoiled;
  }

  static std::string Without_Underscores(std::string text) {
    std::erase(text, '_');
    return text;
  }

  std::mt19937_64 random_{20260515};
};

// The value that a scan into Result must give, or nothing when it must raise.
template <class Result>
std::optional<Result> Expected(const Literal& literal) {
  constexpr Wide max = std::numeric_limits<Result>::max();
  if constexpr (std::is_unsigned_v<Result>) {
    if (literal.minus || literal.magnitude > max) return std::nullopt;
    return static_cast<Result>(literal.magnitude);
  } else {
    if (literal.magnitude > (literal.minus ? max + 1 : max)) return std::nullopt;
    const auto magnitude = static_cast<Signed_Wide>(literal.magnitude);
    return static_cast<Result>(literal.minus ? -magnitude : magnitude);
  }
}

// The scan's value and the cursor it left, or nothing when it raised Constraint_Error.
template <class Result>
std::optional<std::pair<Result, int64_t>> Scan(Result (*scanner)(String_Ref, int64_t&, int32_t),
                                               const std::string& text) {
  const String_Ref source = Indexed(text);
  int64_t cursor = 1;
  try {
    const Result value = scanner(source, cursor, source.Last());
    return std::pair{value, cursor};
  } catch (const Propagation& raised) {
    if (!Handles(raised, {Constraint_Error})) throw;
    return std::nullopt;
  }
}

template <class Result>
std::optional<Result> Value(Result (*conversion)(String_Ref), const std::string& text) {
  try {
    return conversion(Indexed(text));
  } catch (const Propagation& raised) {
    if (!Handles(raised, {Constraint_Error})) throw;
    return std::nullopt;
  }
}

// The scan stops just after the literal, before the character that follows it.
template <class Result>
void Expect_Scan(Result (*scanner)(String_Ref, int64_t&, int32_t), const Literal& literal,
                 const std::string& after) {
  const std::string text = literal.parts.Text();
  const auto scanned = Scan(scanner, text + after);
  const std::optional<Result> expected = Expected<Result>(literal);
  ASSERT_EQ(scanned.has_value(), expected.has_value()) << "\"" << text << "\"";
  if (!expected) return;
  EXPECT_EQ(scanned->first, *expected) << "\"" << text << "\"";
  EXPECT_EQ(scanned->second, static_cast<int64_t>(text.size()) + 1) << "\"" << text << "\"";
}

template <class Result>
void Expect_Value(Result (*conversion)(String_Ref), const Literal& literal) {
  const std::string text = literal.parts.Text() + "  ";
  EXPECT_EQ(Value(conversion, text), Expected<Result>(literal)) << "\"" << text << "\"";
}

template <class Result>
using Attempt = Parsed<Result> (*)(String_Ref) noexcept;

// Try_Value_ gives what Value_ gives: the same value, or the failure whose message it raised.
template <class Result>
void Expect_Try_Agrees(Result (*conversion)(String_Ref), Attempt<Result> attempt,
                       const std::string& text) {
  const Parsed<Result> parsed = attempt(Indexed(text));
  Result value = 0;
  const Exception_Occurrence raised =
      testing::Raised_By([&] { value = conversion(Indexed(text)); });
  EXPECT_EQ(parsed.failure.Message(), raised.Message()) << "\"" << text << "\"";
  EXPECT_EQ(static_cast<bool>(parsed), raised.Id == Null_Id) << "\"" << text << "\"";
  EXPECT_EQ(parsed.value, value) << "\"" << text << "\"";
}

void Expect_Every_Try_Agrees(const std::string& text) {
  Expect_Try_Agrees<int32_t>(Value_Integer, Try_Value_Integer, text);
  Expect_Try_Agrees<int64_t>(Value_Long_Long_Integer, Try_Value_Long_Long_Integer, text);
  Expect_Try_Agrees<uint32_t>(Value_Unsigned, Try_Value_Unsigned, text);
  Expect_Try_Agrees<uint64_t>(Value_Long_Long_Unsigned, Try_Value_Long_Long_Unsigned, text);
}

constexpr int Rounds = 20000;
// The parses that raise nothing are held to the raising ones on every fourth round: each check
// raises again, which costs most under the sanitizers.
constexpr int Try_Every = 4;

TEST(Scanners_Property, Generated_Literals_Agree_With_Wide_Arithmetic) {
  Literal_Generator generator;
  const std::string followers[] = {"", " ", ",", "x", ")"};
  for (int round = 0; round < Rounds; ++round) {
    const Literal literal = generator.Next();
    const std::string& after = followers[round % std::size(followers)];
    Expect_Scan(Scan_Integer, literal, after);
    Expect_Scan(Scan_Long_Long_Integer, literal, after);
    Expect_Scan(Scan_Unsigned, literal, after);
    Expect_Scan(Scan_Long_Long_Unsigned, literal, after);
    Expect_Value(Value_Integer, literal);
    Expect_Value(Value_Long_Long_Integer, literal);
    Expect_Value(Value_Unsigned, literal);
    Expect_Value(Value_Long_Long_Unsigned, literal);
    if (round % Try_Every == 0) Expect_Every_Try_Agrees(literal.parts.Text() + after);
    if (HasFailure()) return;
  }
}

TEST(Scanners_Property, Malformed_Literals_Raise) {
  Literal_Generator generator;
  for (int round = 0; round < Rounds; ++round) {
    const std::string text = generator.Malformed(generator.Next().parts).Text();
    EXPECT_EQ(Value(Value_Integer, text), std::nullopt) << "\"" << text << "\"";
    EXPECT_EQ(Value(Value_Long_Long_Integer, text), std::nullopt) << "\"" << text << "\"";
    EXPECT_EQ(Value(Value_Unsigned, text), std::nullopt) << "\"" << text << "\"";
    EXPECT_EQ(Value(Value_Long_Long_Unsigned, text), std::nullopt) << "\"" << text << "\"";
    if (round % Try_Every == 0) Expect_Every_Try_Agrees(text);
    if (HasFailure()) return;
  }
}

// What a scan came to, in one line: its value or its failure, and where its cursor rests.
template <class T>
std::string Outcome(const detail::Scanned<T>& scanned) {
  const std::string result = scanned.Failed() ? std::string(scanned.failure.unit) + ":" +
                                                    std::to_string(scanned.failure.line)
                                              : std::to_string(scanned.value);
  return result + " at " + std::to_string(scanned.cursor);
}

// A whole literal as a full scan from scratch reads it: the scan, then nothing but spaces up to
// the end of the text, else the failure at the first other character with the cursor after the
// literal.
template <class T>
detail::Scanned<T> Whole_From_Scratch(const std::string& text) {
  detail::Scanned<T> full = detail::Full_Scan<T>(Indexed(text), 1, Indexed(text).Last());
  if (!full.Failed() &&
      text.find_first_not_of(' ', static_cast<std::size_t>(full.cursor - 1)) != std::string::npos)
    full.failure = {"s-valuti", 277};
  return full;
}

// Wherever the common path takes a literal, a full scan from scratch gives the same value and
// cursor; wherever it hands one on, going on from what it learned gives what a full scan from
// scratch gives, failures alike. The whole-literal parse, which takes its own ways out after the
// decimal path, gives what the full scan from scratch and the spaces after it give.
template <class T>
void Expect_Paths_Agree(const std::string& text) {
  const String_Ref source = Indexed(text);
  const detail::Scanned<T> full = detail::Full_Scan<T>(source, 1, source.Last());
  const Parsed<T> parsed = detail::Try_Value_Of<T>(source);
  EXPECT_EQ(Outcome<T>({parsed.value, parsed.position, {parsed.failure.unit, parsed.failure.line}}),
            Outcome(Whole_From_Scratch<T>(text)))
      << "\"" << text << "\"";
  T value;
  int64_t cursor = 1;
  detail::Handed_On<std::make_unsigned_t<T>> handed_on;
  if (detail::Common_Literal(source, cursor, source.Last(), value, handed_on)) {
    EXPECT_EQ(Outcome(full), Outcome<T>({value, cursor, {}})) << "\"" << text << "\"";
  } else {
    EXPECT_EQ(Outcome(detail::Full_Scan<T>(source, cursor, source.Last(), handed_on)),
              Outcome(full))
        << "\"" << text << "\"";
  }
}

void Expect_Paths_Agree_In_Every_Type(const std::string& text) {
  Expect_Paths_Agree<int32_t>(text);
  Expect_Paths_Agree<int64_t>(text);
  Expect_Paths_Agree<uint32_t>(text);
  Expect_Paths_Agree<uint64_t>(text);
}

TEST(Scanners_Property, Common_Path_Agrees_With_The_Full_Scan) {
  for (const char* text : {"",
                           " 1",
                           "-",
                           "+_1",
                           "x",
                           "--1",
                           "-x",
                           "1__2",
                           "1_",
                           "12#",
                           "2#1_#",
                           "16#FF#e",
                           "1e+",
                           "99999999999999999999_9",
                           "-2147483648",
                           "18446744073709551616",
                           "12x",
                           "12 x",
                           "1_ ",
                           "12  ",
                           "1__",
                           "-1_2__3",
                           "99999999999_",
                           "16#FF",
                           "16#F_",
                           "8#1_9#",
                           "17#1#",
                           "4294967295",
                           "42949672950",
                           "18446744073709551615",
                           "99999999999_1",
                           "99999999999#FF#",
                           "99999999999#FF",
                           "99999999999E1",
                           "17#1_#",
                           "17#1__#",
                           "17#1",
                           "17#x#",
                           "17#1:",
                           "17#",
                           "1#1#E2",
                           "0:1:e",
                           "17#1# x",
                           "16#FFFFFFFF#",
                           "16#100000000#",
                           "16#FFFFFFFFFFFFFFFF#",
                           "10#4294967296#",
                           "16#000000000000000000001#",
                           "16#FF:",
                           "16:FF#",
                           "2#12",
                           "2#12#",
                           "16#F_F",
                           "17#_1#",
                           "17#1_1#",
                           "17#1_",
                           "17#1##",
                           "17:1:",
                           "17#FFFFFFFFFFFFFFFFFFFF#",
                           "17#FFFFFFFFFFFFFFFFFFFF",
                           "17#1#E",
                           "17#1#E+",
                           "17#1#E1_",
                           "1000#G#"}) {
    Expect_Paths_Agree_In_Every_Type(text);
  }
  Literal_Generator generator;
  const std::string followers[] = {"", " ", "_", "#", "e", "x"};
  for (int round = 0; round < Rounds; ++round) {
    const Literal_Parts parts = generator.Next().parts;
    const std::string& after = followers[round % std::size(followers)];
    Expect_Paths_Agree_In_Every_Type(parts.Text() + after);
    Expect_Paths_Agree_In_Every_Type(generator.Malformed(parts).Text() + after);
    if (HasFailure()) return;
  }
}

// The common path takes a based part's digits unchecked while their count shows that they fit:
// every base, at that count and either side of it, with the greatest digit, with the value just
// past the type's range, and with leading zeros.
TEST(Scanners_Property, Based_Parts_Around_The_Count_Of_Digits_That_Fit) {
  for (int base = 2; base <= 16; ++base) {
    const std::string prefix = std::to_string(base) + "#";
    const char greatest = "0123456789ABCDEF"[base - 1];
    for (int count = 7; count <= 66; ++count) {
      const std::string all_greatest(static_cast<std::size_t>(count), greatest);
      const std::string one_after_zeros =
          std::string(static_cast<std::size_t>(count - 1), '0') + "1";
      const std::string power = "1" + std::string(static_cast<std::size_t>(count - 1), '0');
      for (const std::string& digits : {all_greatest, one_after_zeros, power}) {
        Expect_Paths_Agree_In_Every_Type(prefix + digits + "#");
        Expect_Paths_Agree_In_Every_Type("-" + prefix + digits + "#");
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zorvel
