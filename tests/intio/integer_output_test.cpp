/*
 * Tests integer output: Puts, which right-justifies an image to fill a whole target string;
 * Put_Int and Put_LLI on text files; Put_Item's rule about line lengths; and the Integer_Text_IO
 * forms of Put and Image with their defaults. Failures are compared by their message through
 * Outcome_Of, and many failing cases also check that nothing was written and the column did not
 * move. File output goes to a Write_Recorder, which keeps the bytes and the blocks in which they
 * were written.
 */
#include "zorvel/intio/integer_output.h"

#include "zorvel/intio/integer_text_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/raise_test.h"
#include "tests/support/text_file_fixture.h"
#include "zorvel/textio/text_output.h"

namespace zorvel {
namespace {

constexpr int32_t Int_Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Long_Min = std::numeric_limits<int64_t>::min();

// A target string of length characters indexed from -4, initially all "x".
struct Target {
  std::string text;
  explicit Target(int32_t length) : text(static_cast<std::size_t>(length), 'x') {}
  // Indexed from -4, the target spans -4 to length - 5, so the routine must work from the buffer's
  // own bounds.
  String_Buffer Buffer() { return {text.data(), -4, -4 + static_cast<int32_t>(text.size()) - 1}; }
};

struct Puts_Case {
  int32_t length;
  int32_t item;
  int32_t base;
  std::string expected;  // empty: Layout_Error
};

constexpr char Does_Not_Fit[] = "ADA.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiinau:266";

TEST(Integer_Output, Puts_Justifies_The_Image_To_The_Whole_String) {
  // An image longer than the string, such as "16#FF#" (6 characters) in 5, raises. One that fits
  // is padded on the left to the full length: 294 blanks before "-2#11#" in 300. A string of
  // length 0 cannot hold even "0".
  const Puts_Case cases[] = {
      {5, 42, 10, "   42"},     {5, -42, 10, "  -42"},
      {8, 255, 16, "  16#FF#"}, {6, 255, 16, "16#FF#"},
      {5, 255, 16, ""},         {2, 123, 10, ""},
      {3, 123, 10, "123"},      {11, Int_Min, 10, "-2147483648"},
      {10, Int_Min, 10, ""},    {0, 0, 10, ""},
      {0, -1, 2, ""},           {300, -3, 2, std::string(294, ' ') + "-2#11#"},
  };
  for (const Puts_Case& c : cases) {
    Target target(c.length);
    const std::string outcome =
        testing::Outcome_Of([&] { Puts_Int(target.Buffer(), c.item, c.base); });
    if (c.expected.empty()) {
      EXPECT_EQ(outcome, Does_Not_Fit) << c.item << " in " << c.length;
      // On Layout_Error the target keeps all its "x" characters, with nothing partly written.
      EXPECT_EQ(target.text, std::string(static_cast<std::size_t>(c.length), 'x'))
          << "a string that cannot hold the image is left unchanged";
    } else {
      EXPECT_EQ(outcome, "nothing raised");
      EXPECT_EQ(target.text, c.expected);
    }
  }
}

TEST(Integer_Output, Puts_LLI_Has_Its_Own_Message) {
  Target fits(20);
  // Twenty characters is exactly the length of "-9223372036854775808".
  Puts_LLI(fits.Buffer(), Long_Min, 10);
  EXPECT_EQ(fits.text, "-9223372036854775808");

  // One character short, the 64-bit form raises with a message of its own, different from
  // Does_Not_Fit.
  Target too_short(19);
  EXPECT_EQ(testing::Outcome_Of([&] { Puts_LLI(too_short.Buffer(), Long_Min, 10); }),
            "ADA.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiinau:292");
  EXPECT_EQ(too_short.text, std::string(19, 'x'));
}

TEST(Integer_Output, Base_Outside_2_To_16_Is_A_Range_Check_Failure) {
  // Bases -1, 0, 1 and 17 lie just outside 2 to 16 and are rejected before anything is written.
  for (const int32_t base : {-1, 0, 1, 17}) {
    Target target(40);
    EXPECT_EQ(testing::Outcome_Of([&] { Puts_Int(target.Buffer(), 5, base); }),
              "CONSTRAINT_ERROR : a-tiinau range check failed");
    EXPECT_EQ(target.text, std::string(40, 'x'));
  }
}

// ---------------------------------------------------------------------------------------------
// Put to a text file.

class Put_To_A_File : public testing::Text_File_Test {};

struct Put_Case {
  int32_t item;
  int32_t width;
  int32_t base;
  std::string expected;
};

TEST_F(Put_To_A_File, Writes_The_Image_In_One_Block) {
  const Put_Case cases[] = {
      {3, 11, 10, "          3"},
      {-5, 11, 10, "         -5"},
      {Int_Min, 11, 10, "-2147483648"},
      {0, 0, 10, "0"},
      {-5, 0, 10, "-5"},
      {10, 0, 10, "10"},
      {-5, 2, 10, "-5"},
      {-5, 3, 10, " -5"},
      {100, 2, 10, "100"},
      {255, 0, 16, "16#FF#"},
      {-255, 10, 16, "   -16#FF#"},
      {3, 11, 16, "      16#3#"},
      {Int_Min, 0, 2, "-2#1" + std::string(31, '0') + "#"},
      {7, 0, 7, "7#10#"},
      {1, 255, 10, std::string(254, ' ') + "1"},
  };
  // A buffered file, whose buffer has room, takes the image in place: the same bytes.
  for (const bool unbuffered : {true, false}) {
    for (const Put_Case& c : cases) {
      // Each case gets a fresh recorder and file, so Data() holds only that Put's blocks.
      testing::Write_Recorder recorder;
      Text_File file = recorder.Open("*rec", unbuffered);
      Put_Int(file, c.item, c.width, c.base);
      // fflush pushes a buffered file's bytes to the recorder before they are compared.
      std::fflush(file->stream);
      // Exactly one block means the image, padding included, went out in a single write.
      EXPECT_EQ(recorder.Data(), std::vector<std::string>{c.expected}) << unbuffered;
      EXPECT_EQ(file->col, 1 + static_cast<int32_t>(c.expected.size()));
    }
    testing::Write_Recorder recorder;
    Text_File file = recorder.Open("*rec", unbuffered);
    // Width 21 puts one blank before the 20-character minimum, and width 22 puts 21 blanks before
    // "7"; both images follow on the same line.
    Put_LLI(file, Long_Min, 21, 10);
    Put_LLI(file, 7, 22, 10);
    std::fflush(file->stream);
    EXPECT_EQ(recorder.Text(), " -9223372036854775808" + std::string(21, ' ') + "7");
  }
}

// A buffer of 50 bytes, smaller than a few images: as items of 11, 36 and one or two characters
// go out, an image starts at every place in it, so one built in place with too little room left
// would pass the buffer's end (which the sanitizers see) or come out wrong.
TEST_F(Put_To_A_File, Images_Built_In_A_Small_Buffer_Stay_In_It) {
  std::vector<char> buffer(50);
  testing::Write_Recorder recorder;
  std::FILE* stream = recorder.Stream("*rec", false);
  // Full buffering into the 50-byte array makes images start at every offset, since each round
  // writes 11, 36 and then 1 or 2 characters.
  std::setvbuf(stream, buffer.data(), _IOFBF, buffer.size());
  Text_File file = testing::Open_Text_File(stream, File_Mode::Out_File, "*rec");
  std::string expected;
  for (int32_t k = 0; k < 60; ++k) {
    Put_Int(file, Int_Min, 0, 10);
    Put_Int(file, Int_Min, 0, 2);
    Put_Int(file, k, 1, 10);
    // k is written with width 1, so 10 to 59 take two characters with no blank.
    expected += "-2147483648-2#1" + std::string(31, '0') + "#" + std::to_string(k);
  }
  Put_LLI(file, Long_Min, 0, 2);
  expected += "-2#1" + std::string(63, '0') + "#";
  std::fflush(stream);
  EXPECT_EQ(recorder.Text(), expected);
  // col counts every character written; no line terminator is among them.
  EXPECT_EQ(file->col, 1 + static_cast<int32_t>(expected.size()));
}

struct Line_Case {
  int32_t line_length;
  int32_t col;
  int32_t item_length;
  std::string expected;  // what is written; empty: Layout_Error
  int32_t col_after;
};

TEST_F(Put_To_A_File, An_Item_Is_Never_Split_Across_Lines) {
  const std::string item(21, '7');
  // Put_Item starts a new line first when col + length - 1 would exceed line_length. At col 15, 6
  // characters end at 20, but 7 would end at 21.
  const Line_Case cases[] = {
      {20, 15, 6, item.substr(0, 6), 21},        // ends exactly in the last column
      {20, 15, 7, "\n" + item.substr(0, 7), 8},  // would not fit: a new line first
      {20, 1, 20, item.substr(0, 20), 21},
      {20, 21, 1, "\n" + item.substr(0, 1), 2},
      {20, 15, 21, "", 15},     // longer than any line
      {0, 500, 21, item, 521},  // no line length: never a line terminator
  };
  for (const Line_Case& c : cases) {
    testing::Write_Recorder recorder;
    Text_File file = recorder.Open();
    // Setting line_length and col directly places the item without writing anything first.
    file->line_length = c.line_length;
    file->col = c.col;
    const auto put = [&] {
      Put_Item(file, Indexed(std::string_view(item).substr(0, c.item_length)));
    };
    if (c.expected.empty()) {
      // An item longer than line_length raises before writing, leaving col at 15.
      EXPECT_EQ(testing::Outcome_Of(put), testing::Raise_Of(Layout_Error, "a-tigeau:83"));
    } else {
      put();
    }
    EXPECT_EQ(recorder.Text(), c.expected) << c.item_length << " at " << c.col;
    EXPECT_EQ(file->col, c.col_after);
  }
}

TEST_F(Put_To_A_File, File_Checks_And_Output_Errors) {
  // A null file is a Status_Error, and standard input, which is for reading, is a Mode_Error.
  EXPECT_EQ(testing::Outcome_Of([] { Put_Int(nullptr, 3, 11, 10); }),
            testing::Raise_Of(Status_Error, "s-fileio:187"));
  EXPECT_EQ(testing::Outcome_Of([] { Put_Int(Standard_Input(), 3, 11, 10); }),
            testing::Raise_Of(Mode_Error, "s-fileio:189"));
  Text_File full = testing::Full_Output();
  // Writing to the full output raises Device_Error, and col stays at 1.
  EXPECT_EQ(testing::Outcome_Of([&] { Put_Int(full, 3, 11, 10); }),
            testing::Raise_Of(Device_Error, "s-fileio:1083"));
  EXPECT_EQ(full->col, 1);
}

TEST_F(Put_To_A_File, Width_And_Base_Outside_Their_Ranges_Are_Range_Check_Failures) {
  testing::Write_Recorder recorder;
  Text_File file = recorder.Open();
  // Widths -1 and 256 lie outside 0 to 255, and bases 1 and 17 outside 2 to 16. Each is refused,
  // and the recorder stays empty.
  for (const std::pair<int32_t, int32_t>& width_and_base :
       {std::pair{-1, 10}, {256, 10}, {11, 1}, {11, 17}})
    EXPECT_EQ(
        testing::Outcome_Of([&] { Put_Int(file, 3, width_and_base.first, width_and_base.second); }),
        "CONSTRAINT_ERROR : a-tiinau range check failed");
  EXPECT_EQ(recorder.Text(), "");
}

// ---------------------------------------------------------------------------------------------
// Integer_Text_IO: the defaults and the three forms of Put.

TEST(Integer_Text_IO, Defaults_Are_Read_At_Each_Call_On_The_Current_Output) {
  // A width of 11 holds the widest int32_t image, "-2147483648".
  EXPECT_EQ(Integer_Text_IO::Default_Width, 11);
  EXPECT_EQ(Integer_Text_IO::Default_Base, 10);
  const auto run = testing::Run_In_Child([] {
    Integer_Text_IO::Put(3);
    Integer_Text_IO::Default_Width = 4;
    Integer_Text_IO::Put(-5);
    Integer_Text_IO::Default_Base = 16;
    Integer_Text_IO::Put(255);
    Integer_Text_IO::Put(255, 12, 2);
    char text[8];
    Integer_Text_IO::Put(String_Buffer(text, 1, 8), 255);
    Put(String_Ref(text, 1, 8));
  });
  // Traced: "          3" at width 11, then "  -5" at width 4. In base 16, "16#FF#" is wider than
  // 4, so it is unpadded. Next comes " 2#11111111#" with width 12 and base 2 given. The string
  // form then justifies 255, in the default base 16, to its 8 characters as "  16#FF#", which the
  // last Put writes.
  EXPECT_EQ(run.out, "          3  -516#FF# 2#11111111#  16#FF#");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(Integer_Text_IO, A_Wider_Instance_Uses_The_64_Bit_Workers) {
  using Long_Long_Text_IO = Integer_IO<int64_t>;
  // Twenty is the length of the int64_t minimum.
  EXPECT_EQ(Long_Long_Text_IO::Default_Width, 20);
  testing::Write_Recorder recorder;
  Long_Long_Text_IO::Put(recorder.Open(), Long_Min);
  EXPECT_EQ(recorder.Text(), "-9223372036854775808");
  char text[19];
  // A 19-character string cannot hold that image, so the Put raises with Puts_LLI's message.
  EXPECT_EQ(
      testing::Outcome_Of([&] { Long_Long_Text_IO::Put(String_Buffer(text, 1, 19), Long_Min); }),
      "ADA.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiinau:292");
}

TEST(Integer_Text_IO, Image_Is_What_Put_Writes_As_A_String) {
  struct Case {
    int64_t item;
    int32_t width;
    int32_t base;
    std::string expected;
  };
  const Case cases[] = {
      {42, 0, 10, "42"},
      {-7, 4, 10, "  -7"},
      {255, 0, 16, "16#FF#"},
      {-255, 12, 2, "-2#11111111#"},
      {Int_Min, 0, 10, "-2147483648"},
      {Int_Min, 0, 2, "-2#10000000000000000000000000000000#"},
      {0, 255, 10, std::string(254, ' ') + "0"},
      {Long_Min, 0, 16, "-16#8000000000000000#"},
  };
  for (const Case& c : cases) {
    testing::Write_Recorder recorder;
    // std::in_range sends values that fit int32_t to the 32-bit instance and Long_Min to the
    // 64-bit one, so each case runs through one instance's Image and Put.
    if (std::in_range<int32_t>(c.item)) {
      const auto item = static_cast<int32_t>(c.item);
      EXPECT_EQ(Integer_Text_IO::Image(item, c.width, c.base), c.expected);
      Integer_Text_IO::Put(recorder.Open(), item, c.width, c.base);
    } else {
      EXPECT_EQ(Integer_IO<int64_t>::Image(c.item, c.width, c.base), c.expected);
      Integer_IO<int64_t>::Put(recorder.Open(), c.item, c.width, c.base);
    }
    EXPECT_EQ(recorder.Text(), c.expected) << c.item << " " << c.width << " " << c.base;
  }
  // Image defaults to width 0 and base 10, so it does not take Put's default width of 11.
  EXPECT_EQ(Integer_Text_IO::Image(1234), "1234") << "the shortest image by default";
  // Image checks width and base as Put does and raises the same range failure.
  for (const std::pair<int32_t, int32_t>& width_and_base :
       {std::pair{-1, 10}, {256, 10}, {0, 1}, {0, 17}})
    EXPECT_EQ(testing::Outcome_Of(
                  [&] { Integer_Text_IO::Image(3, width_and_base.first, width_and_base.second); }),
              "CONSTRAINT_ERROR : a-tiinau range check failed");
}

}  // namespace
}  // namespace zorvel
