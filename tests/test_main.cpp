// The unit tests run inside an initialised run-time, as the program's own code does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/posix_calls.h"
#include "tests/support/temporary_files.h"
#include "zorvel/core/run_state.h"
#include "zorvel/driver/startup.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Temporary files, the run-time's and the tests', go to a folder of this run's own, removed at
  // its end: the run-time deletes its own only at the end of a run that the tests never reach.
  // Others may pass through it, not list it, as a test opens a file in it as another user.
  const zorvel::testing::Temp_Folder temporary;
  chmod(temporary.Path().c_str(), 0711);
  setenv("TMPDIR", temporary.Path().c_str(), 1);
  setenv("TMP", temporary.Path().c_str(), 1);  // Windows' temporary folder
  zorvel::Initialize_Platform();
  zorvel::Runtime_Init();
  const int result = RUN_ALL_TESTS();
#if defined(_WIN32)
  // The run-time holds its temporary files open until its end of run, and Windows removes no
  // folder that holds a file still open, even one deleted already.
  zorvel::Runtime_Final();
#endif
  return result;
}
