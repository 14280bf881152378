#include "zorvel/textio/text_input.h"
#include "zorvel/textio/internal/text_input.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace zorvel {

namespace {

constexpr int End = c_stdio::End_Of_File;

// The character layer: straight on the file's stream, no check, no counter moved.

// The next byte 0 .. 255, or End at the end of the file; Device_Error "a-textio:778" on a read
// error.
int Getc(Text_File file) {
  const int c = c_stdio::Getc(file->stream);
  if (c == End && c_stdio::Read_Error(file->stream))
    Raise_Exception_Always(Device_Error, "a-textio:778");
  return c;
}

// The next byte left in the stream, or End, without taking it; Device_Error "a-textio:962" on a
// read error, "a-textio:967" when the stream refuses the byte back.
int Nextc(Text_File file) {
  const int c = c_stdio::Getc(file->stream);
  if (c == End) {
    if (c_stdio::Read_Error(file->stream)) Raise_Exception_Always(Device_Error, "a-textio:962");
    return End;
  }
  if (c_stdio::Ungetc(c, file->stream) == End) Raise_Exception_Always(Device_Error, "a-textio:967");
  return c;
}

// Pushes ch back; End is ignored. Device_Error "a-textio:1792" when the stream refuses it.
void Ungetc(int ch, Text_File file) {
  if (ch == End) return;
  if (c_stdio::Ungetc(ch, file->stream) == End)
    Raise_Exception_Always(Device_Error, "a-textio:1792");
}

// FF ends a page only on a regular file.
bool Page_Terminator(Text_File file, int c) {
  return c == FF && file->is_regular_file;
}

void Count_Line(Text_File file) {
  Advance(file->line);
  file->col = 1;
}

void Count_Page(Text_File file) {
  Advance(file->page);
  file->line = 1;
}

// Counts the line terminator just passed, and the page terminator read ahead with it; true when
// there was one.
bool Count_Line_End(Text_File file) {
  Count_Line(file);
  if (!file->page_end_read_ahead) return false;
  file->page_end_read_ahead = false;
  Count_Page(file);
  return true;
}

// After a line terminator has been taken: counts it and, on a regular file, takes a page
// terminator that follows; end_ends_page counts the end of the file as one too.
void Finish_Line(Text_File file, bool end_ends_page) {
  if (Count_Line_End(file) || !file->is_regular_file) return;
  const int c = Getc(file);
  if (c == FF || (end_ends_page && c == End))
    Count_Page(file);
  else
    Ungetc(c, file);
}

// Passes the terminators read ahead, counting the line but not the page.
void Pass_Read_Ahead_Line(Text_File file) {
  file->line_end_read_ahead = false;
  file->page_end_read_ahead = false;
  Count_Line(file);
}

// Takes the LF that ends the line ahead when it comes next.
enum class Next { End, Data, Line_End };
Next Read_Ahead_Line_End(Text_File file) {
  const int c = Getc(file);
  if (c == End) return Next::End;
  if (c != LF) {
    Ungetc(c, file);
    return Next::Data;
  }
  file->line_end_read_ahead = true;
  return Next::Line_End;
}

bool Page_Or_File_Ends_Next(Text_File file) {
  const int c = Nextc(file);
  return c == FF || c == End;
}

enum class Read_End { Delimiter, Full, End_Of_File };

// Takes characters with Getc until delimiter comes (taken, not stored), size are stored (nothing
// more is taken) or the file ends, and hands them to store (a block's address and length) in
// order; count is the number stored. What the stream holds in its buffer is searched and stored
// a block at a time, with the effect of as many Getc calls; the first clear bytes it holds are
// known to hold no delimiter and are not searched again. An empty buffer is filled by Getc,
// whose byte is stepped back over so that the block is searched and stored whole; where the
// buffer is not reached into, the byte goes on alone.
template <class Store>
Read_End Read_Until(Text_File file, char delimiter, std::size_t size, std::size_t& count,
                    Store store, std::size_t clear = 0) {
  count = 0;
  while (count < size) {
    const std::string_view buffered = c_stdio::Buffered(file->stream);
    if (buffered.empty()) {
      const int c = Getc(file);
      if (c == End) return Read_End::End_Of_File;
      if (c_stdio::Reaches_Into_Buffer && c_stdio::Ungetc(c, file->stream) != End) continue;
      if (c == static_cast<unsigned char>(delimiter)) return Read_End::Delimiter;
      const char item = static_cast<char>(c);
      store(&item, 1);
      ++count;
      continue;
    }
    const std::string_view searched = buffered.substr(0, size - count);
    const std::size_t skipped = std::min(std::exchange(clear, 0), searched.size());
    const auto* found = static_cast<const char*>(
        std::memchr(searched.data() + skipped, delimiter, searched.size() - skipped));
    const std::size_t taken =
        found != nullptr ? static_cast<std::size_t>(found - searched.data()) : searched.size();
    store(searched.data(), taken);
    count += taken;
    c_stdio::Take(file->stream, taken + (found != nullptr ? 1 : 0));
    if (found != nullptr) return Read_End::Delimiter;
  }
  return Read_End::Full;
}

// The next character that is not a terminator, counting the terminators before it.
char Take_Data_Character(Text_File file, const char* end_message) {
  for (;;) {
    const int c = Getc(file);
    if (c == End) Raise_Exception_Always(End_Error, end_message);
    if (c == LF) {
      Count_Line(file);
    } else if (Page_Terminator(file, c)) {
      Count_Page(file);
    } else {
      Advance(file->col);
      return static_cast<char>(c);
    }
  }
}

// Takes the line on from the stream into store (as Read_Until hands on), as Get_Line does: until
// the line terminator (taken and counted, with a page terminator after it on a regular file),
// the end of the file or size characters (the terminator stays unread). Returns the number
// stored. At the end of the file there is no line to take. The first clear bytes the stream
// holds are known to hold no terminator.
template <class Store>
std::size_t Take_Line(Text_File file, std::size_t size, Store store, std::size_t clear = 0) {
  std::size_t stored = 0;
  const Read_End end = Read_Until(file, LF, size, stored, store, clear);
  if (end == Read_End::End_Of_File && stored == 0)
    Raise_Exception_Always(End_Error, "a-textio:631");
  if (end == Read_End::Full) {
    Advance(file->col, static_cast<int64_t>(size));
    return size;
  }
  Finish_Line(file, false);
  return stored;
}

// Passes a line terminator read ahead, as the end of an empty line; true when there was one.
bool Pass_Line_End_Read_Ahead(Text_File file) {
  if (!file->line_end_read_ahead) return false;
  file->line_end_read_ahead = false;
  Finish_Line(file, false);
  return true;
}

// Whether the file may be read on the stream's buffer with no call: open for reading, with no
// terminator read ahead and no other thread to lock out. A file that is not takes the full path,
// whose checks then fail or whose lock is then taken.
bool Unlocked_Reader(Text_File file) {
  return c_stdio::Single_Threaded() && file != nullptr && file->mode <= File_Mode::Inout_File &&
         !file->line_end_read_ahead;
}

// Takes the rest of the line as Take_Line does when the stream holds it whole, at most size
// characters, with its terminator and, on a regular file, the byte after that: the terminator
// is counted, and a page terminator after it taken and counted. Returns the line's characters,
// which stay in the stream's buffer until it reads again. When the stream does not hold them so,
// nothing is taken, and the view returned has no data (a line held, even an empty one, has).
[[gnu::always_inline]] inline std::string_view Take_Held_Line(Text_File file, std::size_t size) {
  const std::string_view held = c_stdio::Buffered(file->stream);
  if (held.empty()) return {};  // an empty stream's buffer may be null
  const auto* end =
      static_cast<const char*>(std::memchr(held.data(), LF, std::min(held.size(), size)));
  if (end == nullptr) return {};
  const auto length = static_cast<std::size_t>(end - held.data());
  const bool regular = file->is_regular_file;
  if (regular && length + 1 == held.size()) return {};
  const bool page_end = regular && held[length + 1] == FF;
  c_stdio::Take(file->stream, length + (page_end ? 2 : 1));
  Count_Line(file);
  if (page_end) Count_Page(file);
  return {held.data(), length};
}

// The lengths of the last and the longest line that the function form of Get_Line has gathered
// in this thread (up to Longest_Kept). A line is gathered in a string of the last one's capacity
// at first, so that lines of like lengths are copied once, with no string grown on the way. A
// string that outgrows it doubles while it is short (under Long_Line); past that it goes at once
// to the longest line's capacity where that is larger, the size of block that the long lines
// before it had and that the allocator has at hand: doubling past the sizes freed before takes
// fresh memory, a page fault per 4 KB, dearer than reading those bytes (64 KB lines between
// short ones took seven times as long, the C library giving freed memory back and faulting it in
// again). A string left with more than twice its line's capacity is shrunk to it, so that a
// short line does not hold that room.
thread_local std::size_t Last_Gathered = 0;
thread_local std::size_t Longest_Gathered = 0;
constexpr std::size_t Longest_Kept = std::size_t{32} << 20;
constexpr std::size_t Long_Line = std::size_t{8} << 10;

// Appends a block to the line being gathered, growing it as above.
void Gather(std::string& line, const char* block, std::size_t size) {
  if (size > line.capacity() - line.size()) {
    const std::size_t grown = std::max(line.size() + size, 2 * line.capacity());
    line.reserve(grown < Long_Line ? grown : std::max(grown, Longest_Gathered));
  }
  line.append(block, size);
}

// The stream read while a line terminator is read ahead: it comes first.
Stream_Element_Offset Read_After_Line_End(Text_File file, Stream_Element_Buffer item) {
  if (item.Empty()) return int64_t{item.First()} - 1;  // nothing can be stored
  if (file->page_end_read_ahead) {
    c_stdio::Ungetc(FF, file->stream);
    file->page_end_read_ahead = false;
  }
  file->line_end_read_ahead = false;
  item[item.First()] = LF;
  if (item.Length() == 1) return item.Last();
  const std::size_t count = c_stdio::Read_Block(
      item.Data() + 1, static_cast<std::size_t>(item.Length() - 1), file->stream);
  return item.First() + static_cast<int64_t>(count);
}

}  // namespace

