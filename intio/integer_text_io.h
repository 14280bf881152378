// Text input and output of an integer type. Integer_Text_IO, the program's instance, is for
// the 32-bit Integer; an instance over a 64-bit type works through the 64-bit workers.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "intio/integer_output.h"
#include "runtime/indexed_string.h"
#include "textio/text_files.h"

namespace zorvel {

using Field = int32_t;        // a width, 0 .. 255
using Number_Base = int32_t;  // 2 .. 16

template <class Num>
struct Integer_IO {
  static_assert(std::is_integral_v<Num> && std::is_signed_v<Num> && sizeof(Num) <= 8);

  // Whether Num is wider than Integer and so needs the 64-bit workers.
  static constexpr bool Need_LLI = sizeof(Num) > sizeof(int32_t);

  // Read at each Put that is not given a width or a base. The width starts as the length of
  // the longest image of Num: 11 for Integer ("-2147483648").
  static inline Field Default_Width = std::numeric_limits<Num>::digits10 + 2;
  static inline Number_Base Default_Base = 10;

  // Item right-justified in Width: decimal for base 10, based ("16#FF#") otherwise; moved to a
  // new line first when File has a line length and the item would not end on this line.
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
  // Fills To, justifying the image to its length; Layout_Error when it does not fit.
  static void Put(String_Buffer to, Num item, Number_Base base = Default_Base) {
    if constexpr (Need_LLI)
      Puts_LLI(to, item, base);
    else
      Puts_Int(to, item, base);
  }
};

using Integer_Text_IO = Integer_IO<int32_t>;

}  // namespace zorvel
