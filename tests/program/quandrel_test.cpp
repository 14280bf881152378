// The whole program, run as a child process: what it writes on each stream and its exit status
// for each kind of input, on pipes, regular files and a full device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_files.h"

namespace zorvel {
namespace {

// The exact text the program writes before it reads. Every expected standard output starts with
// it, followed by a line end.
const std::string Prompt = " please enter an integer in the range 1 to 5 ";

// What one run should produce: its standard output, its standard error and its exit status.
struct Outcome {
  std::string out;
  std::string err;
  int exit_status;
};

using testing::Translated_Text;

// An accepted digit: the prompt, a line end, " you entered: ", ten spaces, the digit and a line
// end, with nothing on standard error and status 0. Translated_Text is applied to the whole text,
// so each line end matches the platform's text mode.
Outcome Echoed(char digit) {
  return {Translated_Text(Prompt + "\n you entered: " + std::string(10, ' ') + digit + "\n"), "",
          0};
}
// A refused input: only the prompt and its line end reach standard output. Standard error gets a
// blank line, then "raised" and the given name and message, and the status is 1.
Outcome Reported(const std::string& name_and_message) {
  return {Translated_Text(Prompt + "\n"), Translated_Text("\nraised " + name_and_message + "\n"),
          1};
}

// The input is read as an integer, but its value lies outside 1 to 5.
const Outcome Out_Of_Range = Reported("CONSTRAINT_ERROR : quandrel:9 range check failed");
const Outcome Not_A_Literal =
    Reported("ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:89 instantiated at a-inteio:18");
// Input ends before any literal is found, including input of only blanks, tabs and line ends.
const Outcome No_Literal = Reported("ADA.IO_EXCEPTIONS.END_ERROR : a-textio:409");

// Runs the program with input on standard input, first through a pipe, then from a regular
// file, and expects the same bytes and status from both.
void Expect_Run(const std::string& input, const Outcome& expected) {
  testing::Child_Options through_pipe;
  through_pipe.input = input;
  // The file must outlive the loop, because the "file" run opens it by path.
  const testing::Temp_File file(input);
  testing::Child_Options from_file;
  from_file.stdin_path = file.Path();
  // Both runs share one expected outcome, and each failure message names the input and which way
  // it came.
  for (const auto& [how, options] : {std::pair{"pipe", through_pipe}, {"file", from_file}}) {
    const auto run = testing::Run_Program({testing::Quandrel_Program()}, options);
    EXPECT_EQ(run.out, expected.out) << "input \"" << input << "\" from a " << how;
    EXPECT_EQ(run.err, expected.err) << "input \"" << input << "\" from a " << how;
    EXPECT_EQ(run.exit_status, expected.exit_status) << "input \"" << input << "\" from a " << how;
  }
}

struct Run_Case {
  std::string input;
  Outcome expected;
};

TEST(Quandrel, The_Four_Outcomes) {
  const Run_Case cases[] = {
      {"3\n", Echoed('3')},
      {"7\n", Out_Of_Range},
      {"0\n", Out_Of_Range},
      {"-2\n", Out_Of_Range},
      {"16#A#\n", Out_Of_Range},
      {"abc\n", Not_A_Literal},
      {"99999999999\n", Not_A_Literal},
      {"", No_Literal},
      {" \t\n\n  \n", No_Literal},
  };
  for (const Run_Case& c : cases) Expect_Run(c.input, c.expected);
  // Worked length: the prompt is 45 characters, then 15 more up to the spaces, 10 spaces, the
  // digit and a line end, giving 72. Translation turns each of the two line ends into CR LF,
  // giving 74.
  EXPECT_EQ(Echoed('3').out.size(), testing::Text_Translated ? 74U : 72U);
  // The prompt's 45 characters plus one line end give 46, or 47 when the line end becomes CR LF.
  EXPECT_EQ(Out_Of_Range.out.size(), testing::Text_Translated ? 47U : 46U);
}

// The program takes no options: whatever the arguments, the dialogue is the same.
TEST(Quandrel, Arguments_Leave_The_Dialogue_Alone) {
  // Each list is non-empty, so argv[1] in the messages below always exists.
  const std::vector<std::string> argument_lists[] = {
      {"--help"}, {"--version"}, {"-"}, {"3"}, {"a", "b", ""}};
  for (const auto& arguments : argument_lists) {
    std::vector<std::string> argv = {testing::Quandrel_Program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Each argument list is tried with one accepted input and one refused input.
    for (const auto& [input, expected] : {std::pair{"3\n", Echoed('3')}, {"7\n", Out_Of_Range}}) {
      testing::Child_Options options;
      options.input = input;
      const auto run = testing::Run_Program(argv, options);
      EXPECT_EQ(run.out, expected.out) << argv[1] << " with input " << input;
      EXPECT_EQ(run.err, expected.err) << argv[1] << " with input " << input;
      EXPECT_EQ(run.exit_status, expected.exit_status) << argv[1] << " with input " << input;
    }
  }
}

// The bounds 1 and 5 are accepted and their neighbours 0 and 6 are refused. Based and exponent
// notations that come to 3 are accepted, and so is a final "5" with no line end.
TEST(Quandrel, Bounds_And_Other_Notations) {
  const Run_Case cases[] = {
      {"1\n", Echoed('1')},  {"5\n", Echoed('5')},     {"0\n", Out_Of_Range},
      {"6\n", Out_Of_Range}, {"2#11#\n", Echoed('3')}, {"3E0\n", Echoed('3')},
      {"5", Echoed('5')},  // no line end at all
  };
  for (const Run_Case& c : cases) Expect_Run(c.input, c.expected);
}

// The integer input as the program meets it: one literal read with width 0, the rest of the line
// left unread.
TEST(Quandrel, Integer_Input_Cases) {
  // Reading stops at the first character that cannot extend the literal, so "3abc", "3.5" and "3
  // 4" all echo 3. "1_0" is 10 and so out of range. By these expectations, 2147483647 is still a
  // value, while 2147483648 is no longer a literal.
  const Run_Case cases[] = {
      {"  \t\n\n 3\n", Echoed('3')},
      {"+3\n", Echoed('3')},
      {"003\n", Echoed('3')},
      {"0_3\n", Echoed('3')},
      {"3e0\n", Echoed('3')},
      {"16#3#\n", Echoed('3')},
      {"16:3:\n", Echoed('3')},
      {"3#10#\n", Echoed('3')},
      {"3abc\n", Echoed('3')},
      {"3.5\n", Echoed('3')},
      {"3 4\n", Echoed('3')},
      {"3,\n", Echoed('3')},
      {"4\nnot read\n", Echoed('4')},
      {"-3\n", Out_Of_Range},
      {"1_0\n", Out_Of_Range},
      {"3e5\n", Out_Of_Range},
      {"16#F#E1\n", Out_Of_Range},
      {"-2147483648\n", Out_Of_Range},
      {"2147483647\n", Out_Of_Range},
      {"#3\n", Not_A_Literal},
      {"_3\n", Not_A_Literal},
      {"-\n", Not_A_Literal},
      {"+\n", Not_A_Literal},
      {"- 3\n", Not_A_Literal},
      {"+-3\n", Not_A_Literal},
      {"1__0\n", Not_A_Literal},
      {"1_ \n", Not_A_Literal},
      {"16#3\n", Not_A_Literal},
      {"16#3:\n", Not_A_Literal},
      {"17#1#\n", Not_A_Literal},
      {"2#12#\n", Not_A_Literal},
      {"8#19#\n", Not_A_Literal},
      {"4294967296\n", Not_A_Literal},
      {"2147483648\n", Not_A_Literal},
      {std::string(300, '1') + "\n", Not_A_Literal},
  };
  for (const Run_Case& c : cases) Expect_Run(c.input, c.expected);
}

TEST(Quandrel, Standard_Output_On_A_Full_Device) {
  testing::Child_Options options;
  options.input = "3\n";
  // Every write to this device fails, so the run's captured standard output stays empty. The
  // failure shows only on standard error and in status 1.
  options.stdout_path = "/dev/full";
  const auto run = testing::Run_Program({testing::Quandrel_Program()}, options);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "\nraised ADA.IO_EXCEPTIONS.DEVICE_ERROR : s-fileio:1083\n");
  EXPECT_EQ(run.exit_status, 1);
}

TEST(Quandrel, Standard_Input_Closed_Or_Unreadable) {
  // The read fails after the prompt has been written, so standard output still carries the prompt.
  const Outcome read_error = Reported("ADA.IO_EXCEPTIONS.DEVICE_ERROR : a-textio:778");
  testing::Child_Options closed;
  closed.close_stdin = true;
  testing::Child_Options directory;
  // A directory opens but cannot be read as text, so it fails in the same way as a closed standard
  // input.
  directory.stdin_path = "/tmp";
  for (const auto& options : {closed, directory}) {
    const auto run = testing::Run_Program({testing::Quandrel_Program()}, options);
    EXPECT_EQ(run.out, read_error.out);
    EXPECT_EQ(run.err, read_error.err);
    EXPECT_EQ(run.exit_status, read_error.exit_status);
  }
}

}  // namespace
}  // namespace zorvel
