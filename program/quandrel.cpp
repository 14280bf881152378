#include "program/quandrel.h"

#include <cstdint>

#include "zorvel/core/indexed_string.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/integer_text_io.h"
#include "zorvel/textio/text_output.h"

namespace program {

using namespace zorvel;

namespace {

// The subtype of the one number the program accepts.
using tinynumber = int32_t;
constexpr tinynumber tinynumber_First = 1;
constexpr tinynumber tinynumber_Last = 5;

}  // namespace

// "quandrel:9" is a fixed text of the report that names the read and its range check, not a
// line of this file (docs/architecture.md, Names and messages).
void quandrel() {
  Put(Indexed(" please enter an integer in the range 1 to 5 "));
  const int32_t value = Integer_Text_IO::Get(0);
  if (value < tinynumber_First || value > tinynumber_Last)
    Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "quandrel", 9);
  const tinynumber number = value;
  New_Line(1);
  Put(Indexed(" you entered: "));
  Integer_Text_IO::Put(number, Integer_Text_IO::Default_Width, Integer_Text_IO::Default_Base);
}

}  // namespace program
