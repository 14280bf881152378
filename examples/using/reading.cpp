// Reading integers until the end of a file: what a failed Get leaves behind, and two ways on.
#include <algorithm>
#include <cstdint>
#include <string>

#include "zorvel/zorvel.h"

using namespace zorvel;

// doc: skip_line
// The sum of the integers in file, any number a line; a line with anything else is reported and
// the rest of it skipped.
int64_t Sum_Of_Integers(Text_File file) {
  int64_t sum = 0;
  for (;;) {
    try {
      sum += Integer_Text_IO::Get(file);
    } catch (const Propagation& raised) {
      if (Handles(raised, {End_Error})) return sum;  // nothing but blanks and line ends was left
      if (!Handles(raised, {Data_Error})) throw;
      Put_Line("line " + std::to_string(Line(file)) + " skipped");
      Skip_Line(file);  // the character that stopped Get is still there: pass it
    }
  }
}
// doc: end

// doc: words
// The same sum, reading each line as text: a word that is not an integer is reported, and the
// rest of its line is still read.
int64_t Sum_Of_Words(Text_File file) {
  int64_t sum = 0;
  while (!End_Of_File(file)) {
    const std::string line = Get_Line(file);
    for (std::size_t start = line.find_first_not_of(' '); start != std::string::npos;
         start = line.find_first_not_of(' ', start)) {
      const std::size_t end = std::min(line.find(' ', start), line.size());
      const std::string word = line.substr(start, end - start);
      if (const Parsed<int32_t> parsed = Try_Value_Integer(word)) {
        sum += parsed.value;
      } else {
        Put_Line("not an integer: " + word + " (" + parsed.failure.Message() + ")");
      }
      start = end;
    }
  }
  return sum;
}
// doc: end

void Reading() {
  // doc: file
  Text_File file = nullptr;
  File_Guard closing(file);  // closes the file however Reading is left
  Create(file, Text_Mode::Out_File, "");
  Put_Line(file, "10 20");
  Put_Line(file, " x7 30");
  Put_Line(file, "40");
  Put_Line(file, "");
  Put_Line(file, "  ");  // blanks and an empty line after the last number
  Reset(file, Text_Mode::In_File);
  Put_Line("sum " + std::to_string(Sum_Of_Integers(file)));
  Reset(file);  // from the start again
  Put_Line("sum " + std::to_string(Sum_Of_Words(file)));
  // doc: end
}

int main(int argc, char** argv, char** envp) {
  return Process_Entry(argc, argv, envp, Reading);
}