// The byte read to look at is pushed back at once, which is never refused: the stream has
// just given it.
int Next_Input(Text_File file, const char* read_error) {
  if (const std::string_view held = Held_Input(file); !held.empty())
    return static_cast<unsigned char>(held.front());
  const int c = c_stdio::Getc(file->stream);
  if (c == End) {
    if (c_stdio::Read_Error(file->stream)) Raise_Exception_Always(Device_Error, read_error);
    return End;
  }
  c_stdio::Ungetc(c, file->stream);
  return c;
}

bool Skip_Held_Blanks(Text_File file) {
  const std::string_view held = Held_Input(file);
  Count page = file->page;
  Count line = file->line;
  Count col = file->col;
  for (std::size_t k = 0; k < held.size(); ++k) {
    const char c = held[k];
    if (c == ' ' || c == '\t') {
      Advance(col);
    } else if (c == LF) {
      Advance(line);
      col = 1;
    } else if (Page_Terminator(file, c)) {
      Advance(page);
      line = 1;
    } else {
      c_stdio::Take(file->stream, k);
      file->page = page;
      file->line = line;
      file->col = col;
      return true;
    }
  }
  return false;
}

void Unget_Character(Text_File file, char item, const char* refused) {
  if (c_stdio::Ungetc(static_cast<unsigned char>(item), file->stream) == End)
    Raise_Exception_Always(Device_Error, refused);
  --file->col;
}

