// Text input and output of an integer type. Integer_Text_IO, the program's instance, is for
// the 32-bit Integer; an instance over a 64-bit type works through the 64-bit workers.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zorvel/core/indexed_string.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/integer_input.h"
#include "zorvel/intio/integer_output.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

using Field = int32_t;        // a width, 0 .. Field_Last
using Number_Base = int32_t;  // 2 .. 16

// Get, Put and Image of Num, any signed integer type of at most 64 bits: Integer_Text_IO for
// int32_t, Integer_IO<int64_t> for 64 bits.
template <class Num>
struct Integer_IO {
  static_assert(std::is_integral_v<Num> && std::is_signed_v<Num> && sizeof(Num) <= 8);

  // Whether Num is wider than Integer and so needs the 64-bit workers.
  static constexpr bool Need_LLI = sizeof(Num) > sizeof(int32_t);

  // Read at each Put that is not given a width or a base. The width starts as the length of
  // the longest image of Num: 11 for Integer ("-2147483648").
  static inline Field Default_Width = std::numeric_limits<Num>::digits10 + 2;
  static inline Number_Base Default_Base = 10;

  // One integer from file (see Get_Int). A malformed literal, or one outside Num, raises
  // Data_Error "a-tiinio:69 instantiated at a-inteio:18"; the other exceptions of the worker
  // pass unchanged.
  static Num Get(Text_File file, Field width = 0) {
    Check_Width(width);
    return Converted([&] { return Get_Worker(file, width); },
                     "a-tiinio:69 instantiated at a-inteio:18");
  }
  // The same from Current_Input, with the message "a-tiinio:89 instantiated at a-inteio:18".
  static Num Get(Field width = 0) {
    Check_Width(width);
    return Converted([&] { return Get_Worker(Current_Input(), width); },
                     "a-tiinio:89 instantiated at a-inteio:18");
  }
  // The literal at the start of the string `from`, after blanks; `last` is set to the index of its
  // last character. Data_Error "a-tiinau:127" for a malformed or unrepresentable literal,
  // "a-tiinio:110 instantiated at a-inteio:18" for one outside Num; End_Error "a-tigeau:452" when
  // from is blank.
  static Num Get(String_Ref from, int32_t& last) {
    return Converted(
        [&] {
          if constexpr (Need_LLI)
            return Gets_LLI(from, last);
          else
            return Gets_Int(from, last);
        },
        "a-tiinio:110 instantiated at a-inteio:18");
  }
  // The same for a C++ string, indexed from 1: Get(" 16#FF# rest", last) is 255, last 7.
  static Num Get(std::string_view from, int32_t& last) { return Get(Indexed(from), last); }

  // Writes item right-justified in width: decimal for base 10, based ("16#FF#") otherwise; moved to
  // a new line first when file has a line length and the item would not end on this line.
  static void Put(Text_File file, Num item, Field width = Default_Width,
                  Number_Base base = Default_Base) {
    if constexpr (Need_LLI)
      Put_LLI(file, item, width, base);
    else
      Put_Int(file, item, width, base);
  }
  // The same on Current_Output.
  static void Put(Num item, Field width = Default_Width, Number_Base base = Default_Base) {
    Put(Current_Output(), item, width, base);
  }
  // Fills the string to, justifying the image to its length; Layout_Error when it does not fit.
  static void Put(String_Buffer to, Num item, Number_Base base = Default_Base) {
    if constexpr (Need_LLI)
      Puts_LLI(to, item, base);
    else
      Puts_Int(to, item, base);
  }

  // The image Put writes, as a string; the shortest unless a width is given: Image(255, 0, 16)
  // is "16#FF#", Image(-7, 4) "  -7". Constraint_Error "a-tiinau range check failed" for a
  // width outside 0 .. 255 or a base outside 2 .. 16.
  static std::string Image(Num item, Field width = 0, Number_Base base = Default_Base) {
    if constexpr (Need_LLI)
      return Image_LLI(item, width, base);
    else
      return Image_Int(item, width, base);
  }

 private:
  static auto Get_Worker(Text_File file, Field width) {
    if constexpr (Need_LLI)
      return Get_LLI(file, width);
    else
      return Get_Int(file, width);
  }

  // A width outside Field is refused at the call, before anything is read.
  static void Check_Width(Field width) {
    if (width < 0 || width > Field_Last)
      Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "a-tiinio", 0);
  }

  // The worker's value as Num; a Constraint_Error of the worker, or a value outside Num,
  // becomes Data_Error with message.
  template <class Worker>
  static Num Converted(Worker worker, const char* message) {
    try {
      const auto value = worker();
      if (!std::in_range<Num>(value))
        Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "a-tiinio", 0);
      return static_cast<Num>(value);
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Constraint_Error})) throw;
      Raise_Exception_Always(Data_Error, message);
    }
  }
};

using Integer_Text_IO = Integer_IO<int32_t>;

}  // namespace zorvel
