#include "zorvel/runtime/internal/c_stdio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/temporary_files.h"

namespace zorvel::c_stdio {
namespace {

// A stream on a temporary disk file holding text, positioned at its start.
class Temporary_File : public ::testing::Test {
 protected:
  void Hold(const std::string& text) {
    ASSERT_TRUE(Write_Block(text.data(), text.size(), file_));
    Rewind(file_);
  }
  void TearDown() override { Close(file_); }

  const testing::Temp_File disk_;
  Stream* file_ = std::fopen(disk_.Path().c_str(), "w+");
};

TEST_F(Temporary_File, Clean_End_Of_File_Is_No_Read_Error) {
  Hold("a");
  EXPECT_EQ(Getc(file_), 'a');
  EXPECT_EQ(Getc(file_), End_Of_File);
  EXPECT_TRUE(At_End(file_));
  EXPECT_FALSE(Read_Error(file_));
}

TEST_F(Temporary_File, Pushed_Back_Byte_Comes_First_Also_A_Line_Feed) {
  Hold("ab");
  EXPECT_EQ(Getc(file_), 'a');
  EXPECT_EQ(Ungetc('\n', file_), '\n');
  EXPECT_EQ(Getc(file_), '\n');
  EXPECT_EQ(Getc(file_), 'b');
}

TEST_F(Temporary_File, Blocks_Round_Trip_And_Tell_Regular_Files) {
  Hold("0123456789");
  char block[16];
  EXPECT_EQ(Read_Block(block, sizeof block, file_), 10u);
  EXPECT_EQ(std::string(block, 10), "0123456789");
  EXPECT_TRUE(Is_Regular_File(Descriptor(file_)));
  EXPECT_FALSE(Is_Console(Descriptor(file_)));

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(Is_Regular_File(ends[0]));
  close(ends[0]);
  close(ends[1]);
}

// The three ways a stream may buffer, with buffers small enough to be crossed often.
// Where the buffer is reached into, Buffered shows the bytes read ahead into a buffer, and
// Buffer_Holds is true only where putc too fills it.
struct Buffering_Case {
  const char* name;
  std::function<void(Stream*)> set_up;
  bool reads_ahead;
  bool open_to_putc;
};
const Buffering_Case Bufferings[] = {
    {"full", [](Stream* s) { Make_Buffered(s, Buffering::Full, 4); }, true, true},
    {"line", [](Stream* s) { Make_Buffered(s, Buffering::Line, 4); }, true, false},
    {"none", [](Stream* s) { Make_Unbuffered(s); }, false, false},
};

// A fresh stream on a temporary file that holds text, read from its start.
Stream* Holding(std::string_view text, const Buffering_Case& buffering) {
  Stream* s = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), s);
  std::rewind(s);
  buffering.set_up(s);
  return s;
}

std::string Shown(int c) {
  if (c == End_Of_File) return "EOF";
  return c == '\n' ? "LF" : std::string(1, static_cast<char>(c));
}

// Runs a script on tested with the operations under test and, step by step, on reference with
// the plain C calls that each stands for; the traces must agree:
//   g  Getc (getc)                     u  Ungetc of the last byte read (ungetc)
//   n  Ungetc of LF (ungetc)           t  Take of up to two bytes of Buffered, T of all (getc)
// Returns the largest Buffered seen.
std::size_t Compare_Reads(Stream* tested, Stream* reference, std::string_view script) {
  std::string tested_trace;
  std::string reference_trace;
  int last = 'x';
  std::size_t largest = 0;
  for (const char step : script) {
    auto note = [](std::string& trace, const std::string& what, Stream* s) {
      trace += what + (std::feof(s) != 0 ? "|eof " : " ");
    };
    if (step == 'g') {
      const int c = Getc(tested);
      if (c != End_Of_File) last = c;
      note(tested_trace, Shown(c), tested);
      note(reference_trace, Shown(std::getc(reference)), reference);
    } else if (step == 'u' || step == 'n') {
      const int pushed = step == 'u' ? last : '\n';
      note(tested_trace, "<" + Shown(Ungetc(pushed, tested)), tested);
      note(reference_trace, "<" + Shown(std::ungetc(pushed, reference)), reference);
    } else {
      const std::string_view buffered = Buffered(tested);
      largest = std::max(largest, buffered.size());
      const std::size_t count =
          step == 'T' ? buffered.size() : std::min<std::size_t>(2, buffered.size());
      const std::string taken(buffered.substr(0, count));
      Take(tested, count);
      note(tested_trace, "[" + taken + "]", tested);
      std::string read;
      for (std::size_t k = 0; k < count; ++k) read += static_cast<char>(std::getc(reference));
      note(reference_trace, "[" + read + "]", reference);
    }
  }
  EXPECT_EQ(tested_trace, reference_trace) << script;
  return largest;
}

