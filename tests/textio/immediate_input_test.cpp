#include "zorvel/textio/immediate_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/text_file_fixture.h"
#include "zorvel/textio/internal/text_input.h"

namespace zorvel::testing {
namespace {

using Immediate_Input = Text_File_Test;

Text_File Terminal_Input(const Pseudo_Terminal& tty) {
  return Open_Text_File(tty.Input(), File_Mode::In_File, "*tty");
}

std::string Shown(char c) {
  if (c == LF) return "LF";
  if (c == FF) return "FF";
  if (c == '\0') return "NUL";
  return std::string(1, c);
}

TEST_F(Immediate_Input, A_Key_Comes_Without_Enter_And_Without_Echo) {
  Pseudo_Terminal tty;
  Text_File file = Terminal_Input(tty);
  file->col = 7;
  std::thread typist = tty.Typist("k");
  const char key = Get_Immediate(file);
  typist.join();
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(tty.Echoed(), "");
  EXPECT_EQ(file->col, 7);
  EXPECT_EQ(file->line, 1);
  EXPECT_TRUE(tty.Unchanged());
  tty.Type("x");  // the settings are back: the terminal echoes again
  EXPECT_EQ(tty.Echoed(1), "x");
}

TEST_F(Immediate_Input, Ctrl_D_Ends_The_File_And_The_Terminal_Comes_Back_As_It_Was) {
  Pseudo_Terminal tty;
  Text_File file = Terminal_Input(tty);
  std::thread typist = tty.Typist("\x04");
  EXPECT_EQ(Outcome_Of([&] { Get_Immediate(file); }), Raise_Of(End_Error, "a-textio:518"));
  typist.join();
  EXPECT_TRUE(tty.Unchanged());
  // Only the key said so: the terminal itself has not ended, and the next key comes.
  typist = tty.Typist("z");
  EXPECT_EQ(Get_Immediate(file), 'z');
  typist.join();
  EXPECT_TRUE(tty.Unchanged());
}

TEST_F(Immediate_Input, Polling_Returns_At_Once_With_Or_Without_A_Key) {
  Pseudo_Terminal tty;
  Text_File file = Terminal_Input(tty);
  char item = 'x';
  bool available = true;
  Get_Immediate(file, item, available);
  EXPECT_FALSE(available);
  EXPECT_EQ(item, '\0');
  EXPECT_TRUE(tty.Unchanged());
  tty.Type("q");
  EXPECT_EQ(tty.Echoed(1), "q");  // typed while no read was under way; now the terminal holds it
  Get_Immediate(file, item, available);
  EXPECT_TRUE(available);
  EXPECT_EQ(item, 'q');
  Get_Immediate(file, item, available);
  EXPECT_FALSE(available);
  EXPECT_TRUE(tty.Unchanged());
  EXPECT_EQ(file->col, 1);
}

TEST_F(Immediate_Input, Characters_The_Stream_Already_Holds_Come_Before_New_Keys) {
  Pseudo_Terminal tty;
  Text_File file = Terminal_Input(tty);
  tty.Type("ab\n");
  EXPECT_EQ(Get(file), 'a');  // the whole line is in the stream now
  EXPECT_EQ(Get_Immediate(file), 'b');
  char item = 'x';
  bool available = false;
  Get_Immediate(file, item, available);
  EXPECT_TRUE(available);
  EXPECT_EQ(item, LF);
  Get_Immediate(file, item, available);
  EXPECT_FALSE(available);
  EXPECT_TRUE(tty.Unchanged());
}

// Runs a script on file, one letter a step, and returns what each step gave:
//   w  Get_Immediate  "w=X"        n  Get_Immediate with Available  "n=X" or "n=none"
//   f  End_Of_File  "eof=0|1"      g  Get  "g=X"
//   #  the counters  "@page.line.col"
// A step that raises gives "NAME(message)", and the script goes on.
std::string Run_Script(Text_File file, std::string_view script) {
  std::string trace;
  auto note = [&](const std::string& what) { trace += (trace.empty() ? "" : " ") + what; };
  for (const char step : script) {
    const Exception_Occurrence x = Raised_By([&] {
      if (step == 'w') {
        note("w=" + Shown(Get_Immediate(file)));
      } else if (step == 'n') {
        char item = 'x';
        bool available = false;
        Get_Immediate(file, item, available);
        note(available ? "n=" + Shown(item) : "n=none");
      } else if (step == 'f') {
        note(End_Of_File(file) ? "eof=1" : "eof=0");
      } else if (step == 'g') {
        note("g=" + Shown(Get(file)));
      } else {
        note("@" + std::to_string(file->page) + "." + std::to_string(file->line) + "." +
             std::to_string(file->col));
      }
    });
    if (x.Id != Null_Id)
      note(std::string(Exception_Name_Simple(x)) + "(" + std::string(x.Message()) + ")");
  }
  return trace;
}

// Keys typed while no read is under way reach a terminal in line mode, which holds a line until
// it is ended and turns a Ctrl-D at the start of a line into an end-of-file mark.
TEST_F(Immediate_Input, Keys_Typed_Between_Reads_Come_In_Order_And_Ctrl_D_Ends_The_Input) {
  using namespace std::string_view_literals;
  // A NUL typed last, while the stream holds bytes, comes as itself only where the stream shows
  // them: a read switching the terminal to raw mode and back would make it an end-of-file mark.
  constexpr bool Held_Bytes_Shown = c_stdio::Reaches_Into_Buffer;
  struct Case {
    std::string_view typed;
    const char* script;
    const char* trace;
    bool applies = true;  // false where this build gives another trace
  };
  const Case cases[] = {
      {"\x04", "w", "END_ERROR(a-textio:518)"},
      {"\x04", "nn", "END_ERROR(a-textio:570) n=none"},  // the end of one read only
      {"\x04\x04x", "nnnn", "END_ERROR(a-textio:570) END_ERROR(a-textio:570) n=x n=none"},
      {"ab\n\x04", "wnwn", "w=a n=b w=LF END_ERROR(a-textio:570)"},
      {"ab\n\x04", "gnnn", "g=a n=b n=LF END_ERROR(a-textio:570)"},  // held by the stream
      {"\0"sv, "n", "n=NUL"},                                        // Ctrl-@
      {"\0\n\0"sv, "wnnn", "w=NUL n=LF n=NUL n=none", Held_Bytes_Shown},
      {"ab\x04", "nnn", "n=a n=b n=none"},  // Ctrl-D after keys only sends the line
  };
  for (const Case& c : cases) {
    if (!c.applies) continue;
    Pseudo_Terminal tty;
    Text_File file = Terminal_Input(tty);
    tty.Type_Between_Reads(c.typed);
    EXPECT_EQ(Run_Script(file, c.script), c.trace) << c.script;
    EXPECT_TRUE(tty.Unchanged());
    Close_Quietly(file);
  }
}

TEST_F(Immediate_Input, Other_Files_Give_Their_Bytes_In_Order_And_Hand_Out_A_Line_End_Read_Ahead) {
  struct Case {
    const char* bytes;
    const char* script;
    const char* on_disk;  // a regular file: FF ends a page
    const char* on_pipe;  // FF is a character
  };
  const Case cases[] = {
      {"ab\ncd", "wnfwnw#w",  //
       "w=a n=b eof=0 w=LF n=c w=d @1.1.1 END_ERROR(a-textio:518)",
       "w=a n=b eof=0 w=LF n=c w=d @1.1.1 END_ERROR(a-textio:518)"},
      {"a\n", "wfn#n",  //
       "w=a eof=1 n=LF @1.1.1 END_ERROR(a-textio:570)",
       "w=a eof=1 n=LF @1.1.1 END_ERROR(a-textio:570)"},
      {"a\n\fb", "wfwnw",                             // a page terminator read ahead is dropped
       "w=a eof=0 w=LF n=b END_ERROR(a-textio:518)",  //
       "w=a eof=0 w=LF n=FF w=b"},
      {"\f\n", "wnf",  // terminators that nothing read ahead are characters
       "w=FF n=LF eof=1", "w=FF n=LF eof=1"},
      {"", "w", "END_ERROR(a-textio:518)", "END_ERROR(a-textio:518)"},
      {"", "n", "END_ERROR(a-textio:570)", "END_ERROR(a-textio:570)"},
  };
  for (const Case& c : cases) {
    Temp_File disk(c.bytes);
    EXPECT_EQ(Run_Script(Open_Text_File(disk, File_Mode::In_File), c.script), c.on_disk)
        << c.script;
    EXPECT_EQ(Run_Script(Pipe_Input(c.bytes), c.script), c.on_pipe) << c.script;
  }
}

TEST_F(Immediate_Input, Checks_And_Read_Errors_Raise_With_Each_Forms_Message) {
  char item;
  bool available;
  using Operation = std::function<void(Text_File)>;
  const Operation waiting = [](Text_File f) { Get_Immediate(f); };
  const Operation polling = [&](Text_File f) { Get_Immediate(f, item, available); };
  Text_File folder = Open_Text_File(std::fopen(".", "r"), File_Mode::In_File, ".");
  struct Case {
    Operation operation;
    Text_File file;
    Exception_Id id;
    const char* message;
  };
  const Case cases[] = {
      {waiting, nullptr, Status_Error, "s-fileio:174"},
      {polling, nullptr, Status_Error, "s-fileio:174"},
      {waiting, Standard_Output(), Mode_Error, "s-fileio:176"},
      {polling, Standard_Output(), Mode_Error, "s-fileio:176"},
      {waiting, folder, Device_Error, "a-textio:516"},  // reading a folder fails
      {polling, folder, Device_Error, "a-textio:567"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Outcome_Of([&] { c.operation(c.file); }), Raise_Of(c.id, c.message)) << c.message;
}

TEST_F(Immediate_Input, Forms_Without_A_File_Use_Current_Input) {
  Set_Input(Pipe_Input("xy"));
  char item = '\0';
  bool available = false;
  EXPECT_EQ(Get_Immediate(), 'x');
  Get_Immediate(item, available);
  EXPECT_TRUE(available);
  EXPECT_EQ(item, 'y');
  EXPECT_EQ(Outcome_Of([] { Get_Immediate(); }), Raise_Of(End_Error, "a-textio:518"));
}

}  // namespace
}  // namespace zorvel::testing
