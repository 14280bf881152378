/*
 * Tests of text output through Text_File: each test opens a file on a Write_Recorder, which keeps
 * every block handed to the platform, sets line and page lengths or the counters directly, runs
 * Put, Put_Line, New_Line, New_Page, Set_Col or Set_Line, and then compares the recorded bytes and
 * the col, line and page counters with what is expected. Further tests put the same bytes through
 * a C stdio stream with the same buffering and compare the blocks step by step. Others check the
 * order of argument, status and mode checks and their messages, and that a failed write moves no
 * counter. The last tests write strings past the 32-bit index range from an anonymous mapping and
 * count the bytes the kernel saw written.
 */
#include "zorvel/textio/internal/text_output.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/text_file_fixture.h"
#include "zorvel/intio/integer_scanners.h"
#include "zorvel/intio/integer_text_io.h"
#include "zorvel/textio/named_files.h"

namespace zorvel::testing {
namespace {

using Text_Output = Text_File_Test;

// The three counters as one value, so that a whole state can be compared in one EXPECT_EQ; the
// defaulted == compares col, line and page memberwise.
struct Counters {
  Count col, line, page;
  bool operator==(const Counters&) const = default;
};

Counters Counters_Of(Text_File file) {
  return {file->col, file->line, file->page};
}

// Lets gtest print both sides of a failed comparison of Counters.
std::ostream& operator<<(std::ostream& out, const Counters& c) {
  return out << "col " << c.col << ", line " << c.line << ", page " << c.page;
}

TEST_F(Text_Output, Put_Breaks_Lines_And_Pages_By_Their_Lengths) {
  struct Case {
    Count line_length, page_length;
    std::string item, bytes;
    Counters after;
  };
  const Case cases[] = {
      {0, 0, "", "", {1, 1, 1}},
      {0, 0, "abcdef", "abcdef", {7, 1, 1}},
      {0, 0, "a\nb\f", "a\nb\f", {5, 1, 1}},  // characters are data
      {10, 0, "0123456789", "0123456789", {11, 1, 1}},
      {10, 0, "0123456789X", "0123456789\nX", {2, 2, 1}},
      {3, 0, "abcdefg", "abc\ndef\ng", {2, 3, 1}},
      {2, 2, "abcdef", "ab\ncd\n\fef", {3, 1, 2}},
  };
  // A fresh recorder per case, so recorder.Text() holds only that case's bytes.
  for (const Case& c : cases) {
    Write_Recorder recorder;
    Text_File file = recorder.Open();
    Set_Line_Length(file, c.line_length);
    Set_Page_Length(file, c.page_length);
    Put(file, Indexed(c.item));
    EXPECT_EQ(recorder.Text(), c.bytes) << c.item;
    EXPECT_EQ(Counters_Of(file), c.after) << c.item;
  }
}

// The line is broken lazily: after ten characters on a line of length 10 the column is 11 and no
// LF has been written; the LF goes out only when the eleventh character arrives.
TEST_F(Text_Output, Put_Of_A_Character_Breaks_The_Line_Before_It) {
  Write_Recorder recorder;
  Text_File file = recorder.Open();
  Set_Line_Length(file, 10);
  for (char c : std::string("0123456789")) Put(file, c);
  EXPECT_EQ(Counters_Of(file), (Counters{11, 1, 1}));
  Put(file, 'x');
  EXPECT_EQ(recorder.Text(), "0123456789\nx");
  EXPECT_EQ(Counters_Of(file), (Counters{2, 2, 1}));
}

TEST_F(Text_Output, New_Line_Ends_A_Page_After_Page_Length_Lines) {
  struct Case {
    Count page_length, line, spacing;
    std::string bytes;
    Counters after;
  };
  const Case cases[] = {
      {0, 1, 3, "\n\n\n", {1, 4, 1}},
      {2, 1, 3, "\n\n\f\n", {1, 2, 2}},
      {1, 1, 2, "\n\f\n\f", {1, 1, 3}},
      {3, 3, 1, "\n\f", {1, 1, 2}},
  };
  for (const Case& c : cases) {
    Write_Recorder recorder;
    Text_File file = recorder.Open();
    Set_Page_Length(file, c.page_length);
    file->line = c.line;
    // col starts at 5 so that each case also shows New_Line resetting the column to 1.
    file->col = 5;
    New_Line(file, c.spacing);
    EXPECT_EQ(recorder.Text(), c.bytes) << c.page_length << " " << c.line;
    EXPECT_EQ(Counters_Of(file), c.after) << c.page_length << " " << c.line;
  }
}

TEST_F(Text_Output, New_Page_Writes_Line_Feed_Only_Where_The_Line_Is_Open) {
  struct Case {
    Count col, line;
    std::string bytes;
  };
  const Case cases[] = {{1, 1, "\n\f"}, {1, 3, "\f"}, {5, 3, "\n\f"}, {5, 1, "\n\f"}};
  for (const Case& c : cases) {
    Write_Recorder recorder;
    Text_File file = recorder.Open();
    file->col = c.col;
    file->line = c.line;
    New_Page(file);
    EXPECT_EQ(recorder.Text(), c.bytes) << c.col << " " << c.line;
    EXPECT_EQ(Counters_Of(file), (Counters{1, 1, 2}));
  }
}

// Items of 512 and 600 characters cross the block size that Put_Line writes in, and two rounds
// over page lengths 0 to 3 make page breaks fall inside and between items.
TEST_F(Text_Output, Put_Line_Equals_Put_And_New_Line_For_Every_Page_Length) {
  const std::string items[] = {"", "abc", std::string(512, 'm'), std::string(600, 'l')};
  for (Count line_length : {0, 7}) {
    for (Count page_length : {0, 1, 2, 3}) {
      Write_Recorder by_line, by_parts;
      Text_File one = by_line.Open(), two = by_parts.Open();
      for (Text_File file : {one, two}) {
        Set_Line_Length(file, line_length);
        Set_Page_Length(file, page_length);
      }
      for (int round = 0; round < 2; ++round) {
        for (const std::string& item : items) {
          Put_Line(one, Indexed(item));
          Put(two, Indexed(item));
          New_Line(two);
        }
      }
      EXPECT_EQ(by_line.Text(), by_parts.Text()) << line_length << " " << page_length;
      EXPECT_EQ(Counters_Of(one), Counters_Of(two)) << line_length << " " << page_length;
    }
  }
}

TEST_F(Text_Output, Without_A_Line_Length_Strings_Go_Out_As_Single_Blocks) {
  const std::string long_item(600, 'x');
  Write_Recorder recorder;
  Text_File file = recorder.Open();
  Put(file, Indexed("prompt: "));
  Put_Line(file, Indexed("short"));
  Put_Line(file, Indexed(long_item));
  Set_Page_Length(file, 3);
  Put_Line(file, Indexed(std::string(512, 'y')));
  // Each entry is one write: the 600-character line reaches the platform as its first 88 bytes,
  // then its last 512 together with the LF. After Set_Page_Length(3) the 512 y's are the third
  // line, so LF and FF go out in the same block as the text, leaving page 2.
  const std::vector<std::string> expected = {
      "prompt: ",
      "short\n",
      std::string(88, 'x'),
      std::string(512, 'x') + "\n",
      std::string(512, 'y') + "\n\f",
  };
  EXPECT_EQ(recorder.Data(), expected);
  EXPECT_EQ(Counters_Of(file), (Counters{1, 1, 2}));
}

// Through a buffered stream, text reaches the platform in the blocks, and at the moments, that
// the C library's own fwrite and putc of the same bytes give: fully and line-buffered alike,
// with items longer than the buffer and line terminators inside items.
TEST_F(Text_Output, Buffered_Streams_Receive_What_The_C_Library_Would_Write) {
  // Longer than the 16-byte buffers, with an LF inside, so line buffering has to flush mid-item.
  const std::string long_item = "e\nfghijklmnopqrstuvwxyz0123456789";
  const std::string long_line(40, 'L');
  using Step = std::function<void(Text_File, std::FILE*)>;
  const Step steps[] = {
      [](Text_File f, std::FILE* s) {
        Put(f, Indexed("ab"));
        std::fputs("ab", s);
      },
      [](Text_File f, std::FILE* s) {
        Put_Line(f, Indexed("cd"));
        std::fputs("cd\n", s);
      },
      [&](Text_File f, std::FILE* s) {
        Put(f, Indexed(long_item));
        std::fputs(long_item.c_str(), s);
      },
      [](Text_File f, std::FILE* s) {
        New_Line(f);
        std::fputc('\n', s);
      },
      [&](Text_File f, std::FILE* s) {
        Put_Line(f, Indexed(long_line));
        std::fputs((long_line + "\n").c_str(), s);
      },
      [](Text_File f, std::FILE* s) {
        Put(f, 'z');
        std::fputc('z', s);
      },
      [&](Text_File f, std::FILE* s) {
        Put(f, Indexed(long_item));
        std::fputs(long_item.c_str(), s);
      },
      [](Text_File f, std::FILE* s) {
        Put(f, 'z');
        std::fputc('z', s);
      },
      [](Text_File f, std::FILE* s) {
        Put_Line(f, Indexed("x"));
        std::fputs("x\n", s);
      },
  };
  // Both sides get a 16-byte buffer of the same mode, and the recorders are compared after every
  // step, so the moments of the flushes must match as well as the bytes.
  for (const auto mode : {c_stdio::Buffering::Full, c_stdio::Buffering::Line}) {
    Write_Recorder ours, theirs;
    Text_File file = ours.Open("ours", false);
    std::FILE* stream = theirs.Stream("theirs", false);
    c_stdio::Make_Buffered(file->stream, mode, 16);
    c_stdio::Make_Buffered(stream, mode, 16);
    for (std::size_t k = 0; k < std::size(steps); ++k) {
      steps[k](file, stream);
      EXPECT_EQ(ours.Data(), theirs.Data())
          << "step " << k << (mode == c_stdio::Buffering::Line ? ", line-buffered" : "");
    }
    std::fclose(stream);  // while its recorder is there to take what is still buffered
  }
}

// A writer builds an item in the stream's buffer and hands it over: the bytes of Put, and col
// with them. No room is shown where a write would reach the platform.
TEST_F(Text_Output, Output_Built_In_Place_Is_Written_As_Put_Writes_It) {
  Write_Recorder ours, theirs;
  Text_File file = ours.Open("ours", false);
  std::FILE* stream = theirs.Stream("theirs", false);
  c_stdio::Make_Buffered(file->stream, c_stdio::Buffering::Full, 16);
  c_stdio::Make_Buffered(stream, c_stdio::Buffering::Full, 16);
  Put(file, Indexed("ab"));
  std::fputs("ab", stream);
  // Output_Room gives a pointer into the stream's buffer for the given number of bytes, or
  // nullptr; where c_stdio cannot reach into the buffer it must give nullptr.
  char* room = Output_Room(file, 5);
  if (!c_stdio::Reaches_Into_Buffer) {
    EXPECT_EQ(room, nullptr);
  } else if (room != nullptr) {
    std::memcpy(room, "cdefg", 5);
    // Only 3 of the 5 bytes copied are committed: "fg" is dropped and col moves from 3 to 6, as
    // Put of "cde" would move it.
    Commit_Output(file, 3);
    std::fputs("cde", stream);
    EXPECT_EQ(Col(file), 6);
    // 1 MiB cannot fit a 16-byte buffer, so no room is offered rather than room that a write would
    // have to bypass.
    EXPECT_EQ(Output_Room(file, std::size_t{1} << 20), nullptr) << "more than the buffer holds";
  } else {
    ADD_FAILURE() << "a buffer with 2 bytes used has room for 5";
  }
  Put(file, Indexed("xyz"));
  std::fputs("xyz", stream);
  // Both streams are flushed before comparing, since the recorders see only what reached the
  // platform.
  std::fflush(file->stream);
  std::fflush(stream);
  EXPECT_EQ(ours.Text(), theirs.Text());
  std::fclose(stream);

  Write_Recorder unbuffered;
  // An unbuffered stream has no buffer to build in, so even one byte gets no room.
  EXPECT_EQ(Output_Room(unbuffered.Open(), 1), nullptr);
}

TEST_F(Text_Output, Set_Col_And_Set_Line_On_Output) {
  struct Case {
    const char* name;
    Count col, line, line_length, page_length;
    std::function<void(Text_File)> operation;
    std::string bytes;
    Counters after;
  };
  // "col back" from 8 to 3 ends the line and writes two spaces on the next; "line back" from 5 to
  // 2 at column 1 writes FF and one LF, while mid-line it first writes LF to close the line. "col
  // at length" shows that the column may reach the line length itself.
  const Case cases[] = {
      {"col back", 8, 1, 0, 0, [](Text_File f) { Set_Col(f, 3); }, "\n  ", {3, 2, 1}},
      {"col same", 8, 1, 0, 0, [](Text_File f) { Set_Col(f, 8); }, "", {8, 1, 1}},
      {"col on", 2, 1, 0, 0, [](Text_File f) { Set_Col(f, 5); }, "   ", {5, 1, 1}},
      {"col at length", 1, 1, 4, 0, [](Text_File f) { Set_Col(f, 4); }, "   ", {4, 1, 1}},
      {"line back", 1, 5, 0, 0, [](Text_File f) { Set_Line(f, 2); }, "\f\n", {1, 2, 2}},
      {"line back mid-line", 3, 5, 0, 0, [](Text_File f) { Set_Line(f, 2); }, "\n\f\n", {1, 2, 2}},
      {"line on", 4, 1, 0, 0, [](Text_File f) { Set_Line(f, 4); }, "\n\n\n", {1, 4, 1}},
      {"line same", 4, 3, 0, 2, [](Text_File f) { Set_Line(f, 3); }, "", {4, 3, 1}},
  };
  for (const Case& c : cases) {
    Write_Recorder recorder;
    Text_File file = recorder.Open();
    file->col = c.col;
    file->line = c.line;
    file->line_length = c.line_length;
    file->page_length = c.page_length;
    c.operation(file);
    EXPECT_EQ(recorder.Text(), c.bytes) << c.name;
    EXPECT_EQ(Counters_Of(file), c.after) << c.name;
  }
}

TEST_F(Text_Output, Checks_Come_First_With_Their_Messages) {
  Write_Recorder recorder;
  Text_File bounded = recorder.Open();
  Set_Line_Length(bounded, 10);
  Set_Page_Length(bounded, 2);
  const Text_File closed = nullptr;
  const Text_File input = Standard_Input();
  using Case = Raise_Case;
  // Argument checks come before the file checks: a bad count or column raises Constraint_Error
  // even on a closed file. Set_Col, Set_Line, Col, Line and Page on a closed file report
  // s-fileio:163, the other operations s-fileio:187.
  const Case cases[] = {
      {"Put char closed", [&] { Put(closed, 'a'); }, Status_Error, "s-fileio:187"},
      {"Put char input", [&] { Put(input, 'a'); }, Mode_Error, "s-fileio:189"},
      {"Put empty closed", [&] { Put(closed, Indexed("")); }, Status_Error, "s-fileio:187"},
      {"Put input", [&] { Put(input, Indexed("a")); }, Mode_Error, "s-fileio:189"},
      {"Put_Line closed", [&] { Put_Line(closed, Indexed("a")); }, Status_Error, "s-fileio:187"},
      {"Put_Line input", [&] { Put_Line(input, Indexed("a")); }, Mode_Error, "s-fileio:189"},
      {"New_Line closed", [&] { New_Line(closed); }, Status_Error, "s-fileio:187"},
      {"New_Line input", [&] { New_Line(input); }, Mode_Error, "s-fileio:189"},
      {"New_Line 0", [&] { New_Line(closed, 0); }, Constraint_Error, "a-textio:901 explicit raise"},
      {"New_Line -1", [&] { New_Line(closed, -1); }, Constraint_Error,
       "a-textio:901 explicit raise"},
      {"New_Page input", [&] { New_Page(input); }, Mode_Error, "s-fileio:189"},
      {"Set_Col 0", [&] { Set_Col(closed, 0); }, Constraint_Error, "a-textio:1339 explicit raise"},
      {"Set_Col closed", [&] { Set_Col(closed, 1); }, Status_Error, "s-fileio:163"},
      {"Set_Col past length", [&] { Set_Col(bounded, 11); }, Layout_Error, "a-textio:1352"},
      {"Set_Line 0", [&] { Set_Line(closed, 0); }, Constraint_Error,
       "a-textio:1466 explicit raise"},
      {"Set_Line closed", [&] { Set_Line(closed, 1); }, Status_Error, "s-fileio:163"},
      {"Set_Line past length", [&] { Set_Line(bounded, 3); }, Layout_Error, "a-textio:1477"},
      {"Set_Line_Length -1", [&] { Set_Line_Length(closed, -1); }, Constraint_Error,
       "a-textio:1511 explicit raise"},
      {"Set_Line_Length input", [&] { Set_Line_Length(input, 1); }, Mode_Error, "s-fileio:189"},
      {"Set_Page_Length -1", [&] { Set_Page_Length(closed, -1); }, Constraint_Error,
       "a-textio:1544 explicit raise"},
      {"Set_Page_Length closed", [&] { Set_Page_Length(closed, 1); }, Status_Error, "s-fileio:187"},
      {"Line_Length input", [&] { Line_Length(input); }, Mode_Error, "s-fileio:189"},
      {"Page_Length closed", [&] { Page_Length(closed); }, Status_Error, "s-fileio:187"},
      {"Col closed", [&] { Col(closed); }, Status_Error, "s-fileio:163"},
      {"Line closed", [&] { Line(closed); }, Status_Error, "s-fileio:163"},
      {"Page closed", [&] { Page(closed); }, Status_Error, "s-fileio:163"},
      {"Write input", [&] { input->Write(Stream_Element_Ref{}); }, Mode_Error, "a-textio:1835"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Outcome_Of(c.operation), Raise_Of(c.id, c.message)) << c.name;
  // None of the refused calls wrote anything, and the Layout_Error cases left the line and page
  // lengths of bounded as set.
  EXPECT_TRUE(recorder.Blocks().empty());
  // Col has no mode check, so it works on an input file.
  EXPECT_EQ(Col(input), input->col);
  EXPECT_EQ(Line_Length(bounded), 10);
  EXPECT_EQ(Page_Length(bounded), 2);
}

TEST_F(Text_Output, Write_Failures_Count_Nothing_That_Was_Not_Written) {
  Text_File file = Full_Output();
  file->col = 4;
  file->line = 2;
  const Counters before = Counters_Of(file);
  const Stream_Element bytes[] = {'a', '\n'};
  struct Case {
    const char* name;
    std::function<void()> operation;
    const char* message;
  };
  const Case cases[] = {
      {"Put char", [&] { Put(file, 'a'); }, "a-textio:1052"},
      {"Put char, current output", [&] { Put('a'); }, "a-textio:1069"},
      {"Put", [&] { Put(file, Indexed("abc")); }, "s-fileio:1083"},
      {"Put_Line", [&] { Put_Line(file, Indexed("abc")); }, "s-fileio:1083"},
      {"New_Line", [&] { New_Line(file); }, "a-textio:1194"},
      {"New_Page", [&] { New_Page(file); }, "a-textio:1194"},
      {"Putc", [&] { Putc('a', file); }, "a-textio:1194"},
      {"Write",
       [&] {
         file->Write({bytes, 1, 2});
       },
       "a-textio:1860"},
  };
  // Makes file the current output for the form of Put without a file.
  Set_Output(file);
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome_Of(c.operation), Raise_Of(Device_Error, c.message)) << c.name;
    EXPECT_EQ(Counters_Of(file), before) << c.name;
  }
}

// The recorder accepts one write, so only the 88-byte head of the 600-character line arrives; col
// 89 counts exactly those bytes and nothing of the refused tail.
TEST_F(Text_Output, Put_Line_Counts_The_Head_It_Wrote_When_The_Tail_Fails) {
  Write_Recorder recorder;
  recorder.Refuse_Writes_After(1);
  Text_File file = recorder.Open();
  EXPECT_EQ(Outcome_Of([&] { Put_Line(file, Indexed(std::string(600, 'x'))); }),
            Raise_Of(Device_Error, "s-fileio:1083"));
  EXPECT_EQ(recorder.Data(), std::vector<std::string>{std::string(88, 'x')});
  EXPECT_EQ(Counters_Of(file), (Counters{89, 1, 1}));
}

TEST_F(Text_Output, Stream_Write_Passes_Bytes_Unchanged_And_Counts_Nothing) {
  Write_Recorder recorder;
  Text_File file = recorder.Open();
  Put(file, 'a');
  const Stream_Element bytes[] = {'\n', 0, '\f', 0xff};
  // Index range 5 .. 8 covers all four bytes; Write sends LF, NUL, FF and 0xff as they are and
  // leaves col at 2 from the earlier Put.
  file->Write({bytes, 5, 8});
  EXPECT_EQ(recorder.Text(), std::string("a\n\0\f\xff", 5));
  EXPECT_EQ(Counters_Of(file), (Counters{2, 1, 1}));
  // Putc returns the byte it wrote, 0xff as 255.
  EXPECT_EQ(Putc(0xff, file), 0xff);
}

// col, line and page saturate at Count_Last instead of wrapping: five characters from Count_Last -
// 2 end at Count_Last, and New_Line and New_Page at the last line and page leave page at
// Count_Last.
TEST_F(Text_Output, Counters_Stop_At_The_Largest_Count) {
  Write_Recorder recorder;
  Text_File file = recorder.Open();
  file->col = Count_Last - 2;
  Put(file, Indexed("abcde"));
  EXPECT_EQ(file->col, Count_Last);
  Put(file, 'f');
  EXPECT_EQ(file->col, Count_Last);
  file->line = Count_Last;
  file->page = Count_Last;
  New_Line(file);
  New_Page(file);
  Put_Line(file, Indexed("g"));
  EXPECT_EQ(file->page, Count_Last);
}

TEST_F(Text_Output, Forms_Without_A_File_Use_Current_Output) {
  Write_Recorder recorder;
  Text_File file = recorder.Open();
  Set_Output(file);
  Set_Line_Length(4);
  Set_Page_Length(2);
  Put(Indexed("abcde"));
  Put('f');
  Put_Line(Indexed("g"));
  New_Line(1);
  Set_Col(3);
  New_Page();
  Set_Line(2);
  EXPECT_EQ(recorder.Text(), "abcd\nefg\n\f\n  \n\f\n");
  EXPECT_EQ(Line_Length(), 4);
  EXPECT_EQ(Page_Length(), 2);
  EXPECT_EQ((Counters{Col(), Line(), Page()}), (Counters{1, 2, 3}));
}

// Every C++ string (a literal, a pointer, a std::string, a view) finds the string forms without
// ambiguity, beside the indexed and the character forms.
static_assert(requires(Text_File file, std::string text, const char* pointer, char c) {
  // The requires expression only has to compile: each call must resolve to exactly one overload,
  // none of them is run.
  Put("x");
  Put(pointer);
  Put(text);
  Put(std::string_view(text));
  Put(Indexed("x"));
  Put(c);
  Put(file, "x");
  Put(file, text);
  Put(file, Indexed("x"));
  Put(file, c);
  Put_Line("x");
  Put_Line(text);
  Put_Line(Indexed("x"));
  Put_Line(file, pointer);
  Put_Line(file, Indexed("x"));
});

// With line length 3 the strings wrap, so views and indexed items must break lines at the same
// points too.
TEST_F(Text_Output, Cpp_Strings_Write_What_Their_Indexed_Forms_Write) {
  const std::string item = "abcdefg";
  for (Count line_length : {0, 3}) {
    Write_Recorder by_view, by_index;
    Text_File one = by_view.Open(), two = by_index.Open();
    for (Text_File file : {one, two}) Set_Line_Length(file, line_length);
    Put(one, item);
    Put_Line(one, "xy");
    Set_Output(one);
    Put(std::string_view(item));
    Put_Line("z");
    Put(two, Indexed(item));
    Put_Line(two, Indexed("xy"));
    Set_Output(two);
    Put(Indexed(item));
    Put_Line(Indexed("z"));
    EXPECT_EQ(by_view.Text(), by_index.Text()) << line_length;
    EXPECT_EQ(Counters_Of(one), Counters_Of(two)) << line_length;
  }
  // A default Text_File is closed, so Put_Line of a literal raises the same Status_Error as the
  // indexed form.
  EXPECT_EQ(Outcome_Of([] { Put_Line(Text_File{}, "a"); }), Raise_Of(Status_Error, "s-fileio:187"));
  EXPECT_EQ(Outcome_Of([] { Put(Standard_Input(), ""); }), Raise_Of(Mode_Error, "s-fileio:189"));
}

// A view of size bytes that reads as zeros and costs no memory: untouched pages of an
// anonymous mapping.
class Huge_View {
 public:
  // PROT_READ with MAP_NORESERVE reserves no swap, and anonymous pages that are never written read
  // as zeros without taking memory of their own.
  explicit Huge_View(std::size_t size)
      : size_(size),
        data_(mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  ~Huge_View() {
    // A failed mapping holds MAP_FAILED, which must not be unmapped.
    if (data_ != MAP_FAILED) munmap(data_, size_);
  }
  bool Mapped() const { return data_ != MAP_FAILED; }
  // Only meaningful once Mapped() is true; the tests assert that first.
  std::string_view View() const { return {static_cast<const char*>(data_), size_}; }

 private:
  std::size_t size_;
  void* data_;
};

// The bytes that this process hands to write calls, as the kernel counts them.
std::size_t Bytes_Handed_To_Write() {
  // /proc/self/io holds lines such as "wchar: N"; they are read as field and value pairs, and 0 is
  // returned if wchar is not found or a value fails to parse.
  std::ifstream io("/proc/self/io");
  std::string field;
  std::size_t count = 0;
  while (io >> field >> count)
    if (field == "wchar:") return count;
  return 0;
}

// The bytes that write and the close after it send to /dev/null.
std::size_t Bytes_Written(const std::function<void(Text_File)>& write) {
  // /dev/null takes any amount, so the difference of the counts is the bytes the write and Close
  // handed to the kernel.
  Text_File file = nullptr;
  Open(file, Text_Mode::Out_File, Indexed("/dev/null"));
  const std::size_t before = Bytes_Handed_To_Write();
  write(file);
  Close(file);
  return Bytes_Handed_To_Write() - before;
}

// A string longer than the index range is written whole, never cut to its index's low bits.
// The count takes in the process's other writes too, which the sanitizers make a few of.
TEST(Text_Output_Huge_Strings, Are_Written_Whole) {
  // 2^31 + 3 bytes, so the last index counted from 1 is above INT32_MAX.
  const std::size_t size = (std::size_t{1} << 31) + 3;  // its last index from 1 passes INT32_MAX
  const Huge_View huge(size);
  ASSERT_TRUE(huge.Mapped());
  constexpr std::size_t Others = 4096;
  const std::size_t put = Bytes_Written([&](Text_File file) {
    Put(file, huge.View());
    // The column saturates at Count_Last far below the string's length.
    EXPECT_EQ(Col(file), Count_Last);  // the column stops at the largest count
  });
  // The lower bound fails if any part of the string was lost; the upper bound allows for the other
  // writes the process makes.
  EXPECT_GE(put, size + 1);  // with the close's line terminator
  EXPECT_LT(put, size + 1 + Others);
  const std::size_t put_line = Bytes_Written([&](Text_File file) { Put_Line(file, huge.View()); });
  EXPECT_GE(put_line, size + 1);
  EXPECT_LT(put_line, size + 1 + Others);
}

// Where a view's bounds cannot be had, it is refused: no operation sees a part of it.
TEST(Text_Output_Huge_Strings, Views_Past_The_Last_Index_Are_Refused) {
  const Huge_View huge((std::size_t{1} << 31) + 3);
  ASSERT_TRUE(huge.Mapped());
  const std::string_view view = huge.View();
  const std::string refused = Raise_Of(Constraint_Error, "string view ends past index 2147483647");
  // From first index INT32_MAX, two characters would end at INT32_MAX + 1 and are refused, while
  // one character ends at INT32_MAX and gives length 1.
  EXPECT_EQ(Outcome_Of([] { return Indexed("42", INT32_MAX).Length(); }), refused);
  EXPECT_EQ(Outcome_Of([] { return Indexed("4", INT32_MAX).Length(); }), "1");
  // Value_Integer, Integer_Text_IO::Get and Open with a file name all refuse the huge view with
  // the same Constraint_Error.
  EXPECT_EQ(Outcome_Of([&] { return Value_Integer(view); }), refused);
  EXPECT_EQ(Outcome_Of([&] {
              int32_t last = 0;
              return Integer_Text_IO::Get(view, last);
            }),
            refused);
  EXPECT_EQ(Outcome_Of([&] {
              Text_File file = nullptr;
              Open(file, Text_Mode::In_File, view);
            }),
            refused);
}

}  // namespace
}  // namespace zorvel::testing
