// Handlers: a catch of Propagation asks Handles whether its choices match, and throws on when
// they do not. A catch of std::exception sees the run-time's exceptions too.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "zorvel/zorvel.h"

using namespace zorvel;

// doc: handler
// The integer that text begins with, or otherwise when it begins with none.
int32_t Number_Or(std::string_view text, int32_t otherwise) {
  try {
    int32_t last = 0;
    return Integer_Text_IO::Get(text, last);
  } catch (const Propagation& raised) {
    if (!Handles(raised, {Data_Error, End_Error})) throw;
    Put_Line("no number in \"" + std::string(text) +
             "\": " + std::string(Exception_Name(Current_Occurrence())) + " " +
             Exception_Message(Current_Occurrence()));
    return otherwise;
  }
}
// doc: end

void Handlers() {
  Integer_Text_IO::Put(Number_Or("42 apples", 0), 0);
  New_Line();
  Integer_Text_IO::Put(Number_Or("apples", 0), 0);
  New_Line();
  // doc: std_exception
  try {
    Integer_Text_IO::Put(Value_Integer("2#102#"));
  } catch (const std::exception& error) {
    Put_Line(error.what());
  }
  // doc: end
}

int main(int argc, char** argv, char** envp) {
  return Process_Entry(argc, argv, envp, Handlers);
}