TEST(Stream_Buffer, Reads_From_The_Buffer_Match_The_Getc_And_Ungetc_Run) {
  const std::string_view text = "ab\ncd\nefghij\nk";
  const char* scripts[] = {
      "gtgutgngTgguTgnTgggggggggggg",  // through the buffer, across its refills, to the end
      "ggggggggggggggggggugug",        // pushed back after the end
      "TgTgnTgTgTgTgTgTgggg",
  };
  for (const Buffering_Case& buffering : Bufferings) {
    std::size_t largest = 0;
    for (const char* script : scripts) {
      Stream* tested = Holding(text, buffering);
      Stream* reference = Holding(text, buffering);
      largest = std::max(largest, Compare_Reads(tested, reference, script));
      std::fclose(tested);
      std::fclose(reference);
    }
    // Without a buffer, the most Buffered shows is a byte pushed back.
    EXPECT_EQ(largest > 1, Reaches_Into_Buffer && buffering.reads_ahead) << buffering.name;
  }
}

std::size_t Platform_Size(Stream* s) {
  struct stat status;
  EXPECT_EQ(fstat(Descriptor(s), &status), 0);
  return static_cast<std::size_t>(status.st_size);
}

TEST(Stream_Buffer, Bytes_It_Holds_Stay_In_The_Buffer_As_From_A_Putc_Run) {
  const std::size_t pieces[] = {1, 3, 2, 1, 4, 2, 2, 5, 1, 3, 3};
  for (const Buffering_Case& buffering : Bufferings) {
    Stream* by_putc = std::tmpfile();
    Stream* by_block = std::tmpfile();
    buffering.set_up(by_putc);
    buffering.set_up(by_block);
    std::string all;
    bool held = false;
    for (const std::size_t size : pieces) {
      const std::string piece(size, static_cast<char>('a' + all.size() % 26));
      all += piece;
      for (Stream* s : {by_putc, by_block}) {
        const bool holds = Buffer_Holds(s, size);
        held = held || holds;
        const std::size_t before = Platform_Size(s);
        if (s == by_putc) {
          for (const char c : piece) EXPECT_NE(Putc(c, s), End_Of_File);
        } else {
          EXPECT_TRUE(Write_Block(piece.data(), size, s));
        }
        if (holds) {
          EXPECT_EQ(Platform_Size(s), before) << buffering.name << " " << size;
        }
      }
    }
    for (Stream* s : {by_putc, by_block}) {
      EXPECT_EQ(Flush(s), 0);
      std::rewind(s);
      std::string contents(all.size() + 1, '\0');
      contents.resize(std::fread(contents.data(), 1, contents.size(), s));
      EXPECT_EQ(contents, all) << buffering.name;
      std::fclose(s);
    }
    EXPECT_EQ(held, Reaches_Into_Buffer && buffering.open_to_putc) << buffering.name;
  }
}

