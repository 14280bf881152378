#include "zorvel/textio/internal/text_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/text_file_fixture.h"
#include "zorvel/textio/internal/text_output.h"

namespace zorvel::testing {
namespace {

using Text_Input = Text_File_Test;

std::string Shown(int c) {
  if (c == LF) return "LF";
  if (c == FF) return "FF";
  if (c == '\0') return "NUL";
  return std::string(1, static_cast<char>(c));
}

std::string Counters_Of(Text_File file) {
  std::string counters = "@";
  counters += std::to_string(file->page);
  counters += '.';
  counters += std::to_string(file->line);
  counters += '.';
  counters += std::to_string(file->col);
  if (file->line_end_read_ahead) counters += "+l";
  if (file->page_end_read_ahead) counters += 'p';
  return counters;
}

std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text) shown += c == FF ? std::string("FF") : Shown(c);
  return shown;
}

// Runs a script of input operations, one letter each, and returns what each one gave:
//   c  Get (character)           "c=X"
//   3  Get of a 3-character string  "str=XYZ"
//   L  Get_Line into a 5-character item  "line=..."
//   l  End_Of_Line  "eol=0|1"      p  End_Of_Page  "eop=0|1"      f  End_Of_File  "eof=0|1"
//   k  Look_Ahead  "ahead=X" or "ahead=eol"
//   s  Skip_Line  "skip"          D  Skip_Line (2)  "skip2"        P  Skip_Page  "page"
//   C  Set_Col (3)  "col3"        N  Set_Line (3)  "line3"
//   #  the counters  "@page.line.col", with "+l" or "+lp" for the terminators read ahead
// An exception ends the script with "NAME(message)" and the counters.
std::string Run_Script(Text_File file, std::string_view script) {
  std::string trace;
  auto note = [&](const std::string& what) { trace += (trace.empty() ? "" : " ") + what; };
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  const Exception_Occurrence x = Raised_By([&] {
    for (char step : script) {
      switch (step) {
        case 'c':
          note("c=" + Shown(Get(file)));
          break;
        case '3': {
          char item[3];
          Get(file, String_Buffer{item, 7, 9});
          note("str=" + Shown(std::string_view(item, 3)));
          break;
        }
        case 'L': {
          char item[5];
          const int64_t last = Get_Line(file, String_Buffer{item, 1, 5});
          note("line=" + Shown(std::string_view(item, static_cast<std::size_t>(last))));
          break;
        }
        case 'l':
          note("eol=" + flag(End_Of_Line(file)));
          break;
        case 'p':
          note("eop=" + flag(End_Of_Page(file)));
          break;
        case 'f':
          note("eof=" + flag(End_Of_File(file)));
          break;
        case 'k': {
          char item = 'z';
          bool end_of_line = false;
          Look_Ahead(file, item, end_of_line);
          note(end_of_line ? "ahead=eol" + (item == '\0' ? std::string() : "+" + Shown(item))
                           : "ahead=" + Shown(item));
          break;
        }
        case 's':
          Skip_Line(file);
          note("skip");
          break;
        case 'D':
          Skip_Line(file, 2);
          note("skip2");
          break;
        case 'P':
          Skip_Page(file);
          note("page");
          break;
        case 'C':
          Set_Col(file, 3);
          note("col3");
          break;
        case 'N':
          Set_Line(file, 3);
          note("line3");
          break;
        case '#':
          note(Counters_Of(file));
          break;
      }
    }
  });
  if (x.Id != Null_Id) {
    note(std::string(Exception_Name_Simple(x)) + "(" + std::string(x.Message()) + ")");
    note(Counters_Of(file));  // what was taken before the exception stays taken
  }
  return trace;
}

struct Script_Case {
  const char* bytes;
  const char* script;
  const char* on_disk;  // a regular file: FF ends a page
  const char* on_pipe;  // FF is a character
};

void Check_Scripts(std::initializer_list<Script_Case> cases) {
  for (const Script_Case& c : cases) {
    Temp_File disk(c.bytes);
    EXPECT_EQ(Run_Script(Open_Text_File(disk, File_Mode::In_File), c.script), c.on_disk)
        << Shown(c.bytes) << " " << c.script << " on disk";
    EXPECT_EQ(Run_Script(Pipe_Input(c.bytes), c.script), c.on_pipe)
        << Shown(c.bytes) << " " << c.script << " on a pipe";
  }
}