bool End_Of_Line(Text_File file) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (file->line_end_read_ahead) return true;
  const int c = Getc(file);
  if (c == End) return true;
  Ungetc(c, file);
  return c == LF;
}
bool End_Of_Line() {
  return End_Of_Line(Current_Input());
}

bool End_Of_Page(Text_File file) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (!file->is_regular_file) return false;
  if (file->line_end_read_ahead) {
    if (file->page_end_read_ahead) return true;
  } else {
    const Next next = Read_Ahead_Line_End(file);
    if (next != Next::Line_End) return next == Next::End;
  }
  return Page_Or_File_Ends_Next(file);  // the FF is only peeked at
}
bool End_Of_Page() {
  return End_Of_Page(Current_Input());
}

bool End_Of_File(Text_File file) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (file->page_end_read_ahead) return Nextc(file) == End;
  if (!file->line_end_read_ahead) {
    const Next next = Read_Ahead_Line_End(file);
    if (next != Next::Line_End) return next == Next::End;
  }
  const int c = Getc(file);
  if (c == End) return true;
  if (Page_Terminator(file, c)) {
    file->page_end_read_ahead = true;
    return Nextc(file) == End;
  }
  Ungetc(c, file);
  return false;
}
bool End_Of_File() {
  return End_Of_File(Current_Input());
}