// A block smaller than the buffer that its room cannot hold goes out as a run of putc would
// write it: the bytes that complete the buffer go out with it, and the rest starts it again. So
// after every block the platform has seen what it sees after the same bytes by putc. (The
// pieces never leave the buffer exactly full: a block after that goes through fwrite, as every
// block does where the buffer is not reached into.)
TEST(Stream_Buffer, Blocks_That_Complete_The_Buffer_Reach_The_Platform_As_From_A_Putc_Run) {
  if (!Reaches_Into_Buffer) GTEST_SKIP() << "every block goes through fwrite";
  const std::size_t pieces[] = {3, 7, 5, 6, 8, 2, 7, 4, 6, 1, 8, 3};
  char buffers[2][9];
  Stream* by_putc = std::tmpfile();
  Stream* by_block = std::tmpfile();
  std::setvbuf(by_putc, buffers[0], _IOFBF, 9);
  std::setvbuf(by_block, buffers[1], _IOFBF, 9);
  std::string all = "a";  // the first byte sets the buffers up
  for (Stream* s : {by_putc, by_block}) EXPECT_EQ(Putc('a', s), 'a');
  for (const std::size_t size : pieces) {
    const std::string piece(size, static_cast<char>('a' + all.size() % 26));
    all += piece;
    for (const char c : piece) EXPECT_NE(Putc(c, by_putc), End_Of_File);
    EXPECT_TRUE(Write_Block(piece.data(), size, by_block));
    EXPECT_EQ(Platform_Size(by_block), Platform_Size(by_putc)) << all.size();
  }
  for (Stream* s : {by_putc, by_block}) {
    EXPECT_EQ(Flush(s), 0);
    std::rewind(s);
    std::string contents(all.size() + 1, '\0');
    contents.resize(std::fread(contents.data(), 1, contents.size(), s));
    EXPECT_EQ(contents, all);
    std::fclose(s);
  }
}

// A block, then a character and a short block, written by our calls or by the C library's.
void Write_Block_Then_Short_Ones(Stream* s, bool ours, const std::string& block) {
  if (ours) {
    EXPECT_TRUE(Write_Block(block.data(), block.size(), s));
    EXPECT_EQ(Putc('x', s), 'x');
    EXPECT_TRUE(Write_Block("cde", 3, s));
  } else {
    std::fwrite(block.data(), 1, block.size(), s);
    std::fputc('x', s);
    std::fwrite("cde", 1, 3, s);
  }
}

// Blocks that go past the buffer (a stream without one, or a block at least as large as it)
// leave the file and the stream as the C library's own writes do, mixed with its calls, also
// after a seek.
TEST(Stream_Buffer, Blocks_Past_The_Buffer_Leave_What_The_C_Library_Leaves) {
  const std::string big(9, 'B');
  for (const Buffering_Case& buffering : Bufferings) {
    Stream* tested = std::tmpfile();
    Stream* reference = std::tmpfile();
    buffering.set_up(tested);
    buffering.set_up(reference);
    for (Stream* s : {tested, reference}) {
      const bool ours = s == tested;
      std::fputs("ab", s);
      Write_Block_Then_Short_Ones(s, ours, big);
      std::fputs("fg", s);
      EXPECT_EQ(std::ftell(s), 17) << buffering.name;
      std::fseek(s, 1, SEEK_SET);
      if (ours)
        EXPECT_TRUE(Write_Block(big.data(), big.size(), s));
      else
        std::fwrite(big.data(), 1, big.size(), s);
      std::fseek(s, 0, SEEK_END);
      if (ours)
        EXPECT_TRUE(Write_Block(big.data(), 5, s));
      else
        std::fwrite(big.data(), 1, 5, s);
      EXPECT_EQ(std::ftell(s), 22) << buffering.name;
    }
    std::string contents[2];
    for (int k = 0; k < 2; ++k) {
      Stream* s = k == 0 ? tested : reference;
      std::rewind(s);
      contents[k].resize(64);
      contents[k].resize(std::fread(contents[k].data(), 1, contents[k].size(), s));
      std::fclose(s);
    }
    EXPECT_EQ(contents[0], contents[1]) << buffering.name;
    EXPECT_EQ(contents[0], "aBBBBBBBBBBxcdefgBBBBB") << buffering.name;
  }
}

// Before its first write a stream has no buffer: a block at least as large as any buffer it
// could get then goes straight to the platform, whole, and the stream goes on as after fwrite.
TEST(Stream_Buffer, A_Large_First_Block_Goes_Out_Whole_Before_The_Stream_Has_A_Buffer) {
  const std::string big((std::size_t{1} << 16) + 3, 'B');  // larger than any buffer
  std::string contents[2];
  for (int k = 0; k < 2; ++k) {
    const bool ours = k == 0;
    Stream* s = std::tmpfile();
    Write_Block_Then_Short_Ones(s, ours, big);
    // The block is in the file whole; the short ones wait in the buffer it now has.
    if (ours && Reaches_Into_Buffer) {
      EXPECT_EQ(Platform_Size(s), big.size());
    }
    EXPECT_EQ(std::ftell(s), static_cast<long>(big.size() + 4));
    std::rewind(s);
    contents[k].resize(big.size() + 8);
    contents[k].resize(std::fread(contents[k].data(), 1, contents[k].size(), s));
    std::fclose(s);
  }
  EXPECT_EQ(contents[0], contents[1]);
  EXPECT_EQ(contents[0], big + "xcde");

  Stream* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(Write_Block(big.data(), big.size(), full));
  EXPECT_TRUE(Read_Error(full));
  std::fclose(full);
}

