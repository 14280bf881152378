#include "zorvel/textio/named_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/text_file_fixture.h"
#include "zorvel/textio/internal/text_input.h"
#include "zorvel/textio/internal/text_output.h"

namespace zorvel::testing {
namespace {

// Each test works in a scratch folder of its own, removed afterwards with what it holds.
class Named_Files : public Text_File_Test {
 protected:
  std::string Path(const std::string& leaf) const { return scratch_.Path(leaf); }
  void Write_File(const std::string& leaf, const std::string& contents) const {
    std::ofstream(Path(leaf), std::ios::binary) << contents;
  }
  std::string Read_File(const std::string& leaf) const { return Contents_Of(Path(leaf)); }
  bool Exists(const std::string& leaf) const { return std::filesystem::exists(Path(leaf)); }
  // A named pipe that its own read-write descriptor keeps from blocking an open.
  void Make_Fifo(const std::string& leaf) {
    ASSERT_EQ(mkfifo(Path(leaf).c_str(), 0600), 0);
    fifo_keeper_ = open(Path(leaf).c_str(), O_RDWR);
    ASSERT_GE(fifo_keeper_, 0);
  }
  ~Named_Files() override {
    if (fifo_keeper_ >= 0) close(fifo_keeper_);
  }

  const Temp_Folder scratch_;
  int fifo_keeper_ = -1;
};

// The outcome of body in a child process, as Outcome_Of gives it, or the child's failure.
std::string Outcome_In_Child(const std::function<void()>& body, const Child_Options& options = {}) {
  const Child_Result result =
      Run_In_Child([&] { std::fputs(Outcome_Of(body).c_str(), stdout); }, options);
  return result.exit_status == 0 ? result.out : "child failed: " + result.err;
}

TEST_F(Named_Files, Failed_Opens_Raise_And_Leave_Nothing_Open) {
  Write_File("exists.txt", "old\n");
  Write_File("held.txt", "");
  Write_File("shared.txt", "");
  std::filesystem::create_directory(Path("folder"));
  Make_Fifo("fifo");
  Text_File held = nullptr;
  Open(held, Text_Mode::In_File, Indexed(Path("held.txt")));
  Text_File shared = nullptr;
  Open(shared, Text_Mode::In_File, Indexed(Path("shared.txt")), Indexed("shared=yes"));

  const std::string nul_name = Path("exists.txt") + std::string(1, '\0') + "x";
  struct Case {
    const char* what;
    bool create;
    Text_Mode mode;
    std::string name;
    std::string form;
    Exception_Id id;
    const char* message;
  };
  const Text_Mode In = Text_Mode::In_File, Out = Text_Mode::Out_File;
  const Text_Mode Append = Text_Mode::Append_File;
  const Case cases[] = {
      {"shared value", true, Out, Path("new.txt"), "shared=maybe", Use_Error, "s-fileio:772"},
      {"shared value among items", true, Out, Path("new.txt"), "Key=1,SHARED=Yess", Use_Error,
       "s-fileio:772"},
      {"Open without a name", false, In, "", "", Name_Error, "s-fileio:792"},
      {"name too long", false, In, std::string(Max_Path_Length + 1, 'x'), "", Name_Error,
       "s-fileio:819"},
      {"name holding a NUL", true, Out, nul_name, "", Name_Error, "s-fileio:819"},
      {"missing file, In_File", false, In, Path("missing.txt"), "", Name_Error, "s-fileio:935"},
      {"missing file, Append_File", false, Append, Path("missing.txt"), "", Name_Error,
       "s-fileio:935"},
      {"missing file, Out_File", false, Out, Path("missing.txt"), "", Name_Error, "s-fileio:915"},
      {"missing folder", false, In, Path("none/missing.txt"), "", Name_Error, "s-fileio:935"},
      {"Create in a missing folder", true, Out, Path("none/new.txt"), "", Name_Error,
       "s-fileio:935"},
      {"folder, In_File", false, In, Path("folder"), "", Use_Error, "s-fileio:937"},
      {"folder, Out_File", false, Out, Path("folder"), "", Use_Error, "s-fileio:937"},
      {"Create on a folder", true, Out, Path("folder"), "", Use_Error, "s-fileio:937"},
      {"open again, neither shared", false, In, Path("held.txt"), "", Use_Error, "s-fileio:867"},
      {"open again shared, first not", false, In, Path("held.txt"), "shared=yes", Use_Error,
       "s-fileio:867"},
      {"open again not shared, first shared", false, In, Path("shared.txt"), "", Use_Error,
       "s-fileio:867"},
      {"Create over an open file", true, Out, Path("sub/../held.txt"), "", Use_Error,
       "s-fileio:867"},
      {"pipe to append to", false, Append, Path("fifo"), "", Device_Error, "s-fileio:123"},
  };
  std::filesystem::create_directory(Path("sub"));
  for (const Case& c : cases) {
    const AFCB* const newest = Open_Files;
    const uint32_t budget = Available_Memory();
    Text_File file = nullptr;
    EXPECT_EQ(Outcome_Of([&] {
                if (c.create)
                  Create(file, c.mode, Indexed(c.name), Indexed(c.form));
                else
                  Open(file, c.mode, Indexed(c.name), Indexed(c.form));
              }),
              Raise_Of(c.id, c.message))
        << c.what;
    EXPECT_EQ(file, nullptr) << c.what;
    EXPECT_EQ(Open_Files, newest) << c.what;
    EXPECT_EQ(Available_Memory(), budget) << c.what;  // the record, name and form given back
  }
  EXPECT_EQ(Read_File("exists.txt"), "old\n");  // not opened through the name cut at its NUL
  EXPECT_FALSE(Exists("new.txt"));
  EXPECT_FALSE(Exists("missing.txt"));

  Text_File before = held;
  EXPECT_EQ(Outcome_Of([&] { Open(held, In, Indexed(Path("exists.txt"))); }),
            Raise_Of(Status_Error, "s-fileio:738"));
  EXPECT_EQ(held, before);
}

TEST_F(Named_Files, A_File_Without_Read_Permission_Is_Refused) {
  Write_File("secret.txt", "secret\n");
  ASSERT_EQ(chmod(Path("secret.txt").c_str(), 0200), 0);
  ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
  const std::string outcome = Outcome_In_Child([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
    // The scratch folder out of reach: exit 4.
    if (access(scratch_.Path().c_str(), X_OK) != 0) std::_Exit(4);
    Text_File file = nullptr;
    Open(file, Text_Mode::In_File, Indexed(Path("secret.txt")));
  });
  if (outcome.find("child failed") == 0) GTEST_SKIP() << "cannot act as another user here";
  EXPECT_EQ(outcome, "ADA.IO_EXCEPTIONS.USE_ERROR : s-fileio:937");
}

TEST_F(Named_Files, Opened_Files_Carry_Their_Full_Path_And_Lower_Case_Form) {
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_directory_symlink(Path("sub"), Path("link"));
  const struct {
    std::string given;
    std::string full;
  } cases[] = {
      {Path("a.txt"), Path("a.txt")},
      {Path("sub/../b.txt"), Path("b.txt")},
      {scratch_.Path() + "/./sub//c.txt", Path("sub/c.txt")},
      {Path("link/d.txt"), Path("sub/d.txt")},  // the folder resolved, the last component kept
  };
  for (const auto& c : cases) {
    Text_File file = nullptr;
    Create(file, Text_Mode::Out_File, Indexed(c.given), Indexed("SHARED=No,Key=Value"));
    EXPECT_EQ(Name(file), c.full) << c.given;
    EXPECT_EQ(Form(file), "shared=no,key=value") << c.given;
    EXPECT_EQ(Mode(file), Text_Mode::Out_File) << c.given;
    EXPECT_EQ(Open_Files, file) << c.given;
    EXPECT_EQ(file->self, file) << c.given;
    EXPECT_EQ(file->access_method, 'T') << c.given;
    EXPECT_TRUE(file->is_regular_file && file->is_text_file) << c.given;
    EXPECT_FALSE(file->is_system_file || file->is_temporary_file) << c.given;
    EXPECT_EQ(file->shared_status, Shared_Status::No) << c.given;
    Close(file);
  }
}

TEST_F(Named_Files, Cpp_Strings_Name_And_Form_The_File) {
  Text_File file = nullptr;
  Create(file, Text_Mode::Out_File, Path("a.txt"), "SHARED=No");
  EXPECT_EQ(Form(file), "shared=no");
  Put_Line(file, "one");
  Close(file);
  Open(file, Text_Mode::In_File, std::string(Path("a.txt")));
  EXPECT_EQ(Name(file), Path("a.txt"));
  EXPECT_EQ(Form(file), "");
  EXPECT_EQ(Get_Line(file), "one");
  Close(file);
  EXPECT_EQ(Outcome_Of([&] { Open(file, Text_Mode::In_File, ""); }),
            Raise_Of(Name_Error, "s-fileio:792"));
  EXPECT_EQ(Outcome_Of([&] { Open(file, Text_Mode::In_File, Path("a.txt"), "shared=maybe"); }),
            Raise_Of(Use_Error, "s-fileio:772"));
  EXPECT_EQ(file, nullptr);
}

TEST_F(Named_Files, Relative_Names_Need_The_Current_Folder) {
  std::filesystem::create_directory(Path("gone"));
  const Child_Result result = Run_In_Child([&] {
    if (chdir(scratch_.Path().c_str()) != 0) std::_Exit(3);
    Text_File file = nullptr;
    Create(file, Text_Mode::Out_File, Indexed("relative.txt"));
    std::printf("%s\n", Name(file).c_str());
    Close(file);
    // The current folder removed under the program: no full path can be had.
    if (chdir("gone") != 0 || rmdir(Path("gone").c_str()) != 0) std::_Exit(4);
    std::printf("%s\n", Outcome_Of([&] {
                          Create(file, Text_Mode::Out_File, Indexed("relative.txt"));
                        }).c_str());
  });
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, Path("relative.txt") + "\nADA.IO_EXCEPTIONS.USE_ERROR : s-fileio:831\n");
}

TEST_F(Named_Files, Open_Keeps_Or_Replaces_Contents_As_The_Mode_Says) {
  const struct {
    const char* what;
    bool create;
    Text_Mode mode;
    const char* written;  // by Put_Line, or nothing when null
    const char* after;
  } cases[] = {
      {"Out_File writes the file anew", false, Text_Mode::Out_File, "new", "new\n"},
      {"Out_File, nothing written", false, Text_Mode::Out_File, nullptr, "\n"},
      {"Append_File writes after", false, Text_Mode::Append_File, "new", "old\nold\nnew\n"},
      {"Append_File, nothing written", false, Text_Mode::Append_File, nullptr, "old\nold\n"},
      {"In_File reads", false, Text_Mode::In_File, nullptr, "old\nold\n"},
      {"Create empties", true, Text_Mode::Out_File, "new", "new\n"},
      {"Create to read empties", true, Text_Mode::In_File, nullptr, ""},
      {"Create to append empties", true, Text_Mode::Append_File, "new", "new\n"},
  };
  for (const auto& c : cases) {
    Write_File("f.txt", "old\nold\n");
    Text_File file = nullptr;
    if (c.create)
      Create(file, c.mode, Indexed(Path("f.txt")));
    else
      Open(file, c.mode, Indexed(Path("f.txt")));
    if (c.written != nullptr) Put_Line(file, Indexed(c.written));
    if (c.mode == Text_Mode::In_File) {
      EXPECT_EQ(End_Of_File(file), c.create) << c.what;
      if (!c.create) {
        EXPECT_EQ(Get_Line(file), "old") << c.what;
      }
    }
    Close(file);
    EXPECT_EQ(Read_File("f.txt"), c.after) << c.what;
  }
}

TEST_F(Named_Files, Shared_Opens_Share_One_Stream_Closed_In_Either_Order) {
  std::filesystem::create_directory(Path("sub"));
  for (const bool first_closes_first : {true, false}) {
    Text_File first = nullptr;
    Text_File second = nullptr;
    Create(first, Text_Mode::Out_File, Indexed(Path("f.txt")), Indexed("shared=yes"));
    Open(second, Text_Mode::Out_File, Indexed(Path("sub/../f.txt")), Indexed("Shared=YES"));
    EXPECT_EQ(first->stream, second->stream);
    Put_Line(first, Indexed("one"));
    Put_Line(second, Indexed("two"));
    Text_File& closed = first_closes_first ? first : second;
    Text_File& left = first_closes_first ? second : first;
    Close(closed);
    Put_Line(left, Indexed("three"));  // the stream is still open for the other
    Close(left);
    EXPECT_EQ(Read_File("f.txt"), "one\ntwo\nthree\n") << first_closes_first;
  }

  // "shared=no" opens a stream of its own and minds no other open; a keyword that only ends in
  // "shared" is another keyword.
  Write_File("g.txt", "");
  Text_File plain = nullptr;
  Text_File own = nullptr;
  Open(plain, Text_Mode::In_File, Indexed(Path("g.txt")), Indexed("unshared=yes"));
  EXPECT_EQ(plain->shared_status, Shared_Status::None);
  Open(own, Text_Mode::In_File, Indexed(Path("g.txt")), Indexed("shared=no"));
  EXPECT_NE(own->stream, plain->stream);
}

TEST_F(Named_Files, Reset_Starts_Again_With_The_Data_Written_Before_Intact) {
  struct Case {
    const char* what;
    Text_Mode mode;
    std::optional<Text_Mode> reset_to;  // none: Reset without a mode
    const char* contents;               // after the reset and a Put_Line of "new", and Close
  };
  const Text_Mode In = Text_Mode::In_File, Out = Text_Mode::Out_File;
  const Text_Mode Append = Text_Mode::Append_File;
  const Case cases[] = {
      {"Out_File to In_File", Out, In, "old\nab\n"},
      {"Out_File to Append_File", Out, Append, "old\nab\nnew\n"},
      {"Out_File again", Out, std::nullopt, "new\n"},
      {"Append_File again", Append, std::nullopt, "old\nab\nnew\n"},
      {"Append_File to In_File", Append, In, "old\nab\n"},
      {"In_File again", In, std::nullopt, "old\n"},
      {"In_File to Out_File", In, Out, "new\n"},
  };
  for (const Case& c : cases) {
    Write_File("f.txt", c.mode == Out ? "" : "old\n");
    Text_File file = nullptr;
    Open(file, c.mode, Indexed(Path("f.txt")));
    if (c.mode == In) {
      char item[3];
      Get(file, String_Buffer{item, 1, 3});
      EXPECT_TRUE(End_Of_File(file)) << c.what;  // the line terminator read ahead
    } else {
      if (c.mode == Out) Put_Line(file, Indexed("old"));
      Set_Page_Length(file, 5);
      Set_Line_Length(file, 10);
      Put(file, Indexed("ab"));  // a partly written line, ended by Reset
    }
    if (c.reset_to)
      Reset(file, *c.reset_to);
    else
      Reset(file);
    const Text_Mode now = c.reset_to.value_or(c.mode);
    EXPECT_EQ(Mode(file), now) << c.what;
    EXPECT_EQ(Page(file), 1) << c.what;
    EXPECT_EQ(Line(file), 1) << c.what;
    EXPECT_EQ(Col(file), 1) << c.what;
    EXPECT_FALSE(file->line_end_read_ahead || file->page_end_read_ahead) << c.what;
    if (now == In) {
      EXPECT_EQ(Get_Line(file), "old") << c.what;  // read from the start again
    } else {
      EXPECT_EQ(Line_Length(file), 0) << c.what;
      EXPECT_EQ(Page_Length(file), 0) << c.what;
      Put_Line(file, Indexed("new"));
    }
    Close(file);
    EXPECT_EQ(Read_File("f.txt"), c.contents) << c.what;
  }
}

TEST_F(Named_Files, Reset_Refusals) {
  Write_File("f.txt", "");
  Make_Fifo("fifo");
  Text_File shared = nullptr;
  Open(shared, Text_Mode::Out_File, Indexed(Path("f.txt")), Indexed("shared=yes"));
  Put(shared, Indexed("ab"));
  Text_File pipe = nullptr;
  Open(pipe, Text_Mode::In_File, Indexed(Path("fifo")));
  Text_File current = nullptr;
  Create(current, Text_Mode::Out_File, Indexed(Path("current.txt")));
  Put(current, Indexed("xy"));
  Set_Output(current);
  Text_File closed = nullptr;

  EXPECT_EQ(Outcome_Of([&] { Reset(shared); }), Raise_Of(Use_Error, "s-fileio:1035"));
  EXPECT_EQ(Col(shared), 1);  // the line was ended first
  EXPECT_EQ(Outcome_Of([&] { Reset(pipe, Text_Mode::In_File); }),
            Raise_Of(Use_Error, "s-fileio:1035"));
  EXPECT_EQ(Outcome_Of([&] { Reset(current, Text_Mode::In_File); }),
            Raise_Of(Mode_Error, "a-textio:1296"));
  EXPECT_EQ(Col(current), 3);  // nothing written
  // Nor can the current input become an output file, and so current in input and output roles.
  Text_File reading = nullptr;
  Open(reading, Text_Mode::In_File, Indexed(Path("f.txt")), Indexed("shared=no"));
  Set_Input(reading);
  EXPECT_EQ(Outcome_Of([&] { Reset(reading, Text_Mode::Out_File); }),
            Raise_Of(Mode_Error, "a-textio:1296"));
  EXPECT_EQ(Mode(reading), Text_Mode::In_File);
  EXPECT_EQ(Outcome_Of([&] { Reset(closed); }), Raise_Of(Status_Error, "s-fileio:163"));
  Close(current);  // Current_Output is null now, and not taken for the closed file
  EXPECT_EQ(Outcome_Of([&] { Reset(closed, Text_Mode::In_File); }),
            Raise_Of(Status_Error, "s-fileio:163"));
  for (Text_File file : {shared, pipe}) EXPECT_TRUE(Chained(file));

  // The file gone from its folder: it cannot be opened again to read, so it is closed.
  Text_File vanished = nullptr;
  Create(vanished, Text_Mode::Out_File, Indexed(Path("vanished.txt")));
  const AFCB* const record = vanished;
  std::filesystem::remove(Path("vanished.txt"));
  EXPECT_EQ(Outcome_Of([&] { Reset(vanished, Text_Mode::In_File); }),
            Raise_Of(Use_Error, "s-fileio:1058"));
  EXPECT_EQ(vanished, nullptr);
  EXPECT_FALSE(Chained(record));
}

TEST_F(Named_Files, Standard_Files_Cannot_Be_Reset) {
  const struct {
    const char* what;
    std::function<void()> body;
    const char* out;
    const char* outcome;
  } cases[] = {
      {"own mode: the line is ended, then refused",
       [] {
         Put(Indexed("abc"));
         Text_File out = Current_Output();
         Reset(out, Text_Mode::Out_File);
       },
       "abc\n", "ADA.IO_EXCEPTIONS.USE_ERROR : s-fileio:1035"},
      {"without a mode",
       [] {
         Put(Indexed("abc"));
         Text_File out = Standard_Output();
         Reset(out);
       },
       "abc\n", "ADA.IO_EXCEPTIONS.USE_ERROR : s-fileio:1035"},
      {"another mode while current: refused before anything is written",
       [] {
         Put(Indexed("abc"));
         Text_File out = Standard_Output();
         Reset(out, Text_Mode::In_File);
       },
       "abc", "ADA.IO_EXCEPTIONS.MODE_ERROR : a-textio:1296"},
      {"standard input",
       [] {
         Text_File in = Standard_Input();
         Reset(in);
       },
       "", "ADA.IO_EXCEPTIONS.USE_ERROR : s-fileio:1035"},
  };
  for (const auto& c : cases) {
    const Child_Result result =
        Run_In_Child([&] { std::fputs(Outcome_Of(c.body).c_str(), stderr); });
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.err, c.outcome) << c.what;
  }
}

