// Integer images in other bases, and based literals read back.
#include <cstdint>
#include <string>

#include "zorvel/zorvel.h"

using namespace zorvel;

void Integers() {
  // doc: output
  Integer_Text_IO::Put(255);         // decimal, right-justified in Default_Width (11)
  Integer_Text_IO::Put(255, 8, 16);  // based, in 8 columns
  Put(' ');
  Integer_Text_IO::Put(-255, 0, 2);  // width 0: the shortest image
  New_Line();
  Integer_IO<int64_t>::Put(INT64_MIN, 0, 16);
  New_Line();
  // doc: end

  // doc: input
  int32_t last = 0;
  Integer_Text_IO::Put(Integer_Text_IO::Get("16#FF# and more", last), 0);
  Integer_Text_IO::Put(last);  // the index of the literal's last character, from 1
  New_Line();
  const std::string digits = "ff";  // bare hexadecimal digits become a based literal
  Integer_Text_IO::Put(Value_Integer("16#" + digits + "#"), 0);
  New_Line();
  Integer_Text_IO::Put(Value_Integer("1_000"), 0);
  Integer_Text_IO::Put(Value_Integer("2#1#E10"), 6);
  New_Line();
  // doc: end
}

int main(int argc, char** argv, char** envp) {
  return Process_Entry(argc, argv, envp, Integers);
}