void Skip_Line(Text_File file, Positive_Count spacing) {
  const File_Lock hold(file);
  if (spacing < 1) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-textio", 1572);
  Check_Read_Status(file);
  for (Count k = 0; k < spacing; ++k) {
    if (file->line_end_read_ahead) {
      file->line_end_read_ahead = false;
    } else {
      int c = Getc(file);
      if (c == End) Raise_Exception_Always(End_Error, "a-textio:1596");
      while (c != LF && c != End) c = Getc(file);  // the end of the file ends a last line too
    }
    Finish_Line(file, true);
  }
}
void Skip_Line(Positive_Count spacing) {
  Skip_Line(Current_Input(), spacing);
}

void Skip_Page(Text_File file) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (file->page_end_read_ahead) {
    file->line_end_read_ahead = false;
    file->page_end_read_ahead = false;
  } else {
    int c;
    if (file->line_end_read_ahead) {
      file->line_end_read_ahead = false;
      c = Getc(file);
    } else {
      c = Getc(file);
      if (c == End) Raise_Exception_Always(End_Error, "a-textio:1683");
    }
    while (c != End && !Page_Terminator(file, c)) c = Getc(file);
  }
  Advance(file->page);
  file->line = 1;
  file->col = 1;
}
void Skip_Page() {
  Skip_Page(Current_Input());
}

namespace {

// Get's full path: the checks, a line terminator read ahead, then character by character. Out of
// line, so that the common path needs no stack frame.
[[gnu::noinline]] char Get_Checked(Text_File file) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (file->line_end_read_ahead) {
    file->line_end_read_ahead = false;
    Count_Line_End(file);
  }
  return Take_Data_Character(file, "a-textio:409");
}

}  // namespace

// Whether c is data on any file: neither a line terminator nor FF.
bool Plain_Data(char c) {
  return c != LF && c != FF;
}

// The common character is taken in one step, with no call: on a file open for reading, with no
// terminator read ahead and no other thread to lock out, the next byte when the stream holds it
// and it is data, or the byte after a line terminator when that is data. Anything else takes the
// full path. Its start is aligned to a cache line: placed 16 bytes further, the same code took
// 15 % longer a character.
[[gnu::aligned(64)]] char Get(Text_File file) {
  if (Unlocked_Reader(file)) {
    const std::string_view held = c_stdio::Buffered(file->stream);
    if (held.empty()) return Get_Checked(file);
    const char first = held[0];
    if (Plain_Data(first)) [[likely]] {
      c_stdio::Take(file->stream, 1);
      Advance(file->col);
      return first;
    }
    if (first == LF && held.size() >= 2 && Plain_Data(held[1]) && file->line != Count_Last) {
      const char second = held[1];
      c_stdio::Take(file->stream, 2);
      ++file->line;
      file->col = 2;
      return second;
    }
  }
  return Get_Checked(file);
}
char Get() {
  return Get(Current_Input());
}

void Get(Text_File file, String_Buffer item) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (file->line_end_read_ahead) Pass_Read_Ahead_Line(file);
  for (int64_t k = 0; k < item.Length(); ++k)
    item.Data()[k] = Take_Data_Character(file, "a-textio:462");
}
void Get(String_Buffer item) {
  Get(Current_Input(), item);
}

namespace {

[[gnu::noinline]] int64_t Get_Line_Checked(Text_File file, String_Buffer item) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  const int64_t before_first = int64_t{item.First()} - 1;
  if (item.Empty() || Pass_Line_End_Read_Ahead(file)) return before_first;
  const auto length = static_cast<std::size_t>(item.Length());
  const std::size_t stored =
      Take_Line(file, length, [at = item.Data()](const char* block, std::size_t size) mutable {
        at = std::copy_n(block, size, at);
      });
  return before_first + static_cast<int64_t>(stored);
}

}  // namespace

