// The literal scanners: values, the cursor they leave and the exact failure of each malformed
// or unrepresentable literal.
#include "zorvel/intio/internal/integer_scanners.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/raise_test.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {
namespace {

// What a scan gave: the value in decimal, or the message of the Constraint_Error it raised
// (any other exception in full); and where the cursor was left, counted from 1 at the first
// character of the text.
struct Outcome {
  std::string result;
  // Counted from 1 whatever index the source starts at: Scan subtracts its first index back out,
  // so a text indexed from 10 whose scan stops at 13 records 4. The cursor is kept even when the
  // scan raises.
  int64_t cursor;
};

// The cursor is read and advanced in place, and the third argument is the last index the scan may
// read, so a scan never looks past it even when the string goes on.
template <class Result>
using Scanner = Result (*)(String_Ref, int64_t&, int32_t);

// testing::Outcome_Of, but a Constraint_Error by its message alone: the tables are mostly those.
template <class Code>
std::string Short_Outcome_Of(Code code) {
  // Outcome_Of renders either the returned value or the raised exception as text.
  const std::string outcome = testing::Outcome_Of(code);
  // Raising a Constraint_Error with an empty message gives exactly the prefix that every
  // Constraint_Error outcome starts with. Removing that prefix leaves only the message, such as
  // "s-valuti:326 explicit raise"; any other exception keeps its full text.
  const std::string constraint_error = testing::Raise_Of(Constraint_Error, "");
  return outcome.starts_with(constraint_error) ? outcome.substr(constraint_error.size()) : outcome;
}

template <class Result>
Outcome Scan(Scanner<Result> scanner, std::string_view text, int32_t first = 1) {
  // The source is indexed from first, so the cursor starts there and the limit is the source's own
  // last index.
  const String_Ref source = Indexed(text, first);
  int64_t cursor = first;
  // The lambda captures the cursor by reference, so the position a raising scan reached is still
  // recorded after the exception is turned into text.
  std::string result = Short_Outcome_Of([&] { return scanner(source, cursor, source.Last()); });
  return {std::move(result), cursor - first + 1};
}

template <class Result>
std::string Value(Result (*conversion)(String_Ref), std::string_view text) {
  // The conversion gets the whole text, so there is no cursor to report; the tables for
  // whole-string parses compare only this string.
  return Short_Outcome_Of([&] { return conversion(Indexed(text)); });
}

// One table row: the text scanned from index 1, the expected value or message in Short_Outcome_Of
// form, and the expected 1-based cursor.
struct Scan_Case {
  std::string_view text;
  std::string_view result;
  int64_t cursor;
};

template <class Result>
void Expect_Scans(Scanner<Result> scanner, std::initializer_list<Scan_Case> cases) {
  // Rows are independent: a failing row reports its text and the loop goes on to the next row.
  for (const Scan_Case& c : cases) {
    const Outcome outcome = Scan(scanner, c.text);
    EXPECT_EQ(outcome.result, c.result) << "text \"" << c.text << "\"";
    EXPECT_EQ(outcome.cursor, c.cursor) << "text \"" << c.text << "\"";
  }
}

TEST(Scan_Integer, Decimal_Signs_And_Underscores) {
  Expect_Scans<int32_t>(Scan_Integer, {
                                          {"42", "42", 3},
                                          {"   42", "42", 6},
                                          {"+42", "42", 4},
                                          {"-0", "0", 3},
                                          {"-17,", "-17", 4},
                                          {"1_000", "1000", 6},
                                          {"007", "7", 4},
                                          {"1__0", "s-valuti:326 explicit raise", 3},
                                          {"1_", "s-valuti:311 explicit raise", 3},
                                          {"1_x", "s-valuti:326 explicit raise", 3},
                                          {"1_#2#", "s-valuti:326 explicit raise", 3},
                                      });
}

TEST(Scan_Integer, Based_Literals) {
  // Either delimiter works if the closing one matches, and letters of both cases are digits. A
  // based part left open to the end of the text raises with the cursor at the end, 6 for "16#FF".
  Expect_Scans<int32_t>(Scan_Integer, {
                                          {"16#FF#", "255", 7},
                                          {"16:ff:", "255", 7},
                                          {"16#aB#", "171", 7},
                                          {"2#1010#", "10", 8},
                                          {"16#F_F#", "255", 8},
                                          {"16#FF# ", "255", 7},
                                          {"16#FF", "s-valuns:210 explicit raise", 6},
                                          {"16#F_", "s-valuti:311 explicit raise", 6},
                                          {"16#F__F#", "s-valuti:326 explicit raise", 6},
                                          {"16#F_#", "s-valuti:326 explicit raise", 6},
                                          {"10#1_G#", "s-valuti:326 explicit raise", 6},
                                      });
}

// A character that can be no extended digit abandons the based part: the numeral is the value
// and the cursor stays on the delimiter.
TEST(Scan_Integer, Abandoned_Based_Part) {
  // In "16#E1", "E" is a valid base-16 digit, so the based part is not abandoned. It runs unclosed
  // to the end of the text and raises like "16#FF".
  Expect_Scans<int32_t>(Scan_Integer, {
                                          {"16#FF:", "16", 3},
                                          {"16# ", "16", 3},
                                          {"16#_F#", "16", 3},
                                          {"16#FG#", "16", 3},
                                          {"12#", "12", 3},
                                          {"16#E1", "s-valuns:210 explicit raise", 6},
                                      });
}

// A bad base or digit is flagged and reported after the literal, also when the based part is
// then abandoned.
TEST(Scan_Integer, Bad_Base_And_Digits) {
  // The cursor still passes the whole literal, exponent included ("8#19#E2" stops at 8).
  // "16#1_0000_0000 " is 2**32, which is too big for 32 bits. That overflow is flagged even though
  // the part is abandoned with the cursor at 3. Compare the 64-bit table, where the same text
  // gives 16.
  Expect_Scans<int32_t>(Scan_Integer, {
                                          {"17#1#", "s-valuns:259 explicit raise", 6},
                                          {"1#1#", "s-valuns:259 explicit raise", 5},
                                          {"0#1#", "s-valuns:259 explicit raise", 5},
                                          {"8#19#", "s-valuns:259 explicit raise", 6},
                                          {"8#19#E2", "s-valuns:259 explicit raise", 8},
                                          {"17# ", "s-valuns:259 explicit raise", 3},
                                          {"99999999999#1#", "s-valuns:259 explicit raise", 15},
                                          {"16#1_0000_0000 ", "s-valuns:259 explicit raise", 3},
                                      });
}

TEST(Scan_Integer, Exponents) {
  // "1E-3" and a bare or unfinished "E" leave the cursor on the "E" at 2, and the value is the
  // mantissa alone. Zero times any power is 0 ("0E999999999999"). "16#1#E8" is 16**8 = 2**32, one
  // past the 32-bit range.
  Expect_Scans<int32_t>(Scan_Integer, {
                                          {"1E3", "1000", 4},
                                          {"1e+3", "1000", 5},
                                          {"1E1_0", "s-valuns:259 explicit raise", 6},
                                          {"16#F#E1", "240", 8},
                                          {"2#1#e3", "8", 7},
                                          {"2E0", "2", 4},
                                          {"1E-3", "1", 2},
                                          {"1E", "1", 2},
                                          {"1E+", "1", 2},
                                          {"1Ex", "1", 2},
                                          {"1E+x", "1", 2},
                                          {"1E1__0", "s-valuti:326 explicit raise", 5},
                                          {"1E1_", "s-valuti:311 explicit raise", 5},
                                          {"0E999999999999", "0", 15},
                                          {"1E999999999999", "s-valuns:259 explicit raise", 15},
                                          {"16#1#E8", "s-valuns:259 explicit raise", 8},
                                      });
}

TEST(Scan_Integer, Range_Limits) {
  // A magnitude that fits 32 unsigned bits but not int32 fails at s-valint:74 (2147483648,
  // 4294967295, 16#FFFFFFFF#). One beyond 32 unsigned bits fails first at s-valuns:259
  // (4294967296, 2#1#E32). "-2#1#E31" still reaches the minimum, -2147483648.
  Expect_Scans<int32_t>(Scan_Integer, {
                                          {"2147483647", "2147483647", 11},
                                          {"-2147483648", "-2147483648", 12},
                                          {"-2#1#E31", "-2147483648", 9},
                                          {"2147483648", "s-valint:74 explicit raise", 11},
                                          {"-2147483649", "s-valint:74 explicit raise", 12},
                                          {"4294967295", "s-valint:74 explicit raise", 11},
                                          {"16#FFFFFFFF#", "s-valint:74 explicit raise", 13},
                                          {"2#1#E31", "s-valint:74 explicit raise", 8},
                                          {"4294967296", "s-valuns:259 explicit raise", 11},
                                          {"99999999999", "s-valuns:259 explicit raise", 12},
                                          {"16#100000000#", "s-valuns:259 explicit raise", 14},
                                          {"2#1#E32", "s-valuns:259 explicit raise", 8},
                                      });
}

TEST(Scan_Integer, Nothing_To_Scan) {
  // An empty or blank text, a lone sign and a text with no literal each fail at their own line.
  // For a text with no literal, the cursor rests where the literal should have started: " #3"
  // stops at 2, after the space. A tab is not skipped as a space.
  Expect_Scans<int32_t>(Scan_Integer, {
                                          {"", "s-valuti:224 explicit raise", 1},
                                          {"   ", "s-valuti:234 explicit raise", 4},
                                          {"-", "s-valuti:248 explicit raise", 1},
                                          {"  -", "s-valuti:248 explicit raise", 3},
                                          {"+", "s-valuti:259 explicit raise", 1},
                                          {"+-3", "s-valint:63 explicit raise", 1},
                                          {"- 3", "s-valint:63 explicit raise", 1},
                                          {"abc", "s-valint:63 explicit raise", 1},
                                          {" #3", "s-valint:63 explicit raise", 2},
                                          {"\t5", "s-valint:63 explicit raise", 1},
                                      });
}

TEST(Scan_Unsigned, Plus_Sign_Only) {
  // A minus is refused outright with the cursor left on it. The empty, blank and lone-sign
  // failures come from lines other than those of the signed scanner.
  Expect_Scans<uint32_t>(Scan_Unsigned, {
                                            {"4294967295", "4294967295", 11},
                                            {" +7", "7", 4},
                                            {"4294967296", "s-valuns:259 explicit raise", 11},
                                            {"-1", "s-valuns:282 explicit raise", 1},
                                            {"+", "s-valuti:199 explicit raise", 1},
                                            {"", "s-valuti:176 explicit raise", 1},
                                            {"  ", "s-valuti:186 explicit raise", 3},
                                        });
}

TEST(Scan_Long_Long_Integer, Range_Limits) {
  // Here the 64-bit boundaries split the same way as for 32 bits: above int64 but within uint64
  // fails at s-vallli:76, beyond uint64 at s-valllu:262. "16#1_0000_0000 " now fits, so the
  // abandoned part simply yields 16 at 3.
  Expect_Scans<int64_t>(Scan_Long_Long_Integer,
                        {
                            {"-9223372036854775808", "-9223372036854775808", 21},
                            {"9223372036854775807", "9223372036854775807", 20},
                            {"4294967296", "4294967296", 11},
                            {"9223372036854775808", "s-vallli:76 explicit raise", 20},
                            {"18446744073709551615", "s-vallli:76 explicit raise", 21},
                            {"18446744073709551616", "s-valllu:262 explicit raise", 21},
                            {"16#FF", "s-valllu:212 explicit raise", 6},
                            {"17#1#", "s-valllu:262 explicit raise", 6},
                            {"16#1_0000_0000 ", "16", 3},
                            {"abc", "s-vallli:63 explicit raise", 1},
                        });
}

TEST(Scan_Long_Long_Unsigned, Range_Limits) {
  // 2#1#E63 is 2**63, above int64 but inside the unsigned range; E64 is one past it.
  Expect_Scans<uint64_t>(Scan_Long_Long_Unsigned,
                         {
                             {"18446744073709551615", "18446744073709551615", 21},
                             {"16#FFFF_FFFF_FFFF_FFFF#", "18446744073709551615", 24},
                             {"2#1#E63", "9223372036854775808", 8},
                             {"2#1#E64", "s-valllu:262 explicit raise", 8},
                             {"18446744073709551616", "s-valllu:262 explicit raise", 21},
                             {"-1", "s-valllu:285 explicit raise", 1},
                         });
}

TEST(Scan_Raw_Unsigned, Starts_On_A_Digit) {
  // Every case here begins directly on a digit, with no space or sign.
  Expect_Scans<uint32_t>(detail::Scan_Raw_Unsigned, {{"42 ", "42", 3}, {"8#17#", "15", 6}});
  Expect_Scans<uint64_t>(detail::Scan_Raw_Long_Long_Unsigned, {{"42 ", "42", 3}});
}

// The scanners read only cursor .. Limit, whatever the string's own bounds are.
TEST(Scan_Integer, Reads_Only_From_Cursor_To_Limit) {
  // Index -3 is "-" and index 0 is the "4", so a limit of 1 reads only "42" and leaves the cursor
  // at 2.
  const String_Ref source = Indexed("-9942_17", -3);  // indexed -3 .. 4
  int64_t cursor = 0;
  EXPECT_EQ(Scan_Integer(source, cursor, 1), 42);
  EXPECT_EQ(cursor, 2);
  cursor = 0;
  EXPECT_EQ(Short_Outcome_Of([&] { return Scan_Integer(source, cursor, 2); }),
            "s-valuti:311 explicit raise");
  EXPECT_EQ(cursor, 3);
}

// A literal that ends at the greatest index leaves the cursor one past it.
TEST(Scan_Integer, Indexes_At_The_Limits_Of_Their_Type) {
  constexpr int32_t max = std::numeric_limits<int32_t>::max();
  // " 42" occupies max - 2 .. max, so the digits end on the greatest int32 index.
  const String_Ref high = Indexed(" 42", max - 2);
  int64_t cursor = high.First();
  EXPECT_EQ(Scan_Integer(high, cursor, max), 42);
  // The cursor ends at max + 1, which only the 64-bit cursor can hold.
  EXPECT_EQ(cursor, int64_t{max} + 1);
  EXPECT_EQ(Value_Long_Long_Integer(high), 42);
  char text[] = " a";
  // The leading space is trimmed and the letter upper-cased in place, leaving a span of the single
  // index max.
  const Span span = Normalize_String(String_Buffer(text, max - 1, max));
  EXPECT_EQ(span.first, max);
  EXPECT_EQ(span.last, max);
  EXPECT_STREQ(text, " A");
}

TEST(Scan_Sign, Sign_And_Start) {
  const String_Ref source = Indexed("  -5");
  int64_t cursor = 1;
  // Spaces are skipped; start is the index of the sign, 3, and the cursor moves past the minus to
  // 4.
  const detail::Sign sign = detail::Scan_Sign(source, cursor, 4);
  EXPECT_TRUE(sign.minus);
  EXPECT_EQ(sign.start, 3);
  EXPECT_EQ(cursor, 4);

  cursor = 1;
  // The result is the same start, 3, but the cursor stops on the minus so the caller can report
  // it.
  EXPECT_EQ(detail::Scan_Plus_Sign(source, cursor, 4), 3);
  EXPECT_EQ(cursor, 3) << "a minus stays for the caller";
}

TEST(Scan_Exponent, Only_A_Well_Formed_Exponent_Moves) {
  struct Case {
    std::string_view text;
    bool allow_minus;
    int32_t exponent;
    int64_t cursor;
  };
  // A refused exponent leaves the cursor on the "E" and gives 0: a minus when it is not allowed,
  // or no digit after "E", "E-" or another letter. An accepted one moves the cursor past every
  // digit and underscore, however many there are.
  for (const Case& c : std::initializer_list<Case>{
           {"E-12", true, -12, 5},
           {"E-12", false, 0, 1},
           {"E-", true, 0, 1},
           {"e+1_2", false, 12, 6},
           {"E2147483639999", false, 2147483639, 15},
           {"E99999999999", false, 999999999, 13},
           {"E", false, 0, 1},
           {"X1", false, 0, 1},
       }) {
    const String_Ref source = Indexed(c.text);
    int64_t cursor = 1;
    EXPECT_EQ(detail::Scan_Exponent(source, cursor, source.Last(), c.allow_minus), c.exponent)
        << c.text;
    EXPECT_EQ(cursor, c.cursor) << c.text;
  }
}

TEST(Value_Integer, Whole_String_Is_One_Literal) {
  struct Case {
    std::string_view text;
    std::string_view result;
  };
  // Trailing spaces are allowed, but a tab, an abandoned based part or an untaken negative
  // exponent ("1E-3") leaves text after the literal. Each of these fails at s-valuti:277.
  for (const Case& c : std::initializer_list<Case>{
           {" 42 ", "42"},
           {"-16#7FFF_FFFF#", "-2147483647"},
           {"42x", "s-valuti:277 explicit raise"},
           {"42\t", "s-valuti:277 explicit raise"},
           {"16#FF: ", "s-valuti:277 explicit raise"},
           {"1E-3", "s-valuti:277 explicit raise"},
           {"", "s-valuti:224 explicit raise"},
           {"  ", "s-valuti:234 explicit raise"},
       }) {
    EXPECT_EQ(Value(Value_Integer, c.text), c.result) << c.text;
    // The same text is given straight to Value_Integer instead of through Indexed, and must give
    // the same outcome.
    EXPECT_EQ(Short_Outcome_Of([&] { return Value_Integer(c.text); }), c.result) << c.text;
  }
  EXPECT_EQ(Value(Value_Unsigned, " 4294967295 "), "4294967295");
  EXPECT_EQ(Value(Value_Long_Long_Unsigned, "2#1#E64"), "s-valllu:262 explicit raise");
  EXPECT_EQ(Value(Value_Long_Long_Integer, "-2#1#E63 "), "-9223372036854775808");
}

// The failure and where the scan stopped, in the source's own indexing; the values and messages
// of every literal are held to those of Value_Integer by the property test.
TEST(Try_Value_Integer, Gives_Value_Position_And_Failure_Without_A_Raise) {
  struct Case {
    std::string_view text;
    int32_t first;
    std::string_view message;  // empty: no failure
    int64_t value;
    int64_t position;
  };
  // A text indexed from 10 ends its literal at 16, one past its last index. On success, position
  // rests before any trailing space: " 42 " gives 4. Every failure here leaves the value at 0.
  const Case cases[] = {
      {" 42 ", 1, "", 42, 4},
      {"16#FF#", 10, "", 255, 16},
      {"42x", 1, "s-valuti:277 explicit raise", 0, 3},
      {"", 1, "s-valuti:224 explicit raise", 0, 1},
      {"abc", 5, "s-valint:63 explicit raise", 0, 5},
      {"16#FF", 1, "s-valuns:210 explicit raise", 0, 6},
      {"2147483648 ", 1, "s-valint:74 explicit raise", 0, 11},
      {"1__0", 1, "s-valuti:326 explicit raise", 0, 3},
  };
  for (const Case& c : cases) {
    const Parsed<int32_t> parsed = Try_Value_Integer(Indexed(c.text, c.first));
    EXPECT_EQ(static_cast<bool>(parsed), c.message.empty()) << c.text;
    EXPECT_EQ(static_cast<bool>(parsed.failure), !c.message.empty()) << c.text;
    EXPECT_EQ(parsed.failure.Message(), c.message) << c.text;
    EXPECT_EQ(parsed.value, c.value) << c.text;
    EXPECT_EQ(parsed.position, c.position) << c.text;
  }
  // Checked at compile time: the call cannot propagate an exception.
  static_assert(noexcept(Try_Value_Integer("1")));
  EXPECT_EQ(Try_Value_Long_Long_Integer("-9_223_372_036_854_775_808").value, INT64_MIN);
  EXPECT_EQ(Try_Value_Unsigned("-1").failure.Message(), "s-valuns:282 explicit raise");
  EXPECT_EQ(Try_Value_Long_Long_Unsigned("16#FFFF_FFFF_FFFF_FFFF#").value, UINT64_MAX);
}

TEST(Normalize_String, Trims_And_Upper_Cases) {
  // Letters are upper-cased in place, including bytes above 0x7F: 0xE0 becomes 0xC0 and 0xFE
  // becomes 0xDE, while 0xF7 and 0xFF stay as they are. The span covers the text with its outer
  // spaces removed, 3 .. 10 in this 1-based buffer.
  std::string text = "  ab\xe0\xf7\xfe\xff z  ";
  const Span span =
      Normalize_String(String_Buffer(text.data(), 1, static_cast<int32_t>(text.size())));
  EXPECT_EQ(span.first, 3);
  EXPECT_EQ(span.last, 10);
  EXPECT_EQ(text, "  AB\xc0\xf7\xde\xff Z  ");

  std::string quoted = " 'a' ";
  // A buffer indexed from 0 reports the opening quote at index 1, and the letter between the
  // quotes is left in lower case.
  EXPECT_EQ(Normalize_String(String_Buffer(quoted.data(), 0, 4)).first, 1);
  EXPECT_EQ(quoted, " 'a' ");

  // An empty or all-space buffer has nothing left after trimming and raises rather than returning
  // a span.
  for (std::string blank : {"", "   "}) {
    const String_Buffer buffer(blank.data(), 1, static_cast<int32_t>(blank.size()));
    EXPECT_EQ(Short_Outcome_Of([&] { return Normalize_String(buffer).first; }),
              "s-valuti:59 explicit raise");
  }
}

}  // namespace
}  // namespace zorvel
