// The operations a program needs every day, each once: columns, single characters, a line into
// a buffer, images as strings, the wider and unsigned Value_ forms, a parse that raises nothing,
// the program's arguments and its exit status.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zorvel/zorvel.h"

// doc: arguments
// The program's arguments as Process_Entry recorded them; 0 is the program's own name.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  for (int32_t k = 0; k < zorvel::Arg_Count(); ++k) {
    std::string argument(static_cast<std::size_t>(zorvel::Len_Arg(k)), ' ');
    zorvel::Fill_Arg(argument.data(), k);  // no NUL is written; k must be below Arg_Count
    arguments.push_back(argument);
  }
  return arguments;
}
// doc: end

void Everyday() {
  using namespace zorvel;

  // doc: columns
  Put("name");
  Set_Col(10);  // blanks up to column 10
  Put_Line("value");
  Put("width");
  Set_Col(10);
  Integer_Text_IO::Put(42, 0);
  New_Line();
  // doc: end

  // doc: characters
  Text_File file = nullptr;
  File_Guard closing(file);
  Create(file, Text_Mode::Out_File, "");
  Put_Line(file, "ab");
  Put_Line(file, "a line longer than the buffer");
  Reset(file, Text_Mode::In_File);
  const char first = Get(file);  // one character
  Skip_Line(file);               // the rest of the line, "b", is passed over
  char buffer[8];
  const int64_t last = Get_Line(file, String_Buffer(buffer, 1, 8));  // the index of the last
  Put_Line(std::string(1, first) + ", then \"" + std::string(buffer, last) + "\"");
  Put_Line("the rest: \"" + Get_Line(file) + "\"");  // a full buffer leaves the line unfinished
  // doc: end

  // doc: images
  std::string field(8, '*');
  Integer_Text_IO::Put(String_Buffer(field.data(), 1, 8), 255, 16);  // fills the whole string
  Put_Line(field + "|" + Integer_Text_IO::Image(255) + "|" + Integer_Text_IO::Image(-7, 4) + "|" +
           Integer_IO<int64_t>::Image(INT64_MAX, 0, 16));
  // doc: end

  // doc: values
  const int64_t large = Value_Long_Long_Integer("9_000_000_000");
  const uint32_t mask = Value_Unsigned("16#FFFF_FFFF#");
  const uint64_t all = Value_Long_Long_Unsigned("18446744073709551615");
  Put_Line(std::to_string(large) + " " + std::to_string(mask) + " " + std::to_string(all));
  // doc: end

  // doc: try_value
  for (const std::string_view text : {"16#FF#", " 42x", "99999999999"}) {
    const Parsed<int32_t> parsed = Try_Value_Integer(text);  // raises nothing
    if (parsed) {
      Put_Line(std::string(text) + " is " + std::to_string(parsed.value));
    } else {
      Put_Line(std::string(text) + ": " + parsed.failure.Message() + ", at " +
               std::to_string(parsed.position));
    }
  }
  // doc: end

  // doc: exit_status
  const std::vector<std::string> arguments = Arguments();
  if (arguments.size() > 1) {
    Put_Line("unexpected argument: " + arguments[1]);
    Set_Exit_Status(2);  // what Process_Entry returns, unless an exception ends the run
  }
  // doc: end
}

int main(int argc, char** argv, char** envp) {
  return zorvel::Process_Entry(argc, argv, envp, Everyday);
}