// A line that the stream holds whole is copied straight from its buffer, with no lock to take
// and no check to repeat; anything else takes the full path.
int64_t Get_Line(Text_File file, String_Buffer item) {
  if (Unlocked_Reader(file)) {
    const std::string_view line = Take_Held_Line(file, static_cast<std::size_t>(item.Length()));
    if (line.data() != nullptr) {
      std::memcpy(item.Data(), line.data(), line.size());
      return int64_t{item.First()} - 1 + static_cast<int64_t>(line.size());
    }
  }
  return Get_Line_Checked(file, item);
}
int64_t Get_Line(String_Buffer item) {
  return Get_Line(Current_Input(), item);
}

// A line whose terminator the stream holds already is copied once, straight from its buffer.
// Any other is gathered in the string returned, a block of the stream's buffer at a time.
std::string Get_Line(Text_File file) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (Pass_Line_End_Read_Ahead(file)) return {};
  const std::string_view held = Take_Held_Line(file, std::string::npos);
  if (held.data() != nullptr) return std::string(held);
  std::string line;
  line.reserve(Last_Gathered);
  // Take_Held_Line has searched what the stream holds: a terminator there is its last byte.
  const std::size_t clear = std::max<std::size_t>(c_stdio::Buffered(file->stream).size(), 1) - 1;
  Take_Line(
      file, std::string::npos,
      [&line](const char* block, std::size_t size) { Gather(line, block, size); }, clear);
  Last_Gathered = std::min(line.size(), Longest_Kept);
  Longest_Gathered = std::max(Longest_Gathered, Last_Gathered);
  if (line.capacity() > 2 * line.size()) line.shrink_to_fit();
  return line;
}
std::string Get_Line() {
  return Get_Line(Current_Input());
}

void Look_Ahead(Text_File file, char& item, bool& end_of_line) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (file->line_end_read_ahead) {
    end_of_line = true;
  } else {
    const int c = Nextc(file);
    end_of_line = c == LF || c == End || Page_Terminator(file, c);
    item = static_cast<char>(c);
  }
  if (end_of_line) item = '\0';
}
void Look_Ahead(char& item, bool& end_of_line) {
  Look_Ahead(Current_Input(), item, end_of_line);
}

void Set_Col_Input(Text_File file, Positive_Count to) {
  if (file->line_end_read_ahead) Pass_Read_Ahead_Line(file);
  for (;;) {
    const int c = Getc(file);
    if (c == End) Raise_Exception_Always(End_Error, "a-textio:1394");
    if (c == LF) {
      Count_Line(file);
    } else if (Page_Terminator(file, c)) {
      Count_Page(file);
      file->col = 1;
    } else if (file->col == to) {
      Ungetc(c, file);  // the character at column to stays unread
      return;
    } else {
      Advance(file->col);
    }
  }
}

void Set_Line_Input(Text_File file, Positive_Count to) {
  while (file->line != to) Skip_Line(file, 1);
}

Stream_Element_Offset Text_AFCB::Read(Stream_Element_Buffer item) {
  const Text_File file = this;
  const File_Lock hold(file);
  if (file->mode != File_Mode::In_File) Raise_Exception_Always(Mode_Error, "a-textio:1215");
  if (file->line_end_read_ahead) return Read_After_Line_End(file, item);
  const int descriptor = c_stdio::Descriptor(file->stream);
  c_stdio::Set_Mode(descriptor, c_stdio::Translation::Binary);
  const std::size_t count =
      c_stdio::Read_Block(item.Data(), static_cast<std::size_t>(item.Length()), file->stream);
  const Stream_Element_Offset last = item.First() + static_cast<int64_t>(count) - 1;
  if (last < item.Last() && c_stdio::Read_Error(file->stream))
    Raise_Exception_Always(Device_Error, "a-textio:1273");  // the descriptor stays binary
  c_stdio::Set_Mode(descriptor, c_stdio::Translation::Text);
  return last;
}

}  // namespace zorvel
