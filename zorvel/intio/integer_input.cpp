#include "zorvel/intio/integer_input.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/internal/integer_images.h"
#include "zorvel/intio/internal/integer_input.h"
#include "zorvel/intio/internal/integer_scanners.h"

namespace zorvel {

namespace detail {

namespace {

// A space or a horizontal tab.
bool Is_Blank(char c) {
  return c == ' ' || c == '\t';
}

// What a loader sees where there is no character to load: the end of the file, or the end of
// the bytes held.
constexpr int No_Character = -1;

// The file as the loaders read it: Next looks at the next character, Take takes it into the
// buffer and counts it in the column.
class File_Source {
 public:
  File_Source(Text_File file, Literal_Buffer& buffer, int32_t& last)
      : file_(file), buffer_(buffer), last_(last) {}

  int Next() {
    next_ = Next_Input(file_, "a-tigeau:101");
    return next_;
  }

  // Takes the character that Next saw. Once the buffer is full, the character at its last
  // index is replaced, and the buffer no longer holds the literal.
  void Take() {
    Take_Input(file_, 1);
    if (last_ < Field_Last)
      ++last_;
    else
      overran_ = true;
    buffer_[last_ - 1] = static_cast<char>(next_);
  }

  // Whether a character was taken past the buffer's end.
  bool Overran() const { return overran_; }

 private:
  Text_File file_;
  Literal_Buffer& buffer_;
  int32_t& last_;
  int next_ = No_Character;
  bool overran_ = false;
};

// The bytes that the stream holds, as the loaders would read them; nothing is taken from the
// stream. Loaded is how many the loaders took.
class Held_Source {
 public:
  explicit Held_Source(std::string_view held) : held_(held) {}

  int Next() const {
    return loaded_ < held_.size() ? static_cast<unsigned char>(held_[loaded_]) : No_Character;
  }
  void Take() { ++loaded_; }
  std::size_t Loaded() const { return loaded_; }