TEST_F(Text_Input, Terminators_Read_Ahead_And_Passed) {
  Check_Scripts({
      {"ab\n\fc", "ccp#c#",                  //
       "c=a c=b eop=1 @1.1.3+l c=c @2.1.2",  //
       "c=a c=b eop=0 @1.1.3 c=FF @1.2.2"},
      {"ab\n\fc", "ccf#s#c",                       //
       "c=a c=b eof=0 @1.1.3+lp skip @2.1.1 c=c",  //
       "c=a c=b eof=0 @1.1.3+l skip @1.2.1 c=FF"},
      {"a\n", "lcl#f#",                          //
       "eol=0 c=a eol=1 @1.1.2 eof=1 @1.1.2+l",  //
       "eol=0 c=a eol=1 @1.1.2 eof=1 @1.1.2+l"},
      {"a\nb", "cfkc#",                   //
       "c=a eof=0 ahead=eol c=b @1.2.2",  //
       "c=a eof=0 ahead=eol c=b @1.2.2"},
      {"a\n\fbcd", "cf3#",          // a string passes the read-ahead line, not the page
       "c=a eof=0 str=bcd @1.2.4",  //
       "c=a eof=0 str=FFbc @1.2.4"},
      {"a\fb", "cc#",     // Get takes FF anywhere on a regular file as a page end
       "c=a c=b @2.1.3",  //
       "c=a c=FF @1.1.3"},
      {"a\n\f\f", "cf#ff",                 //
       "c=a eof=0 @1.1.2+lp eof=0 eof=0",  //
       "c=a eof=0 @1.1.2+l eof=0 eof=0"},
      {"a\n\f", "cf#p",              // a file ending in LF FF is at its end before the LF
       "c=a eof=1 @1.1.2+lp eop=1",  //
       "c=a eof=0 @1.1.2+l eop=0"},
  });
}

TEST_F(Text_Input, Lines_Pages_And_Columns) {
  Check_Scripts({
      {"abcde\nxy", "L#L#L#L",  //
       "line=abcde @1.1.6 line= @1.2.1 line=xy @1.3.1 END_ERROR(a-textio:631) @1.3.1",
       "line=abcde @1.1.6 line= @1.2.1 line=xy @1.3.1 END_ERROR(a-textio:631) @1.3.1"},
      {"ab\n\fcd\n", "L#L#",             //
       "line=ab @2.1.1 line=cd @2.2.1",  //
       "line=ab @1.2.1 line=FFcd @1.3.1"},
      {"ab\n", "s#",   // the end of a regular file ends the page too
       "skip @2.1.1",  //
       "skip @1.2.1"},
      {"ab\nc", "D#",   //
       "skip2 @2.1.1",  //
       "skip2 @1.3.1"},
      {"ab\n", "D#",                       // the lines skipped before the end stay skipped
       "END_ERROR(a-textio:1596) @2.1.1",  //
       "END_ERROR(a-textio:1596) @1.2.1"},
      {"a\nb\n\fc\n", "P#c",  //
       "page @2.1.1 c=c",     //
       "page @2.1.1 END_ERROR(a-textio:409) @2.1.1"},
      {"a\n\fb", "cfP#c",            //
       "c=a eof=0 page @2.1.1 c=b",  //
       "c=a eof=0 page @2.1.1 END_ERROR(a-textio:409) @2.1.1"},
      {"a\n3", "3",                       //
       "END_ERROR(a-textio:462) @1.2.2",  //
       "END_ERROR(a-textio:462) @1.2.2"},
      {"\nx", "k#c#",                  //
       "ahead=eol @1.1.1 c=x @1.2.2",  //
       "ahead=eol @1.1.1 c=x @1.2.2"},
      {"\fx", "k",   //
       "ahead=eol",  //
       "ahead=FF"},
      {"", "k", "ahead=eol", "ahead=eol"},
      {"abcd", "C#c",      //
       "col3 @1.1.3 c=c",  //
       "col3 @1.1.3 c=c"},
      {"abcd\n\nxyz", "ccccC#c",           // column 3 of a later line; empty lines are passed
       "c=a c=b c=c c=d col3 @1.3.3 c=z",  //
       "c=a c=b c=c c=d col3 @1.3.3 c=z"},
      {"a\n\fxyz", "cfC#",       //
       "c=a eof=0 col3 @1.2.3",  //
       "c=a eof=0 col3 @1.2.3"},
      {"a\fxyz", "cC#",    //
       "c=a col3 @2.1.3",  //
       "c=a col3 @1.1.3"},
      {"ab", "C", "END_ERROR(a-textio:1394) @1.1.3", "END_ERROR(a-textio:1394) @1.1.3"},
      {"a\nb\nc\n", "N#c",  //
       "line3 @1.3.1 c=c",  //
       "line3 @1.3.1 c=c"},
  });
}

