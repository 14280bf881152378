#include "zorvel/runtime/internal/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace zorvel::file_system {

namespace {

// Joins parts into buffer with a NUL; false when they do not fit.
bool Join(char* buffer, std::size_t size, std::initializer_list<std::string_view> parts) {
  std::size_t used = 0;
  for (const std::string_view part : parts) {
    if (part.size() >= size - used) return false;
    std::memcpy(buffer + used, part.data(), part.size());
    used += part.size();
  }
  buffer[used] = '\0';
  return true;
}

// A last component that names a folder through the name itself.
bool Names_Folder(std::string_view last) {
  return last.empty() || last == "." || last == "..";
}

// The absolute form of name into buffer, without resolving anything.
bool Absolute(const char* name, char* buffer, std::size_t size) {
  if (name[0] == '/') return Join(buffer, size, {name});
  char current[PATH_MAX];
  if (getcwd(current, sizeof current) == nullptr) return false;
  return Join(buffer, size, {current, "/", name});
}

}  // namespace

bool Full_Path(const char* name, char* buffer, std::size_t size) {
  const std::string_view path(name);
  const std::size_t slash = path.rfind('/');
  std::string_view folder = slash == path.npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string_view last = slash == path.npos ? path : path.substr(slash + 1);
  if (Names_Folder(last)) {
    folder = path;
    last = {};
  }
  char folder_name[PATH_MAX + 1];
  char resolved[PATH_MAX];
  if (!Join(folder_name, sizeof folder_name, {folder}) ||
      realpath(folder_name, resolved) == nullptr)
    return Absolute(name, buffer, size);
  const std::string_view base(resolved);
  if (last.empty()) return Join(buffer, size, {base});
  return Join(buffer, size, {base, base == "/" ? "" : "/", last});
}

bool File_Exists(const char* name) {
  struct stat status;
  return stat(name, &status) == 0;
}

bool Identity_Of(const char* name, File_Identity& identity) {
  struct stat status;
  if (lstat(name, &status) != 0) return false;
  identity = {status.st_dev, status.st_ino};
  return true;
}

bool Identity_Of(int descriptor, File_Identity& identity) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return false;
  identity = {status.st_dev, status.st_ino};
  return true;
}

bool Create_Temporary_File(char* buffer, std::size_t size, File_Identity& identity,
                           int& descriptor) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  char pattern[PATH_MAX + 1];
  if (!Join(pattern, sizeof pattern, {folder, "/zorvel-XXXXXX"})) return false;
  if (!Full_Path(pattern, buffer, size)) return false;
  descriptor = Above_Standard_Descriptors(mkostemp(buffer, O_CLOEXEC));
  if (descriptor >= 0 && Identity_Of(descriptor, identity)) return true;
  // A file that cannot be told from another, or kept open, is not kept.
  unlink(buffer);
  if (descriptor >= 0) close(descriptor);
  return false;
}

bool Names_Open_File(const char* name, int descriptor) {
  struct stat open_file;
  File_Identity named;
  return fstat(descriptor, &open_file) == 0 && open_file.st_nlink > 0 && Identity_Of(name, named) &&
         named == File_Identity{open_file.st_dev, open_file.st_ino};
}

void Close_Descriptor(int descriptor) {
  close(descriptor);
}

int Above_Standard_Descriptors(int descriptor) {
  if (descriptor < 0 || descriptor > STDERR_FILENO) return descriptor;
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(descriptor);
  return moved;
}

}  // namespace zorvel::file_system
