// Temporary files and folders for the tests. Each is made anew under TMPDIR (or /tmp) by
// mkstemp or mkdtemp, so that no test, no other run and no other user can be handed the same one,
// and is removed with the object that made it.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/posix_calls.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace zorvel::testing {

// Where temporary files go: TMPDIR, or /tmp where it is unset or empty; then prefix and the
// six X that mkstemp and mkdtemp replace.
inline std::string Temporary_Pattern(std::string_view prefix) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" +
         std::string(prefix) + "_XXXXXX";
}

// What the platform holds of the file at path (bytes still in a stream's buffer are not there).
inline std::string Contents_Of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A disk file of its own that holds contents, removed with the object.
class Temp_File {
 public:
  explicit Temp_File(std::string_view contents = "") : path_(Temporary_Pattern("zorvel_file")) {
    const int descriptor = mkstemp(path_.data());
    EXPECT_GE(descriptor, 0) << path_;
    EXPECT_EQ(write(descriptor, contents.data(), contents.size()),
              static_cast<ssize_t>(contents.size()));
    close(descriptor);
  }
  ~Temp_File() { unlink(path_.c_str()); }
  Temp_File(const Temp_File&) = delete;
  Temp_File& operator=(const Temp_File&) = delete;

  const std::string& Path() const { return path_; }
  std::string Contents() const { return Contents_Of(path_); }

 private:
  std::string path_;
};

// A folder of its own, removed with all it holds. Its path is canonical, as the run-time's names
// of the files in it are.
class Temp_Folder {
 public:
  Temp_Folder() {
    std::string pattern = Temporary_Pattern("zorvel_folder");
    EXPECT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    path_ = std::filesystem::canonical(pattern).string();
  }
  ~Temp_Folder() { std::filesystem::remove_all(path_); }
  Temp_Folder(const Temp_Folder&) = delete;
  Temp_Folder& operator=(const Temp_Folder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of leaf in the folder.
  std::string Path(std::string_view leaf) const { return path_ + "/" + std::string(leaf); }

 private:
  std::string path_;
};

}  // namespace zorvel::testing