// Unbuffered from its first byte whatever the stream was set to before it had a buffer, as the
// standard files are at start-up: every byte written, by the C library or past it, is in the file
// at once, and reads back.
TEST(Stream_Buffer, Unbuffered_Before_Its_First_Use_Writes_Every_Byte_At_Once) {
  const std::pair<const char*, std::function<void(Stream*)>> befores[] = {
      {"fresh", [](Stream*) {}},
      {"line buffered, no buffer yet", [](Stream* s) { std::setvbuf(s, nullptr, _IOLBF, 0); }},
      {"fully buffered", [](Stream* s) { std::setvbuf(s, nullptr, _IOFBF, 64); }},
  };
  for (const auto& [name, before] : befores) {
    Stream* s = std::tmpfile();
    before(s);
    Make_Unbuffered(s);
    auto on_disk = [s] {
      struct stat status {};
      fstat(fileno(s), &status);
      return status.st_size;
    };
    std::fputc('a', s);
    EXPECT_EQ(on_disk(), 1) << name;
    std::fputs("b\n", s);
    EXPECT_EQ(on_disk(), 3) << name;
    EXPECT_EQ(Putc('c', s), 'c');
    EXPECT_TRUE(Write_Block("de", 2, s));
    EXPECT_EQ(on_disk(), 6) << name;
    std::rewind(s);
    std::string back;
    for (int c = std::getc(s); c != EOF; c = std::getc(s)) back += static_cast<char>(c);
    EXPECT_EQ(back, "ab\ncde") << name;
    std::fclose(s);
  }
}

#if defined(__GLIBC__)

// Two fresh streams for reading on files of one kind that hold the same text.
struct Stream_Kind {
  const char* name;
  std::function<std::pair<Stream*, Stream*>()> open;
  bool regular;
};

// A stream reading the disk file at path, which then holds "ab\n".
Stream* Disk_File(const std::string& path) {
  Stream* writing = std::fopen(path.c_str(), "w");
  std::fputs("ab\n", writing);
  std::fclose(writing);
  return std::fopen(path.c_str(), "r");
}

// A stream reading a pipe that holds text, its writing end closed.
Stream* Pipe_Holding(const char* text) {
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  const auto size = static_cast<ssize_t>(std::strlen(text));
  const bool written = write(ends[1], text, static_cast<std::size_t>(size)) == size;
  close(ends[1]);
  if (written) return fdopen(ends[0], "r");
  close(ends[0]);
  return nullptr;
}

// Both on the slave side of one pseudo-terminal, whose master stays open (and is leaked) for them:
// each reads one of its two lines.
std::pair<Stream*, Stream*> Terminals() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {nullptr, nullptr};
  const char* slave = ptsname(master);
  if (slave == nullptr || write(master, "ab\nab\n", 6) != 6) return {nullptr, nullptr};
  return {std::fopen(slave, "r"), std::fopen(slave, "r")};
}