 private:
  std::string_view held_;
  std::size_t loaded_ = 0;
};

// Loads the next character if it is expected or alternative.
template <class Source>
bool Load(Source& source, int expected, int alternative) {
  const int c = source.Next();
  if (c != expected && c != alternative) return false;
  source.Take();
  return true;
}

// Digits as is_digit takes them, each after the first possibly preceded by one underscore; a
// second underscore in a row ends the run. The test is handed over as a lambda, whose calls the
// compiler can inline in the loop.
template <class Source, class Digit_Test>
bool Load_Run(Source& source, Digit_Test is_digit) {
  int c = source.Next();
  if (!is_digit(c)) return false;
  bool after_digit;
  do {
    source.Take();
    after_digit = c != '_';
    c = source.Next();
  } while (is_digit(c) || (c == '_' && after_digit));
  return true;
}

template <class Source>
bool Load_Digits(Source& source) {
  return Load_Run(source, [](int c) { return Is_Decimal_Digit(c); });
}

// A literal after its leading blanks: sign, numeral, based part, exponent. Only the character
// that opened a based part closes it.
template <class Source>
void Load_Literal(Source& source) {
  Load(source, '+', '-');
  if (!Load_Digits(source)) return;
  const int delimiter = source.Next();
  if (Load(source, '#', ':')) {
    Load_Run(source, [](int c) { return Is_Extended_Digit(c); });
    Load(source, delimiter, delimiter);
  }
  if (Load(source, 'E', 'e')) {
    Load(source, '+', '-');
    Load_Digits(source);
  }
}

// Skips blanks and terminators (counting them) up to a character, which stays unread.
// The character Get leaves both read-ahead flags clear, so putting it back restores the
// position before it.
void Load_Skip(Text_File file) {
  Check_Read_Status(file);
  if (!file->line_end_read_ahead && Skip_Held_Blanks(file)) return;
  char c;
  do {
    c = Get(file);
  } while (Is_Blank(c));
  Unget_Character(file, c, "a-tigeau:471");
}

// Loads up to width characters of the current line, blanks included.
void Load_Width(Text_File file, int32_t width, Literal_Buffer& buffer, int32_t& last) {
  Check_Read_Status(file);
  if (file->line_end_read_ahead) Raise_Exception_Always(Data_Error, "a-tigeau:369");
  File_Source source(file, buffer, last);
  for (int32_t taken = 0; taken < width; ++taken) {
    const int c = source.Next();
    if (c == No_Character || c == LF) return;
    source.Take();
  }
}

// The index of the first non-blank character of str; End_Error "a-tigeau:452" when there is none.
int32_t String_Skip(String_Ref str) {
  for (int64_t position = str.First(); position <= str.Last(); ++position) {
    if (!Is_Blank(str[static_cast<int32_t>(position)])) return static_cast<int32_t>(position);
  }
  Raise_Exception_Always(End_Error, "a-tigeau:452");
}

// After a scan of field that stopped at cursor: with width 0 the whole field must have been used
// (Data_Error "a-tigeau:59"); with a width only blanks may follow (Data_Error "a-tigeau:64").
void Check_End_Of_Field(String_Ref field, int64_t cursor, int32_t width) {
  if (cursor > field.Last()) return;
  if (width == 0) Raise_Exception_Always(Data_Error, "a-tigeau:59");
  for (int64_t position = cursor; position <= field.Last(); ++position) {
    if (!Is_Blank(field[static_cast<int32_t>(position)]))
      Raise_Exception_Always(Data_Error, "a-tigeau:64");
  }
}

}  // namespace

void Load_Integer(Text_File file, Literal_Buffer& buffer, int32_t& last) {
  Load_Skip(file);
  File_Source source(file, buffer, last);
  Load_Literal(source);
}

}  // namespace detail

namespace {

using namespace detail;

// The value of a loaded field from what its scan gave: the scan's failure is raised, then the
// end of the field checked.
template <class Item>
Item Value_Of_Field(String_Ref field, const Scanned<Item>& scanned, int32_t width) {
  int64_t cursor;
  const Item item = Value_Or_Raise(scanned, cursor);
  Check_End_Of_Field(field, cursor, width);
  return item;
}

// The length of the literal that the loaders would load from the bytes held, when they hold it
// and the character after it and it fits the buffer; 0 otherwise, and for a literal of no
// characters, which the loaders then find to be one too.
std::size_t Held_Literal(std::string_view held) {
  Held_Source source(held);
  Load_Literal(source);
  const std::size_t loaded = source.Loaded();
  return loaded < held.size() && loaded <= Field_Last ? loaded : 0;
}

// Short decimal literals read eight characters at a time, with no branch on their length: on
// literals of mixed lengths the exit of a digit loop is a branch that no predictor foresees,
// and it cost more than the rest of the common path. A word holds eight characters, the first in
// its lowest byte; the test is a little-endian one.

constexpr uint64_t Each_Byte = 0x0101010101010101;

uint64_t Word_At(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// How many of word's characters, from the first, are decimal digits (8 when all are). A byte is
// a digit when its high nibble is 3, and still is with 6 added; a carry out of a byte comes only
// from one that is not a digit, and only disturbs the bytes after it.
unsigned Leading_Digits(uint64_t word) {
  constexpr uint64_t High_Nibbles = 0xF0 * Each_Byte;
  const uint64_t not_digit = ((word & High_Nibbles) ^ (0x30 * Each_Byte)) |
                             (((word + 0x06 * Each_Byte) & High_Nibbles) ^ (0x30 * Each_Byte));
  // The low bit of each byte of not_digit that is not zero, with no carry between bytes, and a
  // mark past the last byte's, so that no branch on an empty word is needed.
  const uint64_t marks =
      ((((not_digit & (0x7F * Each_Byte)) + 0x7F * Each_Byte) | not_digit) >> 7 & Each_Byte) |
      uint64_t{1} << 63;
  return (static_cast<unsigned>(std::countr_zero(marks)) + 1) / 8;
}

// The value of word's first count characters, decimal digits, count 0 .. 8: moved to the top of
// the word, behind leading zeros, and then combined in pairs, fours and eights.
uint64_t Digits_Value(uint64_t word, unsigned count) {
  const unsigned shift = 4 * (8 - count);  // twice, as a shift by 64 is not defined
  uint64_t digits = (word & (0x0F * Each_Byte)) << shift << shift;
  digits = digits * 10 + (digits >> 8);
  constexpr uint64_t Bytes_0_4 = 0x000000FF000000FF;
  return ((digits & Bytes_0_4) * (100 + (uint64_t{1000000} << 32)) +
          ((digits >> 16) & Bytes_0_4) * (1 + (uint64_t{10000} << 32))) >>
         32;
}

// A sign and 1 .. 15 decimal digits at the start of the bytes held, followed by a character that
// does not go on the literal ("_", "#", ":", "E" or "e" would) and with a value in Item: the
// common literal in its most frequent form, which the loaders would load and scan to the same
// value. Its length, with item set; 0 for any other literal, or when fewer than 17 bytes are
// held.
template <class Item>
std::size_t Held_Short_Decimal(std::string_view held, Item& item) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  constexpr std::size_t Sign_And_Two_Words = 17;
  if (held.size() < Sign_And_Two_Words) return 0;
  const bool minus = held[0] == '-';
  const std::size_t sign = minus || held[0] == '+' ? 1 : 0;
  const char* const digits = held.data() + sign;
  const uint64_t first = Word_At(digits);
  const uint64_t second = Word_At(digits + 8);
  const unsigned in_first = Leading_Digits(first);
  // The second word's digits go on the literal only when the first holds nothing else.
  const unsigned in_second = Leading_Digits(second) & (0U - (in_first >> 3));
  const unsigned count = in_first + in_second;
  if (count == 0 || count == 16) return 0;
  const char after = digits[count];
  if (after == '_' || after == '#' || after == ':' || after == 'E' || after == 'e') return 0;
  const uint64_t magnitude = Digits_Value(first, in_first) * Powers_Of_Ten<uint64_t>[in_second] +
                             Digits_Value(second, in_second);
  return Take_Signed(magnitude, minus, item) ? sign + count : 0;
}

// The common literal (Common_Literal) at the start of the bytes held, when they hold the
// character after it too: that character ends what the loaders would load, which is then
// exactly the literal, and their scan would give the same value. Its length, 0 otherwise.
template <class Item>
std::size_t Held_Common_Literal(std::string_view held, Item& item) {
  // A literal that fits the buffer, and the character after it.
  const auto limit = static_cast<int32_t>(std::min<std::size_t>(held.size(), Field_Last + 1));
  int64_t cursor = 1;
  Handed_On<std::make_unsigned_t<Item>> handed_on;
  if (!Common_Literal<Item>({held.data(), 1, limit}, cursor, limit, item, handed_on) ||
      cursor > limit)
    return 0;
  return static_cast<std::size_t>(cursor - 1);
}

template <class Item>
Item Get_Item(Text_File file, int32_t width) {
  const File_Lock hold(file);
  Literal_Buffer buffer;
  int32_t last = 0;
  int64_t cursor = 1;
  if (width == 0) {
    Load_Skip(file);
    const std::string_view held = Held_Input(file);
    Item item;
    if (const std::size_t length = Held_Short_Decimal(held, item)) {
      Take_Input(file, length);
      return item;
    }
    if (const std::size_t length = Held_Common_Literal(held, item)) {
      Take_Input(file, length);
      return item;
    }
    if (const std::size_t loaded = Held_Literal(held)) {
      Take_Input(file, loaded);  // the bytes stay in the stream's buffer until it reads again
      // The common path has just failed on these bytes: the full scan reads them.
      const String_Ref field(held.data(), 1, static_cast<int32_t>(loaded));
      return Value_Of_Field<Item>(field, Full_Scan<Item>(field, 1, field.Last()), 0);
    }
    File_Source source(file, buffer, last);
    Load_Literal(source);
    // Consumed whole, but what the buffer kept is not the literal: scanning it would give
    // another value (261 zeros and "1817737676" kept as 254 zeros and "6").
    if (source.Overran()) Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "a-tiinio", 0);
  } else {
    Load_Width(file, width, buffer, last);
    cursor = String_Skip({buffer.data(), 1, last});
  }
  const String_Ref field(buffer.data(), 1, last);
  return Value_Of_Field<Item>(field, Scan_Literal<Item>(field, cursor, last), width);
}

template <class Item>
Item Gets_Item(String_Ref from, int32_t& last, const char* malformed) {
  try {
    int64_t cursor = String_Skip(from);
    const Item item = Value_Or_Raise(Scan_Literal<Item>(from, cursor, from.Last()), cursor);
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