TEST_F(Named_Files, Delete) {
  Write_File("f.txt", "old\n");
  Text_File file = nullptr;
  Open(file, Text_Mode::Append_File, Indexed(Path("f.txt")));
  Put(file, Indexed("partial"));
  const AFCB* record = file;
  Delete(file);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(Chained(record));
  EXPECT_FALSE(Exists("f.txt"));

  Make_Fifo("fifo");
  Text_File pipe = nullptr;
  Open(pipe, Text_Mode::In_File, Indexed(Path("fifo")));
  EXPECT_EQ(Outcome_Of([&] { Delete(pipe); }), Raise_Of(Use_Error, "s-fileio:292"));
  EXPECT_TRUE(Chained(pipe));
  EXPECT_TRUE(Exists("fifo"));

  // A standard file's name names no file of its own, even when one is called so.
  Text_File out = Standard_Output();
  EXPECT_EQ(Outcome_Of([&] { Delete(out); }), Raise_Of(Use_Error, "s-fileio:292"));
  EXPECT_TRUE(Chained(Standard_Output()));

  // Gone before Delete: the file is closed all the same, then the deletion fails.
  Create(file, Text_Mode::Out_File, Indexed(Path("g.txt")));
  record = file;
  std::filesystem::remove(Path("g.txt"));
  EXPECT_EQ(Outcome_Of([&] { Delete(file); }), Raise_Of(Use_Error, "s-fileio:306"));
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(Chained(record));

  EXPECT_EQ(Outcome_Of([&] { Delete(file); }), Raise_Of(Status_Error, "s-fileio:163"));
}

