// Integer input: the value or the exception of each Get, the column after it and what it leaves
// unread, on pipes, disk files, strings and the program's standard input.
#include "zorvel/intio/internal/integer_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/child_process.h"
#include "tests/support/text_file_fixture.h"
#include "zorvel/intio/integer_text_io.h"
#include "zorvel/textio/internal/text_input.h"

namespace zorvel::testing {
namespace {

using Integer_Input = Text_File_Test;

// The message the current-input Get gives for a literal that is malformed or out of range; the
// file form's message differs (see The_File_Form_Names_Its_Own_Place).
constexpr char Bad_Literal[] =
    "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:89 instantiated at a-inteio:18";
// Raised when loading took characters that the scan then leaves unused, as with "1E-5", which is
// loaded whole to col 5.
constexpr char Unused_Rest[] = "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tigeau:59";
// Raised by a width form whose field holds a non-blank after the literal, as with "x" in "1x2"
// with width 3.
constexpr char Not_Blank[] = "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tigeau:64";
// Raised when a field, or a string, holds only blanks.
constexpr char Blank_Field[] = "ADA.IO_EXCEPTIONS.END_ERROR : a-tigeau:452";
// Raised when only blanks and line terminators remain before the end of the file.
constexpr char Past_End[] = "ADA.IO_EXCEPTIONS.END_ERROR : a-textio:409";

// What is still unread in file's stream.
std::string Rest_Of(Text_File file) {
  // Reads file->stream directly with Getc until end of file, giving the bytes that Get did not
  // consume.
  std::string rest;
  for (int c = c_stdio::Getc(file->stream); c != c_stdio::End_Of_File;
       c = c_stdio::Getc(file->stream))
    rest += static_cast<char>(c);
  return rest;
}

struct Get_Case {
  std::string_view input;
  int32_t width;
  std::string_view result;
  Count col;  // after the Get
  std::string_view rest;
};

// Each input on a pipe made the current input, read as the program reads: Get without a file.
void Expect_Gets(std::initializer_list<Get_Case> cases) {
  for (const Get_Case& c : cases) {
    // Each case gets its own pipe, so earlier cases leave nothing behind.
    Text_File file = Pipe_Input(c.input);
    Set_Input(file);
    // Outcome_Of gives the value read as text, or the message raised.
    EXPECT_EQ(Outcome_Of([&] { return Integer_Text_IO::Get(c.width); }), c.result)
        << "\"" << c.input << "\" width " << c.width;
    // col is checked even after a raise: characters taken before the failure stay consumed.
    EXPECT_EQ(file->col, c.col) << "\"" << c.input << "\" width " << c.width;
    EXPECT_EQ(Rest_Of(file), c.rest) << "\"" << c.input << "\" width " << c.width;
  }
}

// A literal ends at the first character that cannot continue it, so "3abc" leaves "abc" at col 2.
// A based literal with an exponent, "16#3#E1", reads 3 * 16 = 48. Leading blanks and tabs count in
// col, so " \t 7" ends at 5.
TEST_F(Integer_Input, Reads_One_Literal_And_Leaves_The_Rest) {
  Expect_Gets({
      {"3\n", 0, "3", 2, "\n"},         {"+3\n", 0, "3", 3, "\n"},
      {"003\n", 0, "3", 4, "\n"},       {"0_3\n", 0, "3", 4, "\n"},
      {"3e0\n", 0, "3", 4, "\n"},       {"3E0\n", 0, "3", 4, "\n"},
      {"16#3#\n", 0, "3", 6, "\n"},     {"16:3:\n", 0, "3", 6, "\n"},
      {"2#11#\n", 0, "3", 6, "\n"},     {"3#10#\n", 0, "3", 6, "\n"},
      {"3abc\n", 0, "3", 2, "abc\n"},   {"3.5\n", 0, "3", 2, ".5\n"},
      {"3 4\n", 0, "3", 2, " 4\n"},     {"3,", 0, "3", 2, ","},
      {"16#3#E1x", 0, "48", 8, "x"},    {"-3\n", 0, "-3", 3, "\n"},
      {"1_0\n", 0, "10", 4, "\n"},      {"3e5\n", 0, "300000", 4, "\n"},
      {"16#F#E1\n", 0, "240", 8, "\n"}, {"-2147483648\n", 0, "-2147483648", 12, "\n"},
      {" \t 7", 0, "7", 5, ""},
  });
}

// Nothing is consumed when the first character cannot start a literal ("abc", "#3", "_3"). Once
// loading has begun, the characters taken stay taken: "1__0" stops after "1_" at col 3, and the
// out-of-range "2147483648" is consumed whole, to col 11.
TEST_F(Integer_Input, Malformed_Literals_Stay_Consumed_As_Far_As_Loaded) {
  Expect_Gets({
      {"abc\n", 0, Bad_Literal, 1, "abc\n"},
      {"#3\n", 0, Bad_Literal, 1, "#3\n"},
      {"_3\n", 0, Bad_Literal, 1, "_3\n"},
      {"-\n", 0, Bad_Literal, 2, "\n"},
      {"+\n", 0, Bad_Literal, 2, "\n"},
      {"- 3\n", 0, Bad_Literal, 2, " 3\n"},
      {"+-3\n", 0, Bad_Literal, 2, "-3\n"},
      {"1__0\n", 0, Bad_Literal, 3, "_0\n"},
      {"1_ \n", 0, Bad_Literal, 3, " \n"},
      {"16#3\n", 0, Bad_Literal, 5, "\n"},
      {"16#3:\n", 0, Bad_Literal, 5, ":\n"},
      {"17#1#\n", 0, Bad_Literal, 6, "\n"},
      {"2#12#\n", 0, Bad_Literal, 6, "\n"},
      {"8#19#\n", 0, Bad_Literal, 6, "\n"},
      {"99999999999\n", 0, Bad_Literal, 12, "\n"},
      {"4294967296\n", 0, Bad_Literal, 11, "\n"},
      {"2147483648\n", 0, Bad_Literal, 11, "\n"},
      {"\f3\n", 0, Bad_Literal, 1, "\f3\n"},  // on a pipe a form feed is a character
  });
}

// Loading accepts "1E-5", "16#" or "3#" whole, but the scan cannot use all of it, so the raise
// comes after those characters are consumed. For "16#_F#", loading stops before "_", at col 4.
TEST_F(Integer_Input, Loaded_Characters_The_Scan_Leaves_Are_A_Data_Error) {
  Expect_Gets({
      {"1E-5\n", 0, Unused_Rest, 5, "\n"},
      {"1E\n", 0, Unused_Rest, 3, "\n"},
      {"1E+\n", 0, Unused_Rest, 4, "\n"},
      {"16#\n", 0, Unused_Rest, 4, "\n"},
      {"16##\n", 0, Unused_Rest, 5, "\n"},
      {"3#\n", 0, Unused_Rest, 3, "\n"},
      {"16#_F#\n", 0, Unused_Rest, 4, "_F#\n"},
  });
}

// An empty pipe raises at col 1. " \t\n\n  " skips two line terminators and the final blanks,
// ending at col 3 of the last line.
TEST_F(Integer_Input, Blanks_And_Terminators_To_The_End_Are_An_End_Error) {
  Expect_Gets({
      {"", 0, Past_End, 1, ""},
      {" \t\n\n  ", 0, Past_End, 3, ""},
  });
}

// The field stops early at a line terminator, which stays unread: "12" with width 5 ends at col 3.
// Blanks around the literal inside the field are allowed, so " 1 " gives 1. Any other character
// there raises, and a field of blanks alone raises Blank_Field.
TEST_F(Integer_Input, A_Width_Takes_That_Many_Characters_Of_The_Line) {
  Expect_Gets({
      {"12\n", 5, "12", 3, "\n"},
      {"1234\n", 3, "123", 4, "4\n"},
      {" 1 2\n", 3, "1", 4, "2\n"},
      {"  -5 \n", 5, "-5", 6, "\n"},
      {"\t7\t", 3, "7", 4, ""},
      {"1x2\n", 3, Not_Blank, 4, "\n"},
      {"1E\n", 2, Not_Blank, 3, "\n"},
      {"-\n", 2, Bad_Literal, 2, "\n"},
      {"\n", 5, Blank_Field, 1, "\n"},
      {"   \n", 5, Blank_Field, 4, "\n"},
      {"", 5, Blank_Field, 1, ""},
  });
}

TEST_F(Integer_Input, Skipped_Lines_And_Blanks_Are_Counted) {
  Text_File file = Pipe_Input("\n \n\t 42 7\n");
  EXPECT_EQ(Integer_Text_IO::Get(file), 42);
  EXPECT_EQ(file->line, 3);
  EXPECT_EQ(file->col, 5);
  EXPECT_EQ(Integer_Text_IO::Get(file), 7);
  EXPECT_EQ(file->col, 7);
  EXPECT_EQ(Outcome_Of([&] { return Integer_Text_IO::Get(file); }), Past_End);
}

// Also among the blanks and line terminators before a literal that the stream's buffer holds.
TEST_F(Integer_Input, A_Form_Feed_On_A_Disk_File_Ends_A_Page) {
  Temp_File disk("\f3\n\f \n5");
  Text_File file = Open_Text_File(disk, File_Mode::In_File);
  EXPECT_EQ(Integer_Text_IO::Get(file), 3);
  EXPECT_EQ(file->page, 2);
  EXPECT_EQ(file->col, 2);
  EXPECT_EQ(Integer_Text_IO::Get(file), 5);
  EXPECT_EQ(file->page, 3);
  EXPECT_EQ(file->line, 2);
  EXPECT_EQ(file->col, 2);
}

// Literals that straddle the refills of the stream's buffer, on a disk file and a pipe, and one
// that ends the file: each read whole, with the lines and columns counted.
TEST_F(Integer_Input, Literals_Across_The_Stream_Buffer) {
  // Nine literals and four separators cycle over 2000 items, so each literal meets each separator
  // and falls at many offsets of the stream's buffer.
  const std::pair<std::string_view, int32_t> literals[] = {{"7", 7},
                                                           {"-123456789", -123456789},
                                                           {"2147483647", INT32_MAX},
                                                           {"-2147483648", INT32_MIN},
                                                           {"+42", 42},
                                                           {"0_1", 1},
                                                           {"16#FF#", 255},
                                                           {"3E2", 300},
                                                           {"0000000001", 1}};
  const std::string_view separators[] = {" ", "\t ", "\n", "  \n\n "};
  std::string contents;
  for (int k = 0; k < 2000; ++k) {
    contents += literals[k % 9].first;
    contents += separators[k % 4];
  }
  // "77" with no terminator after it ends the file, so the last Get must stop at the end.
  contents += "77";
  // lines is one more than the number of terminators. col is what follows the last terminator: for
  // "...\n77", the size minus the terminator's index is 3.
  const auto lines = static_cast<Count>(std::count(contents.begin(), contents.end(), '\n') + 1);
  const auto col = static_cast<Count>(contents.size() - contents.rfind('\n'));
  Temp_File disk(contents);
  // The same text runs through a disk file and through a pipe.
  for (const bool from_disk : {true, false}) {
    Text_File file = from_disk ? Open_Text_File(disk, File_Mode::In_File) : Pipe_Input(contents);
    for (int k = 0; k < 2000; ++k)
      ASSERT_EQ(Integer_Text_IO::Get(file), literals[k % 9].second) << k << " " << from_disk;
    EXPECT_EQ(Integer_Text_IO::Get(file), 77);
    EXPECT_EQ(file->line, lines);
    EXPECT_EQ(file->col, col);
    // After the last literal nothing is left, so End_Of_File is true.
    EXPECT_TRUE(End_Of_File(file));
  }
}

// With the sign and sixteen characters after it held, a decimal literal is read eight
// characters at a time: each count of digits in the two words, the ends of the range, the
// characters that go on a literal, and bytes above "9" whose carry must not reach a digit.
TEST_F(Integer_Input, Decimal_Literals_Read_A_Word_At_A_Time) {
  struct Case {
    std::string_view literal;  // and what follows it
    std::string_view result;
    Count col;
  };
  // The lengths cover 1, 7, 8, 9, 10 and more digits, the int32_t extremes and one past them.
  // Leading zeros run past sixteen characters. "12#B#" and "12:B:" are based (11), "12E1" has an
  // exponent (120), and "1\xFA9" and "12345678\xFF9" stop at the high byte.
  const Case cases[] = {
      {"7", "7", 2},
      {"-7", "-7", 3},
      {"+7", "7", 3},
      {"1234567", "1234567", 8},
      {"12345678", "12345678", 9},
      {"-123456789", "-123456789", 11},
      {"2147483647", "2147483647", 11},
      {"-2147483648", "-2147483648", 12},
      {"2147483648", Bad_Literal, 11},
      {"-2147483649", Bad_Literal, 12},
      {"123456789012", Bad_Literal, 13},
      {"000000000000007", "7", 16},
      {"0000000000000007", "7", 17},
      {"00000000000000007", "7", 18},
      {"0000000000000000000000000000005", "5", 32},
      {"12_3", "123", 5},
      {"12#B#", "11", 6},
      {"12:B:", "11", 6},
      {"12E1", "120", 5},
      {"12e1", "120", 5},
      {"12/", "12", 3},
      {"12;", "12", 3},
      {"1\xFA"
       "9",
       "1", 2},
      {"12345678\xFF"
       "9",
       "12345678", 9},
      {"-", Bad_Literal, 2},
      {"+-5", Bad_Literal, 2},
  };
  // Every literal is followed by the same twenty blanks, which stay unread.
  const std::string tail(20, ' ');
  for (const Case& c : cases) {
    const std::string input = std::string(c.literal) + tail;
    // col - 1 is the zero-based offset of the first unread character, so rest is all that Get
    // left, blanks included.
    const std::string rest = input.substr(static_cast<std::size_t>(c.col - 1));
    Expect_Gets({{input, 0, c.result, c.col, rest}});
  }
  // A 15-digit literal, read through the 64-bit instance, runs past the two eight-character words.
  Text_File file = Pipe_Input("123456789012345 " + tail);
  EXPECT_EQ(Integer_IO<int64_t>::Get(file), 123456789012345);
}

// The buffer keeps the first 254 characters and the last; every character is consumed.
TEST_F(Integer_Input, A_Literal_Longer_Than_The_Buffer_Is_Consumed_Whole) {
  // 300 characters: "1", 298 zeros and "7".
  const std::string literal = "1" + std::string(298, '0') + "7";
  Text_File file = Pipe_Input(literal + "\n");
  detail::Literal_Buffer buffer;
  int32_t last = 0;
  // Load_Integer fills buffer and sets last to the index of the last character kept.
  detail::Load_Integer(file, buffer, last);
  // 255 characters are kept, the first 254 and the final "7", while col 301 shows that all 300
  // were consumed.
  EXPECT_EQ(last, 255);
  EXPECT_EQ(std::string(buffer.data(), 255), literal.substr(0, 254) + "7");
  EXPECT_EQ(file->col, 301);
  EXPECT_EQ(Rest_Of(file), "\n");

  // Through Get the same literal raises, and it is still consumed to col 301.
  Expect_Gets({{literal + "\n", 0, Bad_Literal, 301, "\n"}});
}

// What the buffer keeps of a longer literal is not its value (261 zeros and "1817737676" would
// read as 6), so such a literal raises, even where the string's Get gives its value.
TEST_F(Integer_Input, A_Literal_Longer_Than_The_Buffer_Is_Not_Converted) {
  // fits is 255 characters, the most the buffer keeps whole, and reads as 7 at col 256. One more
  // zero, or a sign before it, makes 256 characters and raises.
  const std::string fits = std::string(254, '0') + "7";
  // longer has 271 characters, so the pipe form consumes it to col 272 and leaves " 5".
  const std::string longer = std::string(261, '0') + "1817737676";
  Expect_Gets({
      {fits + "\n", 0, "7", 256, "\n"},
      {"0" + fits + "\n", 0, Bad_Literal, 257, "\n"},
      {longer + " 5", 0, Bad_Literal, 272, " 5"},
      {"-" + fits + "\n", 0, Bad_Literal, 257, "\n"},
  });
  int32_t last = 0;
  // The string form reads the whole literal and converts it.
  EXPECT_EQ(Integer_Text_IO::Get(longer, last), 1817737676);
}

// A malformed literal read through an explicit file raises a message different from Bad_Literal,
// which the current-input form gives.
TEST_F(Integer_Input, The_File_Form_Names_Its_Own_Place) {
  Temp_File disk("abc");
  EXPECT_EQ(
      Outcome_Of([&] { return Integer_Text_IO::Get(Open_Text_File(disk, File_Mode::In_File)); }),
      "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:69 instantiated at a-inteio:18");
}

TEST_F(Integer_Input, File_Status_And_Read_Errors_Pass_Unchanged) {
  Temp_File disk;
  Text_File output = Open_Text_File(disk, File_Mode::Out_File);
  // A stream opened on the directory "." is in input mode, but reading from it fails.
  Text_File folder = Open_Text_File(std::fopen(".", "r"), File_Mode::In_File, ".");
  // Status and mode are checked the same way with and without a width.
  for (const int32_t width : {0, 3}) {
    EXPECT_EQ(Outcome_Of([&] { Integer_Text_IO::Get(nullptr, width); }),
              Raise_Of(Status_Error, "s-fileio:174"));
    EXPECT_EQ(Outcome_Of([&] { Integer_Text_IO::Get(output, width); }),
              Raise_Of(Mode_Error, "s-fileio:176"));
  }
  // Skipping blanks reads through the text file's Get, loading through the loaders' own Getc.
  EXPECT_EQ(Outcome_Of([&] { Integer_Text_IO::Get(folder); }),
            Raise_Of(Device_Error, "a-textio:778"));
  EXPECT_EQ(Outcome_Of([&] { Integer_Text_IO::Get(folder, 2); }),
            Raise_Of(Device_Error, "a-tigeau:101"));
}

// End_Of_File takes the line terminator ahead; a width then refuses to read, while width 0
// skips the terminator as blanks are skipped.
TEST_F(Integer_Input, A_Line_Terminator_Read_Ahead) {
  for (const int32_t width : {2, 0}) {
    Text_File file = Pipe_Input("\n5\n");
    // End_Of_File reads past the first "\n" to find "5" and keeps that terminator as read ahead.
    ASSERT_FALSE(End_Of_File(file));
    ASSERT_TRUE(file->line_end_read_ahead);
    // With width 2 the read-ahead terminator raises a Data_Error; with width 0 the Get reads 5.
    EXPECT_EQ(Outcome_Of([&] { return Integer_Text_IO::Get(file, width); }),
              width == 0 ? "5" : "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tigeau:369");
  }
}

TEST_F(Integer_Input, A_Width_Outside_Field_Is_Refused_Before_Reading) {
  Text_File file = Pipe_Input("5");
  Set_Input(file);
  // -1 and 256 lie outside 0 to 255. The check comes before any read, so "5" stays in the stream.
  for (const int32_t width : {-1, 256}) {
    EXPECT_EQ(Outcome_Of([&] { Integer_Text_IO::Get(width); }),
              Raise_Of(Constraint_Error, "a-tiinio range check failed"));
  }
  EXPECT_EQ(Rest_Of(file), "5");
}

TEST_F(Integer_Input, Instances_Over_Other_Types) {
  // The text has 57 characters, and the four Gets consume them all, hence col 58.
  // 9223372036854775808 is one past int64_t's maximum and 40000 is past int16_t's; each is still
  // read whole before raising.
  Text_File file = Pipe_Input("9999999999 -9223372036854775808 9223372036854775808 40000");
  EXPECT_EQ(Integer_IO<int64_t>::Get(file), 9999999999);
  EXPECT_EQ(Integer_IO<int64_t>::Get(file), INT64_MIN);
  EXPECT_EQ(Outcome_Of([&] { return Integer_IO<int64_t>::Get(file); }),
            "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:69 instantiated at a-inteio:18");
  EXPECT_EQ(Outcome_Of([&] { return Integer_IO<int16_t>::Get(file); }),
            "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:69 instantiated at a-inteio:18");
  EXPECT_EQ(file->col, 58);
}

TEST(Integer_Input_String, Reads_The_Literal_At_The_Start) {
  struct Case {
    std::string_view from;
    std::string_view result;
    int32_t last;
  };
  // The string form stops before an unusable exponent and returns 1 for "1E-3", where the file
  // form raises. A literal that does not form a value raises with a message of its own.
  for (const Case& c : std::initializer_list<Case>{
           {"42", "42", 2},
           {"  42  ", "42", 4},
           {"42abc", "42", 2},
           {"\t-7x", "-7", 3},
           {"1E-3", "1", 1},
           {"-2147483648", "-2147483648", 11},
           {"", Blank_Field, -1},
           {" \t ", Blank_Field, -1},
           {"abc", "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinau:127", -1},
           {"16#FF", "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinau:127", -1},
           {"99999999999", "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinau:127", -1},
       }) {
    // last starts at -1 and stays there when Get raises. Otherwise it is the index of the
    // literal's last character, counted from 1.
    int32_t last = -1;
    EXPECT_EQ(Outcome_Of([&] { return Integer_Text_IO::Get(Indexed(c.from), last); }), c.result)
        << "\"" << c.from << "\"";
    EXPECT_EQ(last, c.last) << "\"" << c.from << "\"";
    int32_t view_last = -1;  // the C++ string form, indexed from 1 too
    EXPECT_EQ(Outcome_Of([&] { return Integer_Text_IO::Get(c.from, view_last); }), c.result)
        << "\"" << c.from << "\"";
    EXPECT_EQ(view_last, c.last) << "\"" << c.from << "\"";
  }
  int32_t last = 0;
  // Indexed from 10, " 99999999999" spans 10 to 21, so the literal ends at 21.
  EXPECT_EQ(Integer_IO<int64_t>::Get(Indexed(" 99999999999", 10), last), 99999999999);
  EXPECT_EQ(last, 21);
  // The 64-bit instance and an int16_t overflow each give a message different from the int32_t
  // string form.
  EXPECT_EQ(Outcome_Of([&] { return Integer_IO<int64_t>::Get(Indexed("x"), last); }),
            "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinau:148");
  EXPECT_EQ(Outcome_Of([&] { return Integer_IO<int16_t>::Get(Indexed("40000"), last); }),
            "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:110 instantiated at a-inteio:18");
}

// The program's road: Get on standard input, and an unhandled failure reported at the end.
TEST(Integer_Input_Standard, Reads_Standard_Input) {
  struct Case {
    std::string_view input;
    bool from_disk;
    std::string_view out;
    std::string_view err;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"  3\nx\n", false, "3 @4 []\n", ""},
           {"\f3\n", true, "3 @2 []\n", ""},
           {"\f3\n", false, "",
            "\nraised ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:89 instantiated at a-inteio:18\n"},
           {" \n", false, "", "\nraised ADA.IO_EXCEPTIONS.END_ERROR : a-textio:409\n"},
       }) {
    Temp_File disk(c.input);
    Child_Options options;
    (c.from_disk ? options.stdin_path : options.input) = c.from_disk ? disk.Path() : c.input;
    const Child_Result result = Run_Program({Test_Program("integer_get")}, options);
    EXPECT_EQ(testing::Lines_Of(result.out), c.out) << "\"" << c.input << "\"";
    EXPECT_EQ(testing::Lines_Of(result.err), c.err) << "\"" << c.input << "\"";
    // The exit status is 1 exactly when an error report is expected.
    EXPECT_EQ(result.exit_status, c.err.empty() ? 0 : 1) << "\"" << c.input << "\"";
  }
}

}  // namespace
}  // namespace zorvel::testing
