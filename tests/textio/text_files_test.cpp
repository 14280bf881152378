/*
 * Tests the text-file layer: the three standard files set up at start-up, the checks that raise on
 * closed or wrong-mode files, closing and its effect on the open-file chain and on current input,
 * output and error, buffering, and block reads and writes. Most tests run in-process on the
 * Text_File_Test fixture. Tests that end the run, or that depend on process-wide state, run in a
 * child through Run_In_Child, or as a separate test program through Run_Program, and compare its
 * exit status, standard output and standard error. Open files form a doubly linked chain headed by
 * Open_Files, newest first, which several tests walk through next and prev.
 */
#include "zorvel/textio/internal/text_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/child_process.h"
#include "tests/support/text_file_fixture.h"
#include "zorvel/driver/startup.h"
#include "zorvel/textio/internal/text_input.h"
#include "zorvel/textio/internal/text_output.h"
#include "zorvel/textio/named_files.h"

namespace zorvel::testing {
namespace {

using Text_Files = Text_File_Test;

// Checks each standard file's record field by field against the C stream it wraps, so a change in
// start-up shows up for the one file it touches.
TEST_F(Text_Files, Standard_Files_After_Start_Up) {
  struct Case {
    Text_File file;
    const char* name;
    Text_Mode mode;
    c_stdio::Stream* stream;
    Text_File current;
  };
  // The current files are read when the array is built, after fixture set-up, so each case records
  // which file start-up made current for its role.
  const Case cases[] = {
      {Standard_Input(), "*stdin", Text_Mode::In_File, stdin, Current_Input()},
      {Standard_Output(), "*stdout", Text_Mode::Out_File, stdout, Current_Output()},
      {Standard_Error(), "*stderr", Text_Mode::Out_File, stderr, Current_Error()},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Is_Open(c.file)) << c.name;
    EXPECT_EQ(Name(c.file), c.name);
    EXPECT_EQ(Form(c.file), "") << c.name;
    EXPECT_EQ(Mode(c.file), c.mode) << c.name;
    EXPECT_EQ(c.file->stream, c.stream) << c.name;
    // The expected value comes from the platform's view of the descriptor, so it follows however
    // the runner redirects the streams rather than being fixed.
    EXPECT_EQ(c.file->is_regular_file, c_stdio::Is_Regular_File(fileno(c.stream))) << c.name;
    EXPECT_TRUE(c.file->is_system_file && c.file->is_text_file) << c.name;
    EXPECT_FALSE(c.file->is_temporary_file) << c.name;
    EXPECT_EQ(c.file->access_method, 'T') << c.name;
    EXPECT_EQ(c.file->self, c.file) << c.name;
    EXPECT_EQ(c.current, c.file) << c.name;
    EXPECT_EQ(c.file->line_length, 0) << c.name;
  }
  // Newest first: standard error, standard output, standard input.
  EXPECT_EQ(Open_Files, Standard_Error());
  EXPECT_EQ(Open_Files->next, Standard_Output());
  EXPECT_EQ(Open_Files->next->next, Standard_Input());
  // Standard input, opened first, ends the chain, and prev links back toward the head, so standard
  // output's prev is standard error.
  EXPECT_EQ(Standard_Input()->next, nullptr);
  EXPECT_EQ(Standard_Output()->prev, Standard_Error());
}

// Each case passes a null file or a file of the wrong mode. Outcome_Of turns the raise into a
// string compared with Raise_Of, so both the exception and its message must match. Set_Input on a
// closed file gives the same message as Check_Read_Status, and Set_Output and Set_Error on an
// input file give the same message as each other.
TEST_F(Text_Files, Checks_And_Queries_Raise_With_Their_Messages) {
  const Text_File closed = nullptr;
  using Case = Raise_Case;
  const Case cases[] = {
      {"Check_File_Open", [&] { Check_File_Open(closed); }, Status_Error, "s-fileio:163"},
      {"Check_Read_Status", [&] { Check_Read_Status(closed); }, Status_Error, "s-fileio:174"},
      {"Check_Write_Status", [&] { Check_Write_Status(closed); }, Status_Error, "s-fileio:187"},
      {"Set_Input closed", [&] { Set_Input(closed); }, Status_Error, "s-fileio:174"},
      {"Set_Input output", [&] { Set_Input(Standard_Output()); }, Mode_Error, "s-fileio:176"},
      {"Set_Output closed", [&] { Set_Output(closed); }, Status_Error, "s-fileio:187"},
      {"Set_Output input", [&] { Set_Output(Standard_Input()); }, Mode_Error, "s-fileio:189"},
      {"Set_Error input", [&] { Set_Error(Standard_Input()); }, Mode_Error, "s-fileio:189"},
      {"Flush closed", [&] { Flush(closed); }, Status_Error, "s-fileio:187"},
      {"Flush input", [&] { Flush(Standard_Input()); }, Mode_Error, "s-fileio:189"},
      {"Mode", [&] { Mode(closed); }, Status_Error, "s-fileio:664"},
      {"Name", [&] { Name(closed); }, Status_Error, "s-fileio:677"},
      {"Form", [&] { Form(closed); }, Status_Error, "s-fileio:497"},
      {"Close",
       [&] {
         // Close takes its file by reference, so this case needs a local variable rather than the
         // const closed.
         Text_File file = nullptr;
         Close(file);
       },
       Status_Error, "s-fileio:163"},
      {"Terminate_Line", [&] { Terminate_Line(closed); }, Status_Error, "s-fileio:163"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Outcome_Of(c.operation), Raise_Of(c.id, c.message)) << c.name;
  // The failed calls must leave the current files as start-up set them: a refused Set_Input or
  // Set_Output changes nothing.
  EXPECT_FALSE(Is_Open(closed));
  EXPECT_EQ(Current_Output(), Standard_Output());
  EXPECT_EQ(Current_Input(), Standard_Input());
}

// Three files opened in order are chained newest first. Closing the middle one relinks its
// neighbours, and closing the head moves Open_Files down until only the standard files remain.
TEST_F(Text_Files, Close_Unchains_And_Empties_The_Variable) {
  Temp_File first_disk, second_disk, third_disk;
  Text_File first = Open_Text_File(first_disk, File_Mode::Out_File);
  Text_File second = Open_Text_File(second_disk, File_Mode::Out_File);
  Text_File third = Open_Text_File(third_disk, File_Mode::Out_File);
  EXPECT_EQ(Open_Files, third);
  Close(second);
  EXPECT_EQ(second, nullptr);
  EXPECT_FALSE(Is_Open(second));
  EXPECT_EQ(third->next, first);
  EXPECT_EQ(first->prev, third);
  // A second Close on the emptied variable raises like Close on any closed file.
  EXPECT_EQ(Outcome_Of([&] { Close(second); }), Raise_Of(Status_Error, "s-fileio:163"));
  Close(third);
  EXPECT_EQ(Open_Files, first);
  EXPECT_EQ(first->prev, nullptr);
  Close(first);
  // Standard_Error headed the chain before the three opens, so it heads it again once all three
  // are closed.
  EXPECT_EQ(Open_Files, Standard_Error());
}

// Each case writes to a file that holds "old\n" and checks what Close leaves on disk. For example,
// with a page length of 2, "a" and "b" fill the page, so Close ends both the line and the page,
// giving "a\nb\n\f". An Out_File with nothing written still gets one line terminator. An In_File,
// or an Append_File with nothing written, keeps its contents unchanged.
TEST_F(Text_Files, Closing_Ends_A_Partly_Written_Last_Line) {
  struct Case {
    const char* name;
    File_Mode mode;
    std::function<void(Text_File)> writes;
    std::string contents;
  };
  const Case cases[] = {
      {"partial line", File_Mode::Out_File, [](Text_File f) { Put(f, Indexed("abc")); }, "abc\n"},
      {"partial line ending a page", File_Mode::Out_File,
       [](Text_File f) {
         Set_Page_Length(f, 2);
         Put_Line(f, Indexed("a"));
         Put(f, Indexed("b"));
       },
       "a\nb\n\f"},
      {"complete line", File_Mode::Out_File, [](Text_File f) { Put_Line(f, Indexed("a")); }, "a\n"},
      {"empty", File_Mode::Out_File, [](Text_File) {}, "\n"},
      {"empty but a new page", File_Mode::Out_File, [](Text_File f) { New_Page(f); }, "\n\f"},
      {"append nothing", File_Mode::Append_File, [](Text_File) {}, "old\n"},
      {"append partial", File_Mode::Append_File, [](Text_File f) { Put(f, 'x'); }, "old\nx\n"},
      {"input", File_Mode::In_File, [](Text_File) {}, "old\n"},
  };
  // Each case gets a fresh Temp_File, so one case's output never meets another's.
  for (const Case& c : cases) {
    Temp_File disk("old\n");
    Text_File file = Open_Text_File(disk, c.mode);
    c.writes(file);
    Close(file);
    EXPECT_EQ(disk.Contents(), c.contents) << c.name;
  }
}

// The close goes through a copy of the variable, so the roles are let go by the record they point
// to, not by the variable that was closed.
TEST_F(Text_Files, Closing_Clears_The_Current_File_That_Refers_To_It) {
  Write_Recorder recorder;
  Text_File file = recorder.Open();
  Set_Output(file);
  Set_Error(file);
  Text_File copy = file;
  Close(copy);
  EXPECT_EQ(Current_Output(), nullptr);
  EXPECT_EQ(Current_Error(), nullptr);  // every role lets go of the file
  // With current output cleared, Put without a file raises the same Status_Error as writing to a
  // closed file.
  EXPECT_EQ(Outcome_Of([] { Put('a'); }), Raise_Of(Status_Error, "s-fileio:187"));
  EXPECT_EQ(Current_Input(), Standard_Input());
}

// A file current in several roles, then closed, deleted or closed by the end of the run: each
// role lets go of it, so that using one raises Status_Error, and a file opened afterwards (in
// the released record's place) receives only its own text. In a child, whose end of the run
// closes the standard files too.
TEST(Text_Files_Roles, A_Closed_File_Is_Current_In_None_Of_Its_Roles) {
  // Crosses three role sets with three ways of ending the file, nine children in all. Each child
  // prints the outcome of using every role after the end, and the parent compares the printed
  // lines.
  struct Roles {
    const char* name;
    File_Mode mode;
    bool input;  // current input too, besides current output and current error
  };
  const Roles roles[] = {
      {"output and error", File_Mode::Out_File, false},
      {"output and error, appending", File_Mode::Append_File, false},
      {"input, output and error", File_Mode::Inout_File, true},
  };
  const std::pair<const char*, std::function<void(Text_File&)>> ends[] = {
      {"Close", [](Text_File& file) { Close(file); }},
      {"Delete", [](Text_File& file) { Delete(file); }},
      {"end of run", [](Text_File&) { Runtime_Final(); }},
  };
  // The expected output has one refused write line each for current output and current error, plus
  // one refused read line when the file was also current input.
  const std::string refused_output = "ADA.IO_EXCEPTIONS.STATUS_ERROR : s-fileio:187\n";
  const std::string refused_input = "ADA.IO_EXCEPTIONS.STATUS_ERROR : s-fileio:174\n";
  for (const Roles& r : roles) {
    for (const auto& [end_name, end] : ends) {
      const std::string what = std::string(r.name) + ", " + end_name;
      Temp_File disk, later_disk;
      // clang 14 cannot capture a structured binding, only initialise a capture from one.
      const Child_Result result = Run_In_Child([&, &end = end] {
        Text_File file = Open_Text_File(disk, r.mode);
        if (r.input) Set_Input(file);
        Set_Output(file);
        Set_Error(file);
        Put(Indexed("out "));
        Put(Current_Error(), Indexed("err"));
        end(file);
        // This file may take the released record's place. Finding only "own\n" on disk shows that
        // no write through a stale role reached it. The line end comes from Close ending the
        // partial line.
        Text_File later = Open_Text_File(later_disk, File_Mode::Out_File);
        Put(later, Indexed("own"));
        std::string seen = Outcome_Of([] { Put('x'); }) + "\n";
        seen += Outcome_Of([] { Put(Current_Error(), 'x'); }) + "\n";
        if (r.input) seen += Outcome_Of([] { Get(); }) + "\n";
        Close(later);
        // The report goes out through the C stream stdout, not through the run-time's
        // Standard_Output, which the end-of-run case has closed.
        std::fputs(seen.c_str(), stdout);
      });
      EXPECT_EQ(result.exit_status, 0) << what << ": " << result.err;
      EXPECT_EQ(result.out, refused_output + refused_output + (r.input ? refused_input : ""))
          << what;
      EXPECT_EQ(later_disk.Contents(), "own\n") << what;
      // After Delete the file no longer exists, so its contents are checked only for Close and for
      // the end of the run. In those cases "out " and "err" share one line, which the close ends.
      if (std::string_view(end_name) != "Delete") {
        EXPECT_EQ(disk.Contents(), "out err\n") << what;
      }
    }
  }
}

// A standard file closed early lets go of its roles as any file does, but its record and stream
// stay: it still writes through Standard_Output.
TEST(Text_Files_Roles, A_Standard_File_Closed_Early_Stays_Usable) {
  // Set_Error makes Standard_Output current error as well, so closing it must clear both roles.
  const Child_Result result = Run_In_Child([] {
    Set_Error(Standard_Output());
    Text_File copy = Standard_Output();
    Close(copy);
    const std::string seen =
        Outcome_Of([] { Put('x'); }) + "; " + Outcome_Of([] { Put(Current_Error(), 'x'); });
    // Standard_Output() still returns the record and its stream, so this line is written even
    // though neither role points at the record any more.
    Put_Line(Standard_Output(), Indexed(seen));
  });
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out,
            "ADA.IO_EXCEPTIONS.STATUS_ERROR : s-fileio:187; "
            "ADA.IO_EXCEPTIONS.STATUS_ERROR : s-fileio:187\n");
}

// Setting col to 3 marks a partly written line, so Close has to write a line end first. When that
// write raises Device_Error, the file stays in the variable and stays at the head of Open_Files.
TEST_F(Text_Files, A_Failing_Line_End_Leaves_The_File_Open_And_Chained) {
  Text_File file = Full_Output();
  file->col = 3;
  EXPECT_EQ(Outcome_Of([&] { Close(file); }), Raise_Of(Device_Error, "a-textio:1194"));
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(Open_Files, file);
}

// Here the platform close fails after the data has gone out. Unlike a failing line end, the record
// is still unchained and the variable emptied before Device_Error reaches the caller.
TEST_F(Text_Files, A_Failing_Platform_Close_Still_Releases_The_File) {
  Write_Recorder recorder(-1);
  Text_File file = recorder.Open();
  Put_Line(file, Indexed("a"));
  EXPECT_EQ(Outcome_Of([&] { Close(file); }), Raise_Of(Device_Error, "s-fileio:272"));
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(Open_Files, Standard_Error());
}

// Closing the first of two files that share one stream leaves the stream open, so no close is
// counted. Only the close of the last file on the stream closes it, once, and both lines arrive in
// order.
TEST_F(Text_Files, A_Shared_Stream_Closes_With_The_Last_File_On_It) {
  Write_Recorder recorder;
  std::FILE* stream = recorder.Stream("shared");
  Text_File first = Open_Text_File(stream, File_Mode::Out_File, "shared");
  Text_File second = Open_Text_File(stream, File_Mode::Out_File, "shared");
  first->shared_status = second->shared_status = Shared_Status::Yes;
  Put_Line(first, Indexed("one"));
  Close(first);
  EXPECT_EQ(recorder.Closes(), 0);
  Put_Line(second, Indexed("two"));
  Close(second);
  EXPECT_EQ(recorder.Closes(), 1);
  EXPECT_EQ(recorder.Text(), "one\ntwo\n");
}

// The line-buffered file holds "ab" until New_Line, then hands the line on as one block. The fully
// buffered file holds "cd\n" and "e" past the line end until Flush sends them together.
TEST_F(Text_Files, Buffering_Modes_Decide_When_Bytes_Reach_The_Platform) {
  Write_Recorder recorder;
  Text_File line_buffered = recorder.Open("line", false);
  Make_Line_Buffered(line_buffered, 64);
  Put(line_buffered, Indexed("ab"));
  EXPECT_TRUE(recorder.Blocks().empty());
  New_Line(line_buffered);
  Text_File buffered = recorder.Open("full", false);
  Make_Buffered(buffered, 64);
  Put_Line(buffered, Indexed("cd"));
  Put(buffered, 'e');
  EXPECT_EQ(recorder.Data(), std::vector<std::string>{"ab\n"});
  Flush(buffered);
  EXPECT_EQ(recorder.Data(), (std::vector<std::string>{"ab\n", "cd\ne"}));
}

// Put only fills the buffer, so the refusal from /dev/full first appears when Flush pushes the
// bytes to the platform.
TEST_F(Text_Files, Flush_Reports_A_Failing_Platform_Flush) {
  Text_File file = Open_Text_File(std::fopen("/dev/full", "w"), File_Mode::Out_File, "/dev/full");
  Put(file, Indexed("buffered"));
  EXPECT_EQ(Outcome_Of([&] { Flush(file); }), Raise_Of(Device_Error, "s-fileio:394"));
}

// The first read takes "abc". The second asks for 3 bytes when only 2 remain and raises
// Data_Error. The third, at end of file, raises End_Error, while the form that takes count reports
// 0 instead of raising.
TEST_F(Text_Files, Block_Reads_And_Writes) {
  Temp_File disk("abcde");
  Text_File file = Open_Text_File(disk, File_Mode::In_File);
  char buffer[8];
  Read_Buf(file, buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(Outcome_Of([&] { Read_Buf(file, buffer, 3); }), Raise_Of(Data_Error, "s-fileio:986"));
  EXPECT_EQ(Outcome_Of([&] { Read_Buf(file, buffer, 3); }), Raise_Of(End_Error, "s-fileio:983"));
  std::size_t count = 1;
  Read_Buf(file, buffer, 3, count);
  EXPECT_EQ(count, 0u);

  // Reading from a directory fails on the platform, which gives Device_Error in both forms, each
  // with its own message.
  Text_File folder = Open_Text_File(std::fopen(".", "r"), File_Mode::In_File, ".");
  EXPECT_EQ(Outcome_Of([&] { Read_Buf(folder, buffer, 3); }),
            Raise_Of(Device_Error, "s-fileio:980"));
  EXPECT_EQ(Outcome_Of([&] { Read_Buf(folder, buffer, 3, count); }),
            Raise_Of(Device_Error, "s-fileio:1001"));

  Text_File full = Full_Output();
  EXPECT_EQ(Outcome_Of([&] { Write_Buf(full, "abc", 3); }),
            Raise_Of(Device_Error, "s-fileio:1083"));
  // A write of zero bytes, even to the full device, does not raise.
  Write_Buf(full, "", 0);  // nothing to write is no failure
}

// The end of the run, in a child process: Runtime_Final closes every open file, newest first.
TEST_F(Text_Files, The_End_Of_The_Run_Closes_Every_File_Newest_First) {
  // Standard output and standard error are pointed at recorder streams, so every block the final
  // closes write is logged in order with its file's name. The log reads "prompt", then "o", then
  // "n\n". Runtime_Final then closes newer, whose line is already complete, gives older its line
  // end, and gives stdout its line end after "prompt". Standard error wrote nothing, so it gets no
  // block.
  const Child_Result result = Run_In_Child([] {
    Write_Recorder recorder;
    Standard_Output()->stream = recorder.Stream("stdout");
    Standard_Error()->stream = recorder.Stream("stderr");
    Put(Indexed("prompt"));
    Text_File older = recorder.Open("older");
    Text_File newer = recorder.Open("newer");
    Put(older, 'o');
    Put_Line(newer, Indexed("n"));
    Runtime_Final();
    std::string log;
    for (const Write_Recorder::Block& block : recorder.Blocks())
      log += block.file + ":" + block.data;
    // The log goes straight to descriptor 1, because Runtime_Final has closed the run-time's
    // standard files.
    EXPECT_EQ(write(1, log.data(), log.size()), static_cast<ssize_t>(log.size()));
    // _exit skips the child's normal end and reports through the exit status whether the current
    // files and the chain were all cleared.
    _exit(Current_Output() == nullptr && Current_Input() == nullptr && Open_Files == nullptr ? 0
                                                                                             : 2);
  });
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out,
            "stdout:prompt"
            "older:o"
            "newer:n\n"
            "older:\n"
            "stdout:\n");
}

// Each mode leaves the text_end_of_run program in a different state at its end. Only a standard
// file left in the middle of a line gets a final line feed, and a file with nothing written gets
// none.
TEST(Text_Files_End_Of_Run, Standard_Files_Get_Their_Final_Line_Feed) {
  struct Case {
    const char* mode;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"partial", " prompt\n", ""},
      {"complete", "done\n", ""},
      {"stderr", "", "oops\n"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    const Child_Result result = Run_Program({Test_Program("text_end_of_run"), c.mode});
    EXPECT_EQ(result.exit_status, 0) << c.mode;
    EXPECT_EQ(result.out, c.out) << c.mode;
    EXPECT_EQ(result.err, c.err) << c.mode;
  }
}

// The program ends by raising. Its merged output must begin with "abc\n", so the pending line was
// ended before the report was written.
TEST(Text_Files_End_Of_Run, The_Line_Feed_Comes_Before_The_Report) {
  const Child_Result result = Run_Program({Test_Program("text_end_of_run"), "raise"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out.rfind("abc\n", 0), 0u) << result.out;  // standard error merged
  EXPECT_NE(result.out.find("raised ADA.IO_EXCEPTIONS.DATA_ERROR : boom"), std::string::npos)
      << result.out;
}

// In "full" mode the final line feed cannot be written, so "abc" stays unterminated, and the
// failure is reported as PROGRAM_ERROR with exit status 1.
TEST(Text_Files_End_Of_Run, A_Final_Line_Feed_That_Cannot_Be_Written_Is_A_Program_Error) {
  const Child_Result result = Run_Program({Test_Program("text_end_of_run"), "full"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "abc");
  EXPECT_NE(result.err.find("raised PROGRAM_ERROR : a-textio:1194"), std::string::npos)
      << result.err;
}

// The child is killed before any normal end. Text that still arrives shows that standard output
// and standard error passed each Put on at once instead of holding it in a buffer.
TEST(Text_Files_End_Of_Run, Standard_Output_And_Error_Are_Unbuffered) {
  const Child_Result result = Run_Program({Test_Program("text_end_of_run"), "killed"});
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_EQ(result.out, "prompt");
  EXPECT_EQ(result.err, "warning");
}

// Before start-up no file is open: a file operation ends the run with one line that says how to
// start, whatever the program's own handlers, and never in an abort.
TEST(Text_Files_Before_Start_Up, Every_Use_Names_The_Missing_Start_Up) {
  // Every scenario must produce exactly this line on standard error, exit status 1 and no standard
  // output. That includes the scenario with its own handler and the one run from another thread.
  const std::string report =
      "zorvel: a file was used before the run-time was started; start the program through "
      "zorvel::Process_Entry, or call zorvel::Initialize_Platform and then zorvel::Runtime_Init "
      "first\n";
  for (const char* scenario :
       {"put_line", "put_integer", "get_integer", "get_line", "standard_error", "mode", "open",
        "create_temporary", "handled", "from_a_thread"}) {
    const Child_Result result = Run_Program({Test_Program("before_start_up"), scenario});
    EXPECT_EQ(result.exit_status, 1) << scenario;
    EXPECT_EQ(result.err, report) << scenario;
    EXPECT_EQ(result.out, "") << scenario;
  }
  // The started scenario shows that the same program runs normally once start-up has been done.
  const Child_Result started = Run_Program({Test_Program("before_start_up"), "started"});
  EXPECT_EQ(started.exit_status, 0) << started.err;
  EXPECT_EQ(started.out, "hello\n");
}

}  // namespace
}  // namespace zorvel::testing