TEST_F(Named_Files, Records_And_Strings_Go_Back_To_The_Heap_At_Close) {
  const uint32_t budget = Available_Memory();
  Text_File file = nullptr;
  Create(file, Text_Mode::Out_File, Indexed(Path("f.txt")), Indexed("shared=no"));
  EXPECT_LT(Available_Memory(), budget);
  Reset(file, Text_Mode::In_File);
  Close(file);
  EXPECT_EQ(Available_Memory(), budget);
  Create(file, Text_Mode::Out_File, Indexed(Path("f.txt")));
  Delete(file);
  EXPECT_EQ(Available_Memory(), budget);
  Create(file);  // a temporary file: deleted, it is off the list and its entry back too
  Delete(file);
  EXPECT_EQ(Available_Memory(), budget);
}

// Writes past the file size limit fail (EFBIG) as on a full disk, once a buffer goes out.
void Limit_File_Size(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
}

TEST_F(Named_Files, Failed_Flushes_Are_Reported) {
  const Child_Result result = Run_In_Child([&] {
    Limit_File_Size(8);
    Text_File reset = nullptr;
    Create(reset, Text_Mode::Out_File, Indexed(Path("reset.txt")));
    Put_Line(reset, Indexed("more than the limit"));  // in the stream's buffer
    std::printf("%s|", Outcome_Of([&] { Reset(reset, Text_Mode::In_File); }).c_str());
    std::printf("%s|", Mode(reset) == Text_Mode::Out_File ? "still open" : "reset");
    Text_File closed = nullptr;
    Create(closed, Text_Mode::Out_File, Indexed(Path("closed.txt")));
    Put_Line(closed, Indexed("more than the limit"));
    const AFCB* const record = closed;
    std::printf("%s|", Outcome_Of([&] { Close(closed); }).c_str());
    std::printf("%s", closed == nullptr && !Chained(record) ? "closed" : "still open");
  });
  EXPECT_EQ(result.out,
            "ADA.IO_EXCEPTIONS.DEVICE_ERROR : s-fileio:394|still open|"
            "ADA.IO_EXCEPTIONS.DEVICE_ERROR : s-fileio:272|closed")
      << result.err;
}

