// The hex_table example, run as a child process on sample files: its table, its reports of
// malformed lines and its exit status.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temporary_files.h"

namespace zorvel::testing {
namespace {

#ifdef EXAMPLES_DIR

// String-literal concatenation, so EXAMPLES_DIR must expand to a quoted directory for this line to
// compile.
const std::string Hex_Table_Path = EXAMPLES_DIR "/hex_table";

// Padded to the same 20 and 24 columns that Row uses, so the header lines up over every row.
const std::string Header = "             decimal             hexadecimal\n";

// Right-aligns each text in its column, so each must fit: at most 20 and 24 characters. Row("255",
// "16#FF#") gives 17 spaces, 255, 18 spaces, 16#FF#; the 20-character lowest 64-bit value gets no
// padding.
std::string Row(const std::string& decimal, const std::string& hexadecimal) {
  return std::string(20 - decimal.size(), ' ') + decimal +
         std::string(24 - hexadecimal.size(), ' ') + hexadecimal + "\n";
}

// The sample object outlives the run, so its file is there while the child reads it.
Child_Result Hex_Table(const std::string& text) {
  const Temp_File sample(text);
  return Run_Program({Hex_Table_Path, sample.Path()});
}

TEST(Hex_Table, Reads_Every_Literal_Form_And_Reports_The_Others_By_Line) {
  const Child_Result result = Hex_Table(
      "255\n"
      "  16#ff#  \n"
      "-16\n"
      "2#1010_1010#\n"
      "1E3\n"
      "zz\n"
      "\n"
      "4096 extra\n"
      "9223372036854775807\n"
      "99999999999999999999\n"
      "-9223372036854775808\n"
      "\t7\t");
  // Both spellings of 255 give the same row; hexadecimal digits come out upper case, a sign goes
  // before 16#, and 1E3 is read as 1000.
  EXPECT_EQ(testing::Lines_Of(result.out),
            Header + Row("255", "16#FF#") + Row("255", "16#FF#") + Row("-16", "-16#10#") +
                Row("170", "16#AA#") + Row("1000", "16#3E8#") +
                Row("9223372036854775807", "16#7FFFFFFFFFFFFFFF#") +
                Row("-9223372036854775808", "-16#8000000000000000#") + Row("7", "16#7#"));
  EXPECT_EQ(testing::Lines_Of(result.err),
            "hex_table: line 6: not an integer: zz\n"
            "hex_table: line 8: not an integer: 4096 extra\n"
            "hex_table: line 10: not an integer: 99999999999999999999\n");
  // Status 1 even though the well-formed lines were still printed.
  EXPECT_EQ(result.exit_status, 1);
}

TEST(Hex_Table, Ends_With_Status_0_Without_A_Malformed_Line) {
  const Child_Result result = Hex_Table("16#1000#\n");
  EXPECT_EQ(testing::Lines_Of(result.out), Header + Row("4096", "16#1000#"));
  EXPECT_EQ(testing::Lines_Of(result.err), "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(Hex_Table, Without_A_Readable_File) {
  // With no file argument only the usage line appears, and status 2 tells this apart from a file
  // that cannot be opened.
  const Child_Result usage = Run_Program({Hex_Table_Path});
  EXPECT_EQ(testing::Lines_Of(usage.err), "usage: hex_table FILE\n");
  EXPECT_EQ(usage.exit_status, 2);
  // A file that cannot be opened ends in the unhandled-exception report and status 1, with no
  // table, not even its header.
  const Child_Result missing = Run_Program({Hex_Table_Path, "/nonexistent/numbers.txt"});
  EXPECT_EQ(testing::Lines_Of(missing.out), "");
  EXPECT_EQ(testing::Lines_Of(missing.err),
            "\nraised ADA.IO_EXCEPTIONS.NAME_ERROR : s-fileio:935\n");
  EXPECT_EQ(missing.exit_status, 1);
}

#else

// Registered under the same name, so the skip shows in the results when the examples are not
// built.
TEST(Hex_Table, Reads_Every_Literal_Form_And_Reports_The_Others_By_Line) {
  GTEST_SKIP() << "the examples are not built";
}

#endif

}  // namespace
}  // namespace zorvel::testing