TEST_F(Text_Input, Ends_Of_File) {
  Check_Scripts({
      {"", "f", "eof=1", "eof=1"},
      {"", "l", "eol=1", "eol=1"},
      {"", "p", "eop=1", "eop=0"},
      {"", "c", "END_ERROR(a-textio:409) @1.1.1", "END_ERROR(a-textio:409) @1.1.1"},
      {"", "L", "END_ERROR(a-textio:631) @1.1.1", "END_ERROR(a-textio:631) @1.1.1"},
      {"", "s", "END_ERROR(a-textio:1596) @1.1.1", "END_ERROR(a-textio:1596) @1.1.1"},
      {"", "P", "END_ERROR(a-textio:1683) @1.1.1", "END_ERROR(a-textio:1683) @1.1.1"},
  });
}

TEST_F(Text_Input, Get_Line_With_An_Empty_Item_Reads_Nothing_Even_At_The_End) {
  Text_File file = Pipe_Input("");
  char item[1];
  EXPECT_EQ(Get_Line(file, String_Buffer{item, 10, 9}), 9);
  Get(file, String_Buffer{item, 1, 0});
  EXPECT_TRUE(End_Of_File(file));
  // An empty line into an item that starts at the lowest index.
  EXPECT_EQ(Get_Line(Pipe_Input("\n"), String_Buffer{item, INT32_MIN, INT32_MIN}),
            int64_t{INT32_MIN} - 1);
}

TEST_F(Text_Input, Get_Line_Function_Reads_Lines_Of_Any_Length) {
  const std::string long_line(1200, 'x');
  const std::string longer_line(3000, 'y');
  const std::string exact(500, 'e');
  Temp_File disk("\n" + long_line + "\n" + exact + "\n" + longer_line + "\nlast");
  Text_File file = Open_Text_File(disk, File_Mode::In_File);
  EXPECT_EQ(Get_Line(file), "");
  EXPECT_EQ(Get_Line(file), long_line);
  EXPECT_EQ(Get_Line(file), exact);
  EXPECT_EQ(Get_Line(file), longer_line);
  EXPECT_EQ(file->line, 5);
  EXPECT_EQ(file->col, 1);
  EXPECT_EQ(Get_Line(file), "last");
  EXPECT_EQ(Outcome_Of([&] { Get_Line(file); }), Raise_Of(End_Error, "a-textio:631"));
}