// A line of the round trip: empty ones, short ones, and some longer than Get_Line's first read.
std::string Round_Trip_Line(int k) {
  if (k % 17 == 0) return "";
  const std::size_t length = k % 250 == 0 ? 1200 + k % 7 : static_cast<std::size_t>(k % 40);
  std::string line(length, ' ');
  for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<char>('a' + (k + i) % 26);
  return line;
}

// A file written to disk holds its bytes in a buffer of its own, of 64 KB: they reach the file
// in the order written, however the operations mix, and the stream's position counts each one.
TEST_F(Named_Files, Written_Files_Hold_Their_Bytes_In_A_Buffer_Of_Their_Own) {
  Text_File file = nullptr;
  Create(file, Text_Mode::Out_File, Indexed(Path("f.txt")));
  std::string expected;
  const auto same_so_far = [&](int k) {
    EXPECT_EQ(std::ftell(file->stream), static_cast<long>(expected.size())) << "step " << k;
    EXPECT_TRUE(expected.starts_with(Read_File("f.txt"))) << "step " << k;
  };
  for (int k = 0; expected.size() < 60'000; ++k) {
    expected += Round_Trip_Line(k) + '\n';
    Put_Line(file, Indexed(Round_Trip_Line(k)));
  }
  same_so_far(0);
  EXPECT_EQ(Read_File("f.txt"), "");  // with the C library's own 4 KB, all but the last 4 KB
  Flush(file);
  EXPECT_EQ(Read_File("f.txt"), expected);

  // Lines of any length (empty, short, past 512, past the buffer, past twice the buffer), a
  // string, a character and the stream write, so that each kind of write meets the buffer full,
  // half full and empty.
  const std::size_t lengths[] = {0, 1, 511, 513, 4095, 65535, 65536, 65537, 140'000};
  for (int k = 1; k <= 60; ++k) {
    const std::string line = std::string(lengths[k % 9], 'a') + std::to_string(k);
    switch (k % 4) {
      case 0:
        Put_Line(file, Indexed(line));
        expected += line + '\n';
        break;
      case 1:
        Put(file, Indexed(line));
        expected += line;
        break;
      case 2:
        Put(file, 'c');
        expected += 'c';
        break;
      case 3:
        file->Write({reinterpret_cast<const Stream_Element*>(line.data()), 1,
                     static_cast<int32_t>(line.size())});
        expected += line;
        break;
    }
    same_so_far(k);
  }
  Close(file);
  EXPECT_EQ(Read_File("f.txt"), expected);
}

TEST_F(Named_Files, Reset_And_Shared_Files_Keep_Their_Buffers_Bytes) {
  // Each reset gives the new stream a buffer again (or, reading, the C library's).
  const std::string big(100'000, 'b');
  Text_File file = nullptr;
  Create(file, Text_Mode::Out_File, Indexed(Path("reset.txt")));
  Put_Line(file, Indexed(big));
  Put_Line(file, Indexed("one"));
  Reset(file, Text_Mode::Append_File);
  Put_Line(file, Indexed("two"));
  Reset(file, Text_Mode::In_File);
  EXPECT_EQ(Get_Line(file), big);
  EXPECT_EQ(Get_Line(file), "one");
  EXPECT_EQ(Get_Line(file), "two");
  Reset(file, Text_Mode::Out_File);
  for (int k = 0; k < 10'000; ++k) Put_Line(file, Indexed("three"));
  Reset(file);
  Put_Line(file, Indexed("four"));
  Close(file);
  EXPECT_EQ(Read_File("reset.txt"), "four\n");

  // The buffer stays with the stream while another file shares it (each closed first in turn).
  for (const bool opener_closes_first : {true, false}) {
    Text_File opener = nullptr;
    Text_File sharer = nullptr;
    Create(opener, Text_Mode::Out_File, Indexed(Path("shared.txt")), Indexed("shared=yes"));
    Open(sharer, Text_Mode::Out_File, Indexed(Path("shared.txt")), Indexed("shared=yes"));
    Put_Line(opener, Indexed("one"));
    Put_Line(sharer, Indexed("two"));
    Close(opener_closes_first ? opener : sharer);
    Text_File& left = opener_closes_first ? sharer : opener;
    for (int k = 0; k < 20'000; ++k) Put_Line(left, Indexed("three"));
    Close(left);
    std::string expected = "one\ntwo\n";
    for (int k = 0; k < 20'000; ++k) expected += "three\n";
    EXPECT_TRUE(Read_File("shared.txt") == expected) << opener_closes_first;
  }
}

TEST_F(Named_Files, A_Write_That_Fails_As_Its_Buffer_Goes_Out_Is_Reported) {
  const Child_Result result = Run_In_Child([&] {
    Limit_File_Size(100'000);
    Text_File file = nullptr;
    Create(file, Text_Mode::Out_File, Indexed(Path("f.txt")));
    const std::string line(999, 'x');  // 1 KB with its terminator
    int written = 0;
    std::string outcome;
    while ((outcome = Outcome_Of([&] { Put_Line(file, Indexed(line)); })) == "nothing raised")
      ++written;
    std::printf("%s|%s|", outcome.c_str(), Outcome_Of([&] { Close(file); }).c_str());
    std::printf("%d lines|%ju bytes", written, std::filesystem::file_size(Path("f.txt")));
  });
  // The second buffer out fails: the file takes 100,000 bytes, all it may, and the line that
  // failed is lost, as with a failed fwrite, and the stream holds nothing more to write.
  const std::size_t lines = 2 * c_stdio::Own_Buffer_Size / 1000;
  EXPECT_EQ(result.out, "ADA.IO_EXCEPTIONS.DEVICE_ERROR : s-fileio:1083|nothing raised|" +
                            std::to_string(lines) + " lines|100000 bytes")
      << result.err;
}

// A terminal named for output keeps the C library's line buffering: each line shows at once.
TEST_F(Named_Files, A_Named_Terminal_Shows_Each_Line_At_Once) {
  int keyboard = -1;
  int terminal = -1;
  char name[256];
  ASSERT_EQ(openpty(&keyboard, &terminal, name, nullptr, nullptr), 0);
  Text_File file = nullptr;
  Open(file, Text_Mode::Out_File, Indexed(std::string(name)));
  Put_Line(file, Indexed("shown"));
  pollfd ready{keyboard, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10'000), 1);
  char shown[64];
  const ssize_t got = read(keyboard, shown, sizeof shown);
  EXPECT_EQ(std::string(shown, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "shown\r\n");
  Close(file);
  close(terminal);
  close(keyboard);
}

// A child whose temporary files go to folder.
Child_Options Temporary_Folder(const std::string& folder) {
  Child_Options options;
  options.env = {"TMPDIR=" + folder};
  return options;
}

TEST_F(Named_Files, Temporary_File_Needs_Its_Folder) {
  const std::string outcome = Outcome_In_Child(
      [] {
        Text_File file = nullptr;
        Create(file);
      },
      Temporary_Folder(Path("missing")));
  EXPECT_EQ(outcome, "ADA.IO_EXCEPTIONS.USE_ERROR : s-fileio:798");
}

// The program named_files_end_of_run doing variant, its temporary files in the folder tmp,
// bounded in time.
class Named_Files_End_Of_Run : public Named_Files {
 protected:
  Child_Result Run_To_The_End(const std::string& variant) {
    std::filesystem::create_directory(Path("tmp"));
    Child_Options options = Temporary_Folder(Path("tmp"));
    options.timeout_seconds = 20;
    const Child_Result result =
        Run_Program({Test_Program("named_files_end_of_run"), scratch_.Path(), variant}, options);
    EXPECT_FALSE(result.timed_out) << variant;
    return result;
  }
};

TEST_F(Named_Files_End_Of_Run, Closes_Named_Files_And_Deletes_Temporary_Ones) {
  const Child_Result result = Run_To_The_End("");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::string expected;
  for (int k = 1; k <= 1000; ++k) expected += "line " + std::to_string(k) + "\n";
  EXPECT_EQ(Read_File("out.txt"), expected + "tail\n");
  EXPECT_EQ(Read_File("empty.txt"), "\n");
  const std::string temporary_prefix = Path("tmp/zorvel-");
  ASSERT_EQ(result.out.substr(0, temporary_prefix.size()), temporary_prefix);
  EXPECT_EQ(result.out.substr(result.out.find('\n')), "\non disk\n");
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
}

// A close that fails at the end of the run stops nothing: the files older than it still get
// their line terminators, the temporary file still goes, and the first failure is reported.
TEST_F(Named_Files_End_Of_Run, A_Failed_Close_Stops_Nothing) {
  const Child_Result result = Run_To_The_End("full");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "partial\n");
  EXPECT_NE(result.err.find("raised PROGRAM_ERROR : s-fileio:272\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(Read_File("newer.txt"), "newer\n");
  EXPECT_TRUE(Read_File("out.txt").ends_with("line 1000\ntail\n"));
  EXPECT_EQ(Read_File("empty.txt"), "\n");
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
}

// After an unhandled fault the end of the run still flushes and closes every file and deletes
// the temporary ones, however long that takes: here a FIFO whose reader starts three seconds
// late, when the last bytes are still buffered.
TEST_F(Named_Files_End_Of_Run, Completes_After_A_Fault_However_Long_It_Takes) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  std::size_t received = 0;
  std::thread reader([&] {
    // Opened at once, without waiting for the writer; the reads wait, and end at its close.
    const int fifo = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    fcntl(fifo, F_SETFL, 0);
    char block[4096];
    for (ssize_t got; (got = read(fifo, block, sizeof block)) > 0;)
      received += static_cast<std::size_t>(got);
    close(fifo);
  });
  const Child_Result result = Run_To_The_End("fault");
  reader.join();
  EXPECT_EQ(result.err, "\nraised PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(received, 66000u);
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
}

// The end of the run deletes a temporary file only while its name still names the very file it
// made: not a file made under that name after Delete, nor one put there by someone else, even
// one that bears the device and inode number the temporary file had.
TEST_F(Named_Files_End_Of_Run, Deletes_Only_The_Temporary_Files_It_Made) {
  const Child_Result result = Run_To_The_End("reused");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::istringstream out(result.out);
  std::string after_delete, replaced, same_inode, closed;
  std::getline(out, after_delete);
  std::getline(out, replaced);
  std::getline(out, same_inode);
  std::getline(out, closed);
  const auto leaf = [&](const std::string& name) {
    return name.substr(scratch_.Path().size() + 1);
  };
  EXPECT_EQ(Read_File(leaf(after_delete)), "made again after Delete\n") << result.out;
  EXPECT_EQ(Read_File(leaf(replaced)), "made by another\n") << result.out;
  EXPECT_TRUE(Exists(leaf(replaced) + ".moved")) << result.out;
  EXPECT_EQ(Read_File(leaf(same_inode)), "made with its inode\n") << result.out;
  EXPECT_FALSE(Exists(leaf(closed))) << result.out;
}

TEST_F(Named_Files, Opens_Refused_By_The_Heap_Leave_Nothing_Behind) {
  Write_File("f.txt", "");
  std::filesystem::create_directory(Path("tmp"));
  Child_Options options = Temporary_Folder(Path("tmp"));
  options.env.push_back("ZORVEL_MEMORY_LIMIT=64");
  for (const char* how : {"create", "open", "temporary"}) {
    const Child_Result result =
        Run_Program({Test_Program("named_files_heap_limit"), scratch_.Path(), how}, options);
    EXPECT_EQ(result.exit_status, 0) << how << result.err;
    EXPECT_TRUE(result.out.starts_with("opened, ")) << how << ": " << result.out;
    EXPECT_EQ(result.out.find(" 0 refused"), result.out.npos) << how << ": " << result.out;
    EXPECT_TRUE(result.out.ends_with(", nothing left behind\n")) << how << ": " << result.out;
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));  // every temporary file made, deleted
}

TEST_F(Named_Files, Lines_Written_Read_Back_With_The_Same_Counters) {
  constexpr int Lines = 3000;
  for (const bool put_line : {true, false}) {
    for (const Count page_length : {0, 1, 7, 66}) {
      const std::string what = (put_line ? "Put_Line" : "Put, New_Line") +
                               std::string(", page length ") + std::to_string(page_length);
      struct Position {
        Count page, line, col;
        bool operator==(const Position&) const = default;
      };
      std::vector<Position> written;
      Text_File file = nullptr;
      Create(file, Text_Mode::Out_File, Indexed(Path("lines.txt")));
      Set_Page_Length(file, page_length);
      for (int k = 1; k <= Lines; ++k) {
        const std::string line = Round_Trip_Line(k);
        if (put_line) {
          Put_Line(file, Indexed(line));
        } else {
          Put(file, Indexed(line));
          New_Line(file);
        }
        written.push_back({Page(file), Line(file), Col(file)});
      }
      Reset(file, Text_Mode::In_File);
      bool same = true;
      for (int k = 1; k <= Lines && same; ++k) {
        same = Get_Line(file) == Round_Trip_Line(k) &&
               written[k - 1] == Position{Page(file), Line(file), Col(file)};
        EXPECT_TRUE(same) << what << ", line " << k;
      }
      EXPECT_TRUE(End_Of_File(file)) << what;
      Close(file);
    }
  }
}

}  // namespace
}  // namespace zorvel::testing
