#include "zorvel/textio/file_guard.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temporary_files.h"
#include "tests/support/text_file_fixture.h"
#include "zorvel/textio/named_files.h"
#include "zorvel/textio/text_output.h"

namespace zorvel::testing {
namespace {

class File_Guard_Test : public Text_File_Test {
 protected:
  const Temp_Folder scratch_;
  const std::string path_ = scratch_.Path("guarded.txt");
};

TEST_F(File_Guard_Test, Closes_The_File_When_The_Scope_Ends_With_Its_Last_Line_Ended) {
  Text_File file = nullptr;
  {
    File_Guard closing(file);
    Create(file, Text_Mode::Out_File, path_);
    Put(file, "partly written");
  }
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(Contents_Of(path_), "partly written\n");
}

TEST_F(File_Guard_Test, Leaves_A_File_Closed_Deleted_Or_Never_Opened_Alone) {
  Text_File file = nullptr;
  {
    File_Guard closing(file);
    Create(file, Text_Mode::Out_File, path_);
    Close(file);
    Open(file, Text_Mode::Append_File, path_);  // the guard sees the variable as it is at the end
    Delete(file);
  }
  EXPECT_EQ(file, nullptr);
  {
    File_Guard closing(file);
    EXPECT_EQ(Outcome_Of([&] { Open(file, Text_Mode::In_File, path_); }),
              Raise_Of(Name_Error, "s-fileio:935"));
  }
  EXPECT_EQ(file, nullptr);
}

TEST_F(File_Guard_Test, A_Raise_That_Leaves_The_Scope_Goes_On_After_The_Close) {
  Text_File file = nullptr;
  EXPECT_EQ(Outcome_Of([&] {
              File_Guard closing(file);
              Create(file, Text_Mode::Out_File, path_);
              Put(file, "before");
              Raise_Exception_Always(Data_Error, "in the scope");
            }),
            Raise_Of(Data_Error, "in the scope"));
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(Contents_Of(path_), "before\n");

  // A close that fails too is dropped: the first failure is the one that goes on.
  Text_File full = Full_Output();
  full->col = 3;  // a partly written line, whose terminator cannot be written
  EXPECT_EQ(Outcome_Of([&] {
              File_Guard closing(full);
              Raise_Exception_Always(Data_Error, "first");
            }),
            Raise_Of(Data_Error, "first"));
}

// As at the end of the run: Program_Error with the message of the close's failure.
TEST(File_Guard, A_Failed_Close_At_The_End_Of_A_Scope_Ends_The_Run_In_The_Report) {
  const Child_Result result = Run_In_Child([] {
    Text_File full = Full_Output();
    full->col = 3;
    { File_Guard closing(full); }
    Put_Line("not reached");
  });
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "\nraised PROGRAM_ERROR : a-textio:1194\n");
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace zorvel::testing
