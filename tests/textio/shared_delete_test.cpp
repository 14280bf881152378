// Delete of a file whose stream another open file shares ("shared=yes"), on every system: on
// Linux the name goes and the other file writes on; on Windows, where a file still open cannot
// be deleted, the name stays, and Delete closes its own file and raises Use_Error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/raise_test.h"
#include "tests/support/temporary_files.h"
#include "tests/support/text_file_fixture.h"
#include "zorvel/zorvel.h"

namespace zorvel::testing {
namespace {

#if defined(_WIN32)
constexpr bool Open_Files_Can_Be_Deleted = false;
#else
constexpr bool Open_Files_Can_Be_Deleted = true;
#endif

TEST(Shared_File, Delete_While_Another_Open_File_Shares_Its_Stream) {
  const Temp_Folder folder;
  const std::string path = folder.Path("f.txt");
  Text_File deleted = nullptr;
  Text_File other = nullptr;
  Create(deleted, Text_Mode::Out_File, path, "shared=yes");
  Open(other, Text_Mode::Out_File, path, "shared=yes");
  Put_Line(deleted, "one");
  const AFCB* const record = deleted;
  EXPECT_EQ(Outcome_Of([&] { Delete(deleted); }),
            Open_Files_Can_Be_Deleted ? "nothing raised" : Raise_Of(Use_Error, "s-fileio:306"));
  // Either way the file given to Delete is closed, and the other one is open still.
  EXPECT_EQ(deleted, nullptr);
  EXPECT_FALSE(Chained(record));
  Put_Line(other, "two");
  Close(other);
  EXPECT_EQ(std::filesystem::exists(path), !Open_Files_Can_Be_Deleted);
  if (!Open_Files_Can_Be_Deleted) {
    EXPECT_EQ(Lines_Of(Contents_Of(path)), "one\ntwo\n");
  }
}

}  // namespace
}  // namespace zorvel::testing