// Long lines are gathered in a string as long as the longest before, from this file or another:
// a shorter line after a longer one brings back nothing of it nor holds its room, and a longer
// one comes back whole.
TEST_F(Text_Input, Get_Line_Function_Reads_Long_Lines_Of_Any_Order) {
  std::vector<std::string> lines;
  std::string contents;
  for (const std::size_t length : {200000, 70000, 600, 300000, 131072}) {
    lines.emplace_back(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
      lines.back()[i] = static_cast<char>('a' + (i + lines.size()) % 26);
    contents += lines.back() + '\n';
  }
  Temp_File disk(contents);
  for (int pass = 1; pass <= 2; ++pass) {
    Text_File file = Open_Text_File(disk, File_Mode::In_File);
    for (const std::string& line : lines) {
      const std::string got = Get_Line(file);
      EXPECT_TRUE(got == line) << line.size() << " in pass " << pass;
      EXPECT_LE(got.capacity(), 2 * got.size()) << line.size() << " in pass " << pass;
    }
    EXPECT_EQ(file->line, 6);
    EXPECT_TRUE(End_Of_File(file));
  }
}

// Get_Line takes what the stream holds in its buffer a block at a time: lines that straddle
// the buffer's refills, from a disk file and a pipe, in pieces of 7 characters and whole.
TEST_F(Text_Input, Get_Line_Reads_Lines_Across_The_Stream_Buffer) {
  std::vector<std::string> lines;
  std::string contents;
  for (int k = 0; k < 25; ++k) {
    lines.emplace_back(static_cast<std::size_t>(k * 997 % 4500), static_cast<char>('a' + k));
    contents += lines.back() + '\n';
  }
  Temp_File disk(contents);
  for (const bool from_disk : {true, false}) {
    Text_File file = from_disk ? Open_Text_File(disk, File_Mode::In_File) : Pipe_Input(contents);
    for (const std::string& line : lines) {
      std::string pieces;
      char item[7];
      int64_t last;
      do {
        last = Get_Line(file, String_Buffer{item, 1, 7});
        pieces.append(item, static_cast<std::size_t>(last));
      } while (last == 7);  // a full item leaves the terminator for the next read
      EXPECT_EQ(pieces, line) << from_disk;
    }
    EXPECT_EQ(file->line, 26) << from_disk;
    EXPECT_TRUE(End_Of_File(file)) << from_disk;
    Text_File again = from_disk ? Open_Text_File(disk, File_Mode::In_File) : Pipe_Input(contents);
    for (const std::string& line : lines) EXPECT_EQ(Get_Line(again), line) << from_disk;
    EXPECT_EQ(again->line, 26) << from_disk;
  }
}

// A page terminator right after a line terminator is passed with it, also where the line
// terminator is the last byte that the stream's buffer holds and the page terminator comes
// with its next refill (on a buffer of 4 KB or 8 KB, one of these second lines ends there).
TEST_F(Text_Input, Get_Line_Passes_A_Page_Terminator_Beyond_The_Stream_Buffer) {
  for (const std::size_t boundary : {4096, 8192}) {
    for (std::size_t length = boundary - 5; length <= boundary; ++length) {
      const std::string line(length, 'a');
      Temp_File disk("x\n" + line + "\n\fb\n");
      Text_File file = Open_Text_File(disk, File_Mode::In_File);
      std::string item(length + 1, ' ');
      const String_Buffer buffer{item.data(), 1, static_cast<int32_t>(item.size())};
      EXPECT_EQ(Get_Line(file, buffer), 1);
      EXPECT_EQ(Get_Line(file, buffer), static_cast<int64_t>(length));
      EXPECT_EQ(Counters_Of(file), "@2.1.1") << length;
      EXPECT_EQ(Get(file), 'b') << length;
      Text_File again = Open_Text_File(disk, File_Mode::In_File);
      EXPECT_EQ(Get_Line(again), "x");
      EXPECT_TRUE(Get_Line(again) == line) << length;
      EXPECT_EQ(Counters_Of(again), "@2.1.1") << length;
    }
  }
}

// The function reads 500 characters, then into a buffer of 65536 that doubles while a read fills
// it, so that a line of 500, 66036, 131572, 262644, ... characters fills each read exactly: a last
// line of such a length, with or without a line terminator, comes back whole, and only then does
// the end of the file raise.
TEST_F(Text_Input, Get_Line_Function_Returns_A_Last_Line_Of_Any_Length) {
  std::vector<std::size_t> lengths = {1};
  for (const std::size_t boundary : {500, 500 + 65536, 500 + 2 * 65536, 500 + 4 * 65536})
    lengths.insert(lengths.end(), {boundary - 1, boundary, boundary + 1});
  for (const std::size_t length : lengths) {
    std::string line(length, ' ');
    for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<char>('a' + i % 26);
    for (const bool terminated : {true, false}) {
      const std::string contents = line + (terminated ? "\n" : "");
      Temp_File disk(contents);
      for (const bool from_disk : {true, false}) {
        if (!from_disk && contents.size() >= 65536) continue;  // more than a pipe holds
        const std::string what = std::to_string(length) +
                                 (terminated ? " with LF" : " without LF") +
                                 (from_disk ? " on disk" : " from a pipe");
        Text_File file =
            from_disk ? Open_Text_File(disk, File_Mode::In_File) : Pipe_Input(contents);
        std::string got;
        EXPECT_EQ(Outcome_Of([&] { got = Get_Line(file); }), "nothing raised") << what;
        EXPECT_EQ(got, line) << what;
        EXPECT_EQ(Counters_Of(file), "@1.2.1") << what;
        EXPECT_EQ(Outcome_Of([&] { Get_Line(file); }), Raise_Of(End_Error, "a-textio:631")) << what;
        EXPECT_EQ(Counters_Of(file), "@1.2.1") << what;
      }
    }
  }
}

TEST_F(Text_Input, Checks_Come_First_With_Their_Messages) {
  const Text_File closed = nullptr;
  const Text_File output = Standard_Output();
  char item[2];
  bool end_of_line = false;
  using Operation = std::function<void(Text_File)>;
  const std::pair<const char*, Operation> operations[] = {
      {"End_Of_Line", [](Text_File f) { End_Of_Line(f); }},
      {"End_Of_Page", [](Text_File f) { End_Of_Page(f); }},
      {"End_Of_File", [](Text_File f) { End_Of_File(f); }},
      {"Skip_Line", [](Text_File f) { Skip_Line(f); }},
      {"Skip_Page", [](Text_File f) { Skip_Page(f); }},
      {"Get", [](Text_File f) { Get(f); }},
      {"Get string",
       [&](Text_File f) {
         Get(f, String_Buffer{item, 1, 2});
       }},
      {"Get_Line",
       [&](Text_File f) {
         Get_Line(f, String_Buffer{item, 1, 0});
       }},
      {"Get_Line function", [](Text_File f) { Get_Line(f); }},
      {"Look_Ahead", [&](Text_File f) { Look_Ahead(f, item[0], end_of_line); }},
  };
  for (const auto& entry : operations) {
    const Operation& operation = entry.second;
    EXPECT_EQ(Outcome_Of([&] { operation(closed); }), Raise_Of(Status_Error, "s-fileio:174"))
        << entry.first;
    EXPECT_EQ(Outcome_Of([&] { operation(output); }), Raise_Of(Mode_Error, "s-fileio:176"))
        << entry.first;
  }
  EXPECT_EQ(Outcome_Of([&] { Skip_Line(closed, 0); }),
            Raise_Of(Constraint_Error, "a-textio:1572 explicit raise"));
  Stream_Element bytes[1];
  EXPECT_EQ(Outcome_Of([&] {
              output->Read({bytes, 1, 1});
            }),
            Raise_Of(Mode_Error, "a-textio:1215"));
}

TEST_F(Text_Input, Read_Errors_Are_Device_Errors) {
  char item[4];
  bool end_of_line = false;
  Stream_Element bytes[4];
  using Operation = std::function<void(Text_File)>;
  const std::tuple<const char*, Operation, const char*> cases[] = {
      {"Get", [](Text_File f) { Get(f); }, "a-textio:778"},
      {"End_Of_File", [](Text_File f) { End_Of_File(f); }, "a-textio:778"},
      {"Get_Line",
       [&](Text_File f) {
         Get_Line(f, String_Buffer{item, 1, 4});
       },
       "a-textio:778"},
      {"Look_Ahead", [&](Text_File f) { Look_Ahead(f, item[0], end_of_line); }, "a-textio:962"},
      {"Read",
       [&](Text_File f) {
         f->Read({bytes, 1, 4});
       },
       "a-textio:1273"},
  };
  for (const auto& entry : cases) {
    const Operation& operation = std::get<1>(entry);
    Text_File folder = Open_Text_File(std::fopen(".", "r"), File_Mode::In_File, ".");
    EXPECT_EQ(Outcome_Of([&] { operation(folder); }), Raise_Of(Device_Error, std::get<2>(entry)))
        << std::get<0>(entry);
  }
}

// A reader with a syntax of its own looks ahead and takes: the stream reads only when it holds
// nothing, what is taken counts in the column, and a character that Get returned goes back with
// its column.
TEST_F(Text_Input, Input_Looked_At_Ahead_And_Taken) {
  constexpr const char* read_error = "read error";
  Text_File file = Pipe_Input("ab\ncd");
  EXPECT_EQ(Held_Input(file), "") << "nothing read yet";
  EXPECT_EQ(Next_Input(file, read_error), 'a');
  EXPECT_EQ(Next_Input(file, read_error), 'a') << "nothing taken";
  if (c_stdio::Reaches_Into_Buffer) {
    EXPECT_EQ(Held_Input(file), "ab\ncd");
  }
  Take_Input(file, 2);
  EXPECT_EQ(Counters_Of(file), "@1.1.3");
  EXPECT_EQ(Next_Input(file, read_error), '\n');
  if (c_stdio::Reaches_Into_Buffer) {
    EXPECT_EQ(Held_Input(file), "\ncd");
  }
  EXPECT_EQ(Get(file), 'c');
  Unget_Character(file, 'c', "refused");
  EXPECT_EQ(Counters_Of(file), "@1.2.1");
  EXPECT_EQ(Next_Input(file, read_error), 'c');
  Take_Input(file, 2);
  EXPECT_EQ(Next_Input(file, read_error), c_stdio::End_Of_File) << "the end of the file";

  Text_File folder = Open_Text_File(std::fopen(".", "r"), File_Mode::In_File, ".");
  EXPECT_EQ(Outcome_Of([&] { Next_Input(folder, read_error); }),
            Raise_Of(Device_Error, read_error));
}

TEST_F(Text_Input, Stream_Read_Hands_Out_The_Terminators_Read_Ahead_First) {
  Temp_File disk("a\n\fbc");
  Text_File file = Open_Text_File(disk, File_Mode::In_File);
  Stream_Element bytes[8] = {};
  EXPECT_EQ(Get(file), 'a');
  EXPECT_FALSE(End_Of_File(file));          // LF and FF read ahead
  EXPECT_EQ(file->Read({bytes, 1, 0}), 0);  // nothing to store: nothing taken
  EXPECT_TRUE(file->line_end_read_ahead);
  EXPECT_EQ(file->Read({bytes, 11, 11}), 11);
  EXPECT_EQ(bytes[0], LF);
  EXPECT_FALSE(file->line_end_read_ahead || file->page_end_read_ahead);
  EXPECT_EQ(file->Read({bytes, 21, 28}), 23);  // the FF went back onto the stream
  EXPECT_EQ(std::string(bytes, bytes + 3), "\fbc");
  EXPECT_EQ(file->Read({bytes, 21, 28}), 20);
  EXPECT_EQ(file->col, 2);  // no counter moves
  EXPECT_EQ(file->line, 1);
}

TEST_F(Text_Input, Forms_Without_A_File_Use_Current_Input) {
  Text_File file = Pipe_Input("ab\ncd\nefgh\nij\n\nk\n");
  Set_Input(file);
  char item[2];
  bool end_of_line = false;
  EXPECT_FALSE(End_Of_Line());
  EXPECT_EQ(Get(), 'a');
  Look_Ahead(item[0], end_of_line);
  EXPECT_EQ(item[0], 'b');
  Skip_Line();
  EXPECT_EQ(Get_Line(), "cd");
  Get(String_Buffer{item, 1, 2});
  EXPECT_EQ(std::string(item, 2), "ef");
  EXPECT_EQ(Get_Line(String_Buffer{item, 1, 2}), 2);
  Skip_Line(2);
  EXPECT_FALSE(End_Of_Page());
  EXPECT_FALSE(End_Of_File());
  Skip_Page();
  EXPECT_TRUE(End_Of_File());
  EXPECT_EQ(file->page, 2);
}

TEST(Text_Input_Standard, Standard_Input_Knows_A_Disk_File_From_A_Pipe) {
  const std::string input = "3\n\fx\n";
  Temp_File disk(input);
  Child_Options from_pipe;
  from_pipe.input = input;
  Child_Options from_disk;
  from_disk.stdin_path = disk.Path();
  const std::string program = Test_Program("text_input_lines");
  const Child_Result piped = Run_Program({program}, from_pipe);
  const Child_Result filed = Run_Program({program}, from_disk);
  EXPECT_EQ(testing::Lines_Of(piped.out), "1.1 [3]\n1.2 [\fx]\n");
  EXPECT_EQ(testing::Lines_Of(filed.out), "1.1 [3]\n2.1 [x]\n");
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(filed.exit_status, 0);
}

}  // namespace
}  // namespace zorvel::testing
