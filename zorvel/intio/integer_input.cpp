#include "zorvel/intio/integer_input.h"

#include <optional>
#include <string_view>
#include <utility>

#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/integer_scanners.h"
#include "zorvel/runtime/c_stdio.h"
#include "zorvel/textio/text_input.h"

namespace zorvel {

namespace generic_aux {

namespace {

bool Is_Digit(int c) {
  return c >= '0' && c <= '9';
}

bool Is_Extended_Digit(int c) {
  return Is_Digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Digits as Is_Digit takes them, each after the first possibly preceded by one underscore; a
// second underscore in a row ends the run.
template <class Digit_Test>
bool Load_Run(Text_File file, Literal_Buffer& buffer, int32_t& last, Digit_Test is_digit) {
  int c = generic_aux::Getc(file);
  if (!is_digit(c)) {
    generic_aux::Ungetc(c, file);
    return false;
  }
  bool after_digit;
  do {
    Store_Char(file, c, buffer, last);
    after_digit = c != '_';
    c = generic_aux::Getc(file);
  } while (is_digit(c) || (c == '_' && after_digit));
  generic_aux::Ungetc(c, file);
  return true;
}

// After a decimal numeral: the characters that the loader would go on to take.
bool May_Continue_Literal(char c) {
  return Is_Digit(c) || c == '_' || c == '#' || c == ':' || c == 'E' || c == 'e';
}

// The blanks before a literal on the current line, when the stream's buffer holds them and the
// character after them: they are taken and counted as Get takes them, and the character after
// them, which Get would take and Load_Skip push back, stays where it is. Nothing is taken when
// a terminator or the end of the buffer comes first.
bool Skip_Buffered_Blanks(Text_File file) {
  const std::string_view ahead = c_stdio::Buffered(file->stream);
  std::size_t blanks = 0;
  while (blanks < ahead.size() && Is_Blank(ahead[blanks])) ++blanks;
  if (blanks == ahead.size()) return false;
  const char next = ahead[blanks];
  if (next == LF || (next == FF && file->is_regular_file)) return false;
  c_stdio::Take(file->stream, blanks);
  Advance(file->col, static_cast<int64_t>(blanks));
  return true;
}

// A literal after its leading blanks: sign, numeral, based part, exponent.
void Load_Literal(Text_File file, Literal_Buffer& buffer, int32_t& last) {
  Load(file, buffer, last, '+', '-');
  if (!Load_Digits(file, buffer, last)) return;
  if (Load(file, buffer, last, '#', ':')) {
    const char delimiter = buffer[last - 1];  // only the opening character closes the part
    Load_Extended_Digits(file, buffer, last);
    Load(file, buffer, last, delimiter);
  }
  if (Load(file, buffer, last, 'E', 'e')) {
    Load(file, buffer, last, '+', '-');
    Load_Digits(file, buffer, last);
  }
}

}  // namespace

int Getc(Text_File file) {
  const int c = c_stdio::Getc(file->stream);
  if (c == c_stdio::End_Of_File && c_stdio::Read_Error(file->stream))
    Raise_Exception_Always(Device_Error, "a-tigeau:101");
  return c;
}

int Nextc(Text_File file) {
  const int c = c_stdio::Getc(file->stream);
  if (c == c_stdio::End_Of_File) {
    if (c_stdio::Read_Error(file->stream)) Raise_Exception_Always(Device_Error, "a-tigeau:401");
    return c;
  }
  generic_aux::Ungetc(c, file);
  return c;
}

void Ungetc(int ch, Text_File file) {
  if (ch == c_stdio::End_Of_File) return;
  if (c_stdio::Ungetc(ch, file->stream) == c_stdio::End_Of_File)
    Raise_Exception_Always(Device_Error, "a-tigeau:471");
}

bool Is_Blank(char c) {
  return c == ' ' || c == '\t';
}

void Load_Integer(Text_File file, Literal_Buffer& buffer, int32_t& last) {
  Load_Skip(file);
  Load_Literal(file, buffer, last);
}

// The character Get leaves both read-ahead flags clear, so pushing its character back and
// taking one off the column restores the position before it.
void Load_Skip(Text_File file) {
  Check_Read_Status(file);
  if (!file->line_end_read_ahead && Skip_Buffered_Blanks(file)) return;
  char c;
  do {
    c = Get(file);
  } while (Is_Blank(c));
  generic_aux::Ungetc(static_cast<unsigned char>(c), file);
  --file->col;
}

void Load_Width(Text_File file, int32_t width, Literal_Buffer& buffer, int32_t& last) {
  Check_Read_Status(file);
  if (file->line_end_read_ahead) Raise_Exception_Always(Data_Error, "a-tigeau:369");
  for (int32_t taken = 0; taken < width; ++taken) {
    const int c = generic_aux::Getc(file);
    if (c == c_stdio::End_Of_File) return;
    if (c == LF) {
      generic_aux::Ungetc(c, file);
      return;
    }
    Store_Char(file, c, buffer, last);
  }
}

bool Load(Text_File file, Literal_Buffer& buffer, int32_t& last, char expected) {
  return Load(file, buffer, last, expected, expected);
}

bool Load(Text_File file, Literal_Buffer& buffer, int32_t& last, char expected, char alternative) {
  const int c = generic_aux::Getc(file);
  if (c != expected && c != alternative) {
    generic_aux::Ungetc(c, file);
    return false;
  }
  Store_Char(file, c, buffer, last);
  return true;
}

// The tests are handed over as lambdas, whose calls the compiler can inline in the loop, unlike
// calls through a function pointer.
bool Load_Digits(Text_File file, Literal_Buffer& buffer, int32_t& last) {
  return Load_Run(file, buffer, last, [](int c) { return Is_Digit(c); });
}

bool Load_Extended_Digits(Text_File file, Literal_Buffer& buffer, int32_t& last) {
  return Load_Run(file, buffer, last, [](int c) { return Is_Extended_Digit(c); });
}

void Store_Char(Text_File file, int c, Literal_Buffer& buffer, int32_t& last) {
  Advance(file->col);
  if (last < Buffer_Last) ++last;
  buffer[last - 1] = static_cast<char>(c);
}

int32_t String_Skip(String_Ref str) {
  for (int64_t position = str.First(); position <= str.Last(); ++position) {
    if (!Is_Blank(str[static_cast<int32_t>(position)])) return static_cast<int32_t>(position);
  }
  Raise_Exception_Always(End_Error, "a-tigeau:452");
}

void Check_End_Of_Field(String_Ref field, int64_t cursor, int32_t width) {
  if (cursor > field.Last()) return;
  if (width == 0) Raise_Exception_Always(Data_Error, "a-tigeau:59");
  for (int64_t position = cursor; position <= field.Last(); ++position) {
    if (!Is_Blank(field[static_cast<int32_t>(position)]))
      Raise_Exception_Always(Data_Error, "a-tigeau:64");
  }
}

}  // namespace generic_aux

namespace {

using namespace generic_aux;

// The scanner of each width, chosen by the item's type.
template <class Item>
Item Scan_Item(String_Ref source, int64_t& cursor, int32_t limit) {
  if constexpr (sizeof(Item) == sizeof(int32_t))
    return Scan_Integer(source, cursor, limit);
  else
    return Scan_Long_Long_Integer(source, cursor, limit);
}

// The common literal, an optional sign and up to ten decimal digits followed by a character
// that cannot continue it, when the stream's buffer holds all of it and that character, and its
// value lies in Item: its characters are taken and counted and its value read in one pass, with
// the effect that loading and scanning it would have. Any other literal, one out of range
// included, is left to the loader and the scanner, and nothing is taken.
template <class Item>
std::optional<Item> Take_Plain_Decimal(Text_File file) {
  constexpr std::size_t Max_Digits = 10;  // 9999999999 fits in 64 bits
  const std::string_view ahead = c_stdio::Buffered(file->stream);
  const char lead = ahead.empty() ? '\0' : ahead.front();
  const bool minus = lead == '-';
  // The sign is counted and multiplied rather than tested: a branch on it would be mispredicted
  // as often as the signs of the input vary.
  const std::size_t first_digit = std::size_t{minus} + std::size_t{lead == '+'};
  std::size_t taken = first_digit;
  uint64_t magnitude = 0;
  while (taken < ahead.size() && taken - first_digit < Max_Digits && Is_Digit(ahead[taken])) {
    magnitude = 10 * magnitude + static_cast<uint64_t>(ahead[taken] - '0');
    ++taken;
  }
  if (taken == first_digit || taken == ahead.size() || May_Continue_Literal(ahead[taken]))
    return std::nullopt;
  const int64_t value = (minus ? -1 : 1) * static_cast<int64_t>(magnitude);
  if (!std::in_range<Item>(value)) return std::nullopt;
  c_stdio::Take(file->stream, taken);
  Advance(file->col, static_cast<int64_t>(taken));
  return static_cast<Item>(value);
}

template <class Item>
Item Get_Item(Text_File file, int32_t width) {
  Literal_Buffer buffer;
  int32_t last = 0;
  int64_t cursor = 1;
  if (width == 0) {
    Load_Skip(file);
    if (const std::optional<Item> item = Take_Plain_Decimal<Item>(file)) return *item;
    Load_Literal(file, buffer, last);
  } else {
    Load_Width(file, width, buffer, last);
    cursor = String_Skip({buffer.data(), 1, last});
  }
  const String_Ref field(buffer.data(), 1, last);
  const Item item = Scan_Item<Item>(field, cursor, last);
  Check_End_Of_Field(field, cursor, width);
  return item;
}

template <class Item>
Item Gets_Item(String_Ref from, int32_t& last, const char* malformed) {
  try {
    int64_t cursor = String_Skip(from);
    const Item item = Scan_Item<Item>(from, cursor, from.Last());
    last = static_cast<int32_t>(cursor - 1);
    return item;
  } catch (const Propagation& raised) {
    if (!Handles(raised, {Constraint_Error})) throw;
    Raise_Exception_Always(Data_Error, malformed);
  }
}

}  // namespace

int32_t Get_Int(Text_File file, int32_t width) {
  return Get_Item<int32_t>(file, width);
}

int64_t Get_LLI(Text_File file, int32_t width) {
  return Get_Item<int64_t>(file, width);
}

int32_t Gets_Int(String_Ref from, int32_t& last) {
  return Gets_Item<int32_t>(from, last, "a-tiinau:127");
}

int64_t Gets_LLI(String_Ref from, int32_t& last) {
  return Gets_Item<int64_t>(from, last, "a-tiinau:148");
}

}  // namespace zorvel
