// Fuzzes text input: a sequence of reading operations over a file of any bytes, LF and FF among
// them, with each buffering of the stream (text_file_runs.h), which must all give the same
// results, exceptions, counters, read-ahead flags and positions. Only End_Error, Data_Error and
// Constraint_Error (an argument of 0) may leave an operation.
//
// Input: one byte N, then N operation bytes (fewer when the input ends first), then the file's
// bytes. An operation byte B selects operation B mod 13 with argument B / 13 (0 .. 19): the
// length of the string read, the spacing, the column or line to go to, or the width.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/text_file_runs.h"
#include "zorvel/intio/integer_text_io.h"
#include "zorvel/textio/text_input.h"
#include "zorvel/textio/text_output.h"

namespace {

using namespace zorvel;
using fuzzing::Trace;

enum class Operation {
  Get_Character,
  Get_String,
  Get_Line_Into,
  Get_Line_Whole,
  Skip_Line,
  Skip_Page,
  End_Of_Line,
  End_Of_Page,
  End_Of_File,
  Look_Ahead,
  Set_Col,
  Set_Line,
  Get_Integer,
};
constexpr int Operation_Count = 13;

// An item of exactly Length characters, so that a store past it is a heap overflow.
String_Buffer Item_Of(std::vector<char>& item) {
  return {item.data(), 1, static_cast<int32_t>(item.size())};
}

void Run(Operation operation, int32_t argument, Text_File file, Trace& trace) {
  std::vector<char> item(static_cast<std::size_t>(argument));
  switch (operation) {
    case Operation::Get_Character:
      return trace.Add(static_cast<unsigned char>(Get(file)));
    case Operation::Get_String:
      Get(file, Item_Of(item));
      return trace.Add({item.data(), item.size()});
    case Operation::Get_Line_Into: {
      const int64_t last = Get_Line(file, Item_Of(item));
      trace.Add(last);
      return trace.Add({item.data(), static_cast<std::size_t>(last)});
    }
    case Operation::Get_Line_Whole:
      return trace.Add(Get_Line(file));
    case Operation::Skip_Line:
      return Skip_Line(file, argument);
    case Operation::Skip_Page:
      return Skip_Page(file);
    case Operation::End_Of_Line:
      return trace.Add(End_Of_Line(file));
    case Operation::End_Of_Page:
      return trace.Add(End_Of_Page(file));
    case Operation::End_Of_File:
      return trace.Add(End_Of_File(file));
    case Operation::Look_Ahead: {
      char next = 'x';
      bool end_of_line = false;
      Look_Ahead(file, next, end_of_line);
      trace.Add(static_cast<unsigned char>(next));
      return trace.Add(end_of_line);
    }
    case Operation::Set_Col:
      return Set_Col(file, argument);
    case Operation::Set_Line:
      return Set_Line(file, argument);
    case Operation::Get_Integer:
      return trace.Add(Integer_Text_IO::Get(file, argument));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(data[0], size - 1);
  const std::basic_string_view<uint8_t> operations(data + 1, count);
  const std::string_view contents(reinterpret_cast<const char*>(data + 1 + count),
                                  size - 1 - count);
  fuzzing::Require_Same_Runs(contents, [&](Text_File file, Trace& trace) {
    for (const uint8_t byte : operations) {
      const auto operation = static_cast<Operation>(byte % Operation_Count);
      trace.Add_Outcome([&](Trace& t) { Run(operation, byte / Operation_Count, file, t); },
                        {End_Error, Data_Error, Constraint_Error});
      trace.Add_Position(file);
    }
  });
  return 0;
}
