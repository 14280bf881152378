// The descriptor that the run-time keeps on each temporary file: never one of the standard ones,
// never handed to a child process, and none left over when no file could be made.
#include "zorvel/runtime/internal/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zorvel::file_system {
namespace {

#if defined(_WIN32)
bool Is_Open(int descriptor) {
  return _get_osfhandle(descriptor) != -1;
}
bool Inherited(int descriptor) {
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), &flags) != 0 &&
         (flags & HANDLE_FLAG_INHERIT) != 0;
}
const char* const Temporary_Folder_Variable = "TMP";
#else
bool Is_Open(int descriptor) {
  return fcntl(descriptor, F_GETFD) != -1;
}
bool Inherited(int descriptor) {
  return (fcntl(descriptor, F_GETFD) & FD_CLOEXEC) == 0;
}
const char* const Temporary_Folder_Variable = "TMPDIR";
#endif

// How many files the temporary folder holds (the test run's own, see test_main.cpp).
std::size_t Temporary_Files() {
  const std::filesystem::path folder(std::getenv(Temporary_Folder_Variable));
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

struct Made {
  bool made = false;
  std::string name;
  int descriptor = -1;
};

Made Make_Temporary_File() {
  Made file;
  char name[4096];
  File_Identity identity;
  file.made = Create_Temporary_File(name, sizeof name, identity, file.descriptor);
  if (file.made) file.name = name;
  return file;
}

void Remove(const Made& file) {
  Close_Descriptor(file.descriptor);
  std::filesystem::remove(file.name);
}

// A copy of descriptor above the standard ones, whichever of them are open; -1 when it is closed.
int Copy_Above_Standard(int descriptor) {
  const int copy = dup(descriptor);
  if (copy < 0 || copy > 2) return copy;
  const int above = Copy_Above_Standard(descriptor);
  close(copy);
  return above;
}

// The first count standard descriptors closed for the object's life, then put back.
class Closed_Standard_Descriptors {
 public:
  explicit Closed_Standard_Descriptors(int count) {
    for (int standard = 0; standard < count; ++standard)
      saved_.push_back(Copy_Above_Standard(standard));
    for (int standard = 0; standard < count; ++standard) close(standard);
  }
  ~Closed_Standard_Descriptors() {
    for (int standard = 0; standard < static_cast<int>(saved_.size()); ++standard) {
      if (saved_[standard] < 0) continue;
      dup2(saved_[standard], standard);
      close(saved_[standard]);
    }
  }
  Closed_Standard_Descriptors(const Closed_Standard_Descriptors&) = delete;
  Closed_Standard_Descriptors& operator=(const Closed_Standard_Descriptors&) = delete;

  // Whether every descriptor it closed is closed still.
  bool Still_Closed() const {
    for (int standard = 0; standard < static_cast<int>(saved_.size()); ++standard)
      if (Is_Open(standard)) return false;
    return true;
  }

 private:
  std::vector<int> saved_;
};

// A program may start with standard descriptors closed: the file's descriptor takes none of
// their places, and none of the copies made on the way up stays open.
TEST(Temporary_Descriptor, Descriptor_Lies_Above_Closed_Standard_Ones_And_Is_Not_Inherited) {
  for (int closed = 0; closed <= 3; ++closed) {
    SCOPED_TRACE(closed);
    Made file;
    bool still_closed = false;
    {
      const Closed_Standard_Descriptors standard(closed);
      file = Make_Temporary_File();
      still_closed = standard.Still_Closed();
    }
    ASSERT_TRUE(file.made);
    EXPECT_GT(file.descriptor, 2);
    EXPECT_TRUE(still_closed);
    EXPECT_FALSE(Inherited(file.descriptor));
    Remove(file);
  }
}

// Every descriptor taken, on Linux below a lowered limit of the process's; given back at the end.
class Spent_Descriptors {
 public:
  explicit Spent_Descriptors(int any_open) {
#if !defined(_WIN32)
    getrlimit(RLIMIT_NOFILE, &limit_);
    rlimit lowered = limit_;
    lowered.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &lowered);
#endif
    for (int copy; (copy = dup(any_open)) >= 0;) spent_.push_back(copy);
  }
  ~Spent_Descriptors() {
    for (const int copy : spent_) close(copy);
#if !defined(_WIN32)
    setrlimit(RLIMIT_NOFILE, &limit_);
#endif
  }
  Spent_Descriptors(const Spent_Descriptors&) = delete;
  Spent_Descriptors& operator=(const Spent_Descriptors&) = delete;

  // Gives back the lowest descriptor spent.
  void Give_Back_One() {
    ASSERT_FALSE(spent_.empty());
    close(spent_.front());
    spent_.erase(spent_.begin());
  }

 private:
  std::vector<int> spent_;
#if !defined(_WIN32)
  rlimit limit_{};
#endif
};

// With no descriptor to spare, or only a standard one (closed by the program), no file is kept:
// the one made is deleted again, and no descriptor stays open.
TEST(Temporary_Descriptor, None_Is_Kept_Without_A_Descriptor_Above_The_Standard_Ones) {
  const Made held = Make_Temporary_File();
  ASSERT_TRUE(held.made);
  const std::size_t files = Temporary_Files();
  for (const bool standard_input_free : {false, true}) {
    SCOPED_TRACE(standard_input_free);
    Made file;
    bool standard_input_closed = false;
    {
      const Closed_Standard_Descriptors standard(standard_input_free ? 1 : 0);
      Spent_Descriptors spent(held.descriptor);  // standard input's among them
      if (standard_input_free) spent.Give_Back_One();
      file = Make_Temporary_File();
      standard_input_closed = standard.Still_Closed();
    }
    EXPECT_FALSE(file.made);
    EXPECT_TRUE(standard_input_closed);
    EXPECT_EQ(Temporary_Files(), files);
    if (file.made) Remove(file);
  }
  Remove(held);
}

}  // namespace
}  // namespace zorvel::file_system
