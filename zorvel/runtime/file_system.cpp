#include "zorvel/runtime/internal/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace zorvel::file_system {

#if defined(_WIN32)

// Names here are the C library's: '/' and '\\' both separate folders, and a name may start with
// a drive. A full name resolves "." and "..", and no links.

bool Full_Path(const char* name, char* buffer, std::size_t size) {
  return _fullpath(buffer, name, size) != nullptr;
}

bool File_Exists(const char* name) {
  struct _stat64 status;
  return _stat64(name, &status) == 0;
}

namespace {

bool Identity_Of_Handle(HANDLE handle, File_Identity& identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(handle, &information) == 0) return false;
  identity = {information.dwVolumeSerialNumber,
              (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  return true;
}

}  // namespace

bool Identity_Of(const char* name, File_Identity& identity) {
  // Attributes only, sharing everything: an open file keeps its identity, and a link is not
  // followed.
  const HANDLE handle = CreateFileA(
      name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = Identity_Of_Handle(handle, identity);
  CloseHandle(handle);
  return known;
}

bool Identity_Of(int descriptor, File_Identity& identity) {
  const intptr_t handle = _get_osfhandle(descriptor);
  return handle != -1 && Identity_Of_Handle(reinterpret_cast<HANDLE>(handle), identity);
}

namespace {

// A descriptor that owns handle, which child processes do not inherit: neither the handle itself
// nor the descriptor, which the C library's spawn calls would otherwise pass on. -1, with the
// handle closed, when there is no descriptor to spare.
int Private_Descriptor(HANDLE handle) {
  const int descriptor =
      _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_NOINHERIT);
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}

// A handle on name that reads attributes only and shares everything, delete included: it keeps
// the file's index from going to another file, and stands in the way of no one, Delete and the
// end of the run included.
int Hold_Open(const char* name) {
  const HANDLE handle = CreateFileA(name, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? -1 : Private_Descriptor(handle);
}

// Another descriptor on the same file, as private as the first; -1 when none can be made.
int Private_Copy(int descriptor) {
  const HANDLE process = GetCurrentProcess();
  HANDLE copy;
  if (DuplicateHandle(process, reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), process, &copy,
                      0, FALSE, DUPLICATE_SAME_ACCESS) == 0)
    return -1;
  return Private_Descriptor(copy);
}

}  // namespace

bool Create_Temporary_File(char* buffer, std::size_t size, File_Identity& identity,
                           int& descriptor) {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return false;
  // A unique number 0 asks for a new name and creates its file, so that no one else takes it.
  char name[MAX_PATH];
  if (GetTempFileNameA(folder, "zrv", 0, name) == 0) return false;
  descriptor = Full_Path(name, buffer, size) ? Above_Standard_Descriptors(Hold_Open(buffer)) : -1;
  if (descriptor >= 0 && Identity_Of(descriptor, identity)) return true;
  // A file that cannot be told from another, or kept open, is not kept.
  DeleteFileA(name);
  if (descriptor >= 0) _close(descriptor);
  return false;
}

// A file deleted while open waits for its last handle with its name still listed, but that name
// opens nothing more: its identity cannot be read, so it names no open file.
bool Names_Open_File(const char* name, int descriptor) {
  File_Identity open_file;
  File_Identity named;
  return Identity_Of(descriptor, open_file) && Identity_Of(name, named) && named == open_file;
}

void Close_Descriptor(int descriptor) {
  _close(descriptor);
}

// The C library hands out the lowest free descriptor, so a copy of a standard one lands above
// the standard ones within three tries.
int Above_Standard_Descriptors(int descriptor) {
  if (descriptor < 0 || descriptor > 2) return descriptor;
  const int moved = Above_Standard_Descriptors(Private_Copy(descriptor));
  _close(descriptor);
  return moved;
}

#else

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

#endif

}  // namespace zorvel::file_system