// Standard input's buffer comes with start-up's status query. It is the one the first read would
// make, whatever the kind of file: as large (a disk file's block, a terminal's), line-buffered
// alike (a terminal), read into as that one, and closing the stream does not free it. A stream
// that has been read, given a buffer, made unbuffered or had a byte pushed back keeps what it has.
TEST(Stream_Buffer, A_Buffer_Given_With_The_Status_Is_The_One_The_First_Read_Makes) {
  if (!Reaches_Into_Buffer) GTEST_SKIP() << "only standard C calls are made on a stream";
  const testing::Temp_File disk;
  const Stream_Kind kinds[] = {
      {"disk file",
       [&disk] {
         return std::pair{Disk_File(disk.Path()), Disk_File(disk.Path())};
       },
       true},
      {"pipe",
       [] {
         return std::pair{Pipe_Holding("ab\n"), Pipe_Holding("ab\n")};
       },
       false},
      {"device",
       [] {
         return std::pair{std::fopen("/dev/null", "r"), std::fopen("/dev/null", "r")};
       },
       false},
      {"terminal", Terminals, false},
  };
  for (const Stream_Kind& kind : kinds) {
    const auto [given, reference] = kind.open();
    if (given == nullptr || reference == nullptr) {
      ADD_FAILURE() << kind.name << " cannot be opened";
      continue;
    }
    char buffer[Default_Buffer_Size];
    EXPECT_EQ(Is_Regular_File_Buffering(given, buffer), kind.regular) << kind.name;
    const int first = std::getc(reference);
    EXPECT_EQ(std::getc(given), first) << kind.name;
    EXPECT_EQ(__fbufsize(given), __fbufsize(reference)) << kind.name;
    EXPECT_EQ(__flbf(given) != 0, __flbf(reference) != 0) << kind.name;
    if (first != EOF) {
      EXPECT_EQ(Buffered(given).data(), buffer + 1) << kind.name;
    }
    std::fclose(reference);
    std::fclose(given);
  }

  static char own[64];
  struct Before {
    const char* name;
    std::function<void(Stream*)> step;
    const char* rest;  // what reading then gives
  };
  const Before befores[] = {
      {"read", [](Stream* s) { EXPECT_EQ(std::getc(s), 'a'); }, "b\n"},
      {"given a buffer", [](Stream* s) { std::setvbuf(s, own, _IOFBF, sizeof own); }, "ab\n"},
      {"unbuffered", [](Stream* s) { std::setvbuf(s, nullptr, _IONBF, 0); }, "ab\n"},
      {"pushed back", [](Stream* s) { EXPECT_EQ(std::ungetc('x', s), 'x'); }, "xab\n"},
  };
  for (const auto& [name, before, expected] : befores) {
    Stream* s = Disk_File(disk.Path());
    before(s);
    const std::size_t size = __fbufsize(s);
    char buffer[Default_Buffer_Size];
    EXPECT_TRUE(Is_Regular_File_Buffering(s, buffer)) << name;
    EXPECT_EQ(__fbufsize(s), size) << name;
    std::string rest;
    for (int c = std::getc(s); c != EOF; c = std::getc(s)) rest += static_cast<char>(c);
    EXPECT_EQ(rest, expected) << name;
    std::fclose(s);
  }
}

#endif

// The first write orients the stream to bytes, as the C library's does; a wide-oriented stream
// refuses bytes as fwrite does.
TEST(Stream_Buffer, A_Block_Past_The_Buffer_Orients_The_Stream_As_Fwrite_Does) {
  Stream* bytes = std::tmpfile();
  Make_Unbuffered(bytes);
  EXPECT_TRUE(Write_Block("ab", 2, bytes));
  EXPECT_LT(std::fwide(bytes, 0), 0);
  std::fclose(bytes);

  Stream* wide = std::tmpfile();
  Make_Unbuffered(wide);
  ASSERT_GT(std::fwide(wide, 1), 0);
  EXPECT_FALSE(Write_Block("ab", 2, wide));
  std::fclose(wide);
}

// A write that fails past the buffer sets the error indicator, as fwrite and putc do.
TEST(Stream_Buffer, A_Failed_Write_Past_The_Buffer_Sets_The_Error_Indicator) {
  const std::string big(std::size_t{1} << 20, 'B');  // larger than any buffer
  for (const Buffering_Case& buffering : Bufferings) {
    Stream* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    buffering.set_up(full);
    std::fputc('a', full);
    Flush(full);
    Clear_Error(full);
    EXPECT_FALSE(Write_Block(big.data(), big.size(), full)) << buffering.name;
    EXPECT_TRUE(Read_Error(full)) << buffering.name;
    Clear_Error(full);
    if (!buffering.reads_ahead) {  // unbuffered: the byte goes out at once
      EXPECT_EQ(Putc('x', full), End_Of_File) << buffering.name;
      EXPECT_TRUE(Read_Error(full)) << buffering.name;
    }
    std::fclose(full);
  }
}

}  // namespace
}  // namespace zorvel::c_stdio
