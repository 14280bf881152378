// Text input and output of an integer type. Integer_Text_IO, the program's instance, is for
// the 32-bit Integer; an instance over a 64-bit type works through the 64-bit workers.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "exceptions/occurrences.h"
#include "intio/integer_input.h"
#include "runtime/indexed_string.h"
#include "textio/text_files.h"

namespace zorvel {

using Field = int32_t;  // a width, 0 .. 255

template <class Num>
struct Integer_IO {
  static_assert(std::is_integral_v<Num> && std::is_signed_v<Num> && sizeof(Num) <= 8);

  // Whether Num is wider than Integer and so needs the 64-bit workers.
  static constexpr bool Need_LLI = sizeof(Num) > sizeof(int32_t);

  // One integer from File (see Get_Int). A malformed literal, or one outside Num, raises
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
  // The literal at the start of From after blanks; Last is set to the index of its last
  // character. Data_Error "a-tiinau:127" for a malformed or unrepresentable literal, "a-tiinio:110
  // instantiated at a-inteio:18" for one outside Num; End_Error "a-tigeau:452" for a blank From.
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

 private:
  static auto Get_Worker(Text_File file, Field width) {
    if constexpr (Need_LLI)
      return Get_LLI(file, width);
    else
      return Get_Int(file, width);
  }

  // A width outside Field is refused at the call, before anything is read.
  static void Check_Width(Field width) {
    if (width < 0 || width > generic_aux::Buffer_Last)
      Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "a-tiinio", 0);
  }

  // The worker's value as Num; a Constraint_Error of the worker, or a value outside Num,
  // becomes Data_Error with Message.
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
