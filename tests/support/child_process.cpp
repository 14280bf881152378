/*
 * Runs a program, or a piece of this process's code, as a child with its standard streams on pipes
 * or files, and collects what it wrote, its exit status or signal, and whether it timed out. On
 * Windows, CreateProcess starts the child on inherited handles, while two threads drain its output
 * and the parent writes its input. Elsewhere, fork starts the child on close-on-exec pipes, and
 * the parent writes the input, then Drain reads both outputs until the deadline, and Wait reaps
 * the child or kills it. Run_In_Child works only where fork exists.
 */
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zorvel::testing {

#if defined(_WIN32)

namespace {

// A handle closed with the object.
struct Handle {
  HANDLE handle = nullptr;
  Handle() = default;
  // INVALID_HANDLE_VALUE becomes nullptr, so Close has a single empty value to skip.
  explicit Handle(HANDLE h) : handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  void Close() {
    if (handle != nullptr) CloseHandle(handle);
    // Resetting the handle means a second Close, or the destructor after an early one, does
    // nothing.
    handle = nullptr;
  }
};

// A pipe whose child end (read or write) is inherited and whose own end is not.
struct Pipe {
  Handle read_end, write_end;
  explicit Pipe(bool child_reads) {
    // Both ends start inheritable; clearing the flag on the parent's end keeps that end out of the
    // child, which would otherwise hold its own pipe open and keep end of file from coming.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (CreatePipe(&read_end.handle, &write_end.handle, &inherit, 0) == 0)
      throw std::runtime_error("CreatePipe");
    SetHandleInformation(child_reads ? write_end.handle : read_end.handle, HANDLE_FLAG_INHERIT, 0);
  }
};

// The handle is inheritable so that CreateProcess, called with inheritance on, can pass it as a
// standard stream; it returns INVALID_HANDLE_VALUE on failure.
HANDLE Inherited_File(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One argument as the C library's start-up splits a command line: quoted, with backslashes
// doubled before a quote.
std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: x\" becomes x\\\" (two for the backslash,
    // one for the quote).
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// This process's environment with the options' changes, as CreateProcess takes it.
std::string Environment_Block(const Child_Options& options) {
  std::vector<std::string> entries;
  char* current = GetEnvironmentStringsA();
  for (const char* entry = current; *entry != '\0'; entry += std::strlen(entry) + 1)
    entries.emplace_back(entry);
  FreeEnvironmentStringsA(current);
  // Names match case-insensitively, and only when '=' follows the name, so PATH does not match
  // PATHEXT=...
  const auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry[name.size()] == '=' &&
           _strnicmp(entry.c_str(), name.c_str(), name.size()) == 0;
  };
  const auto remove = [&](const std::string& name) {
    std::erase_if(entries, [&](const std::string& entry) { return named(entry, name); });
  };
  for (const std::string& name : options.env_unset) remove(name);
  for (const std::string& entry : options.env) {
    // An entry replaces any with the same name; without '=', find gives npos and the whole entry
    // is the name.
    remove(entry.substr(0, entry.find('=')));
    entries.push_back(entry);
  }
  std::string block;
  // Each entry ends with a NUL and the block with one more, which is how CreateProcessA finds its
  // end.
  for (const std::string& entry : entries) block += entry + '\0';
  return block + '\0';
}

void Read_All(HANDLE from, std::string& text) {
  char buffer[4096];
  DWORD count;
  // Stops once ReadFile fails or reads nothing, which happens when every write end is closed.
  while (ReadFile(from, buffer, sizeof buffer, &count, nullptr) != 0 && count > 0)
    text.append(buffer, count);
}

}  // namespace

Child_Result Run_Program(const std::vector<std::string>& argv, const Child_Options& options) {
  Pipe in(true), out(false), err(false);
  Handle in_file, out_file;
  if (!options.stdin_path.empty())
    in_file.handle = Inherited_File(options.stdin_path, GENERIC_READ, OPEN_EXISTING);
  if (!options.stdout_path.empty())
    out_file.handle = Inherited_File(options.stdout_path, GENERIC_WRITE, OPEN_ALWAYS);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // close_stdin gives the child a null standard input handle.
  startup.hStdInput = options.close_stdin          ? nullptr
                      : options.stdin_path.empty() ? in.read_end.handle
                                                   : in_file.handle;
  startup.hStdOutput = options.stdout_path.empty() ? out.write_end.handle : out_file.handle;
  startup.hStdError = err.write_end.handle;
  std::string command_line;
  for (const std::string& argument : argv) command_line += Quoted(argument) + ' ';
  std::string environment = Environment_Block(options);
  PROCESS_INFORMATION process{};
  // No application name: the search of the command line's first word adds ".exe" to a path
  // without an extension, as a shell's does.
  if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                     nullptr, &startup, &process) == 0)
    throw std::runtime_error("CreateProcess " + argv[0] + ": error " +
                             std::to_string(GetLastError()));
  const Handle process_handle(process.hProcess), thread_handle(process.hThread);
  // The parent drops its copies of the child's ends at once; otherwise its own write ends would
  // keep the readers from reaching end of file.
  in.read_end.Close();
  out.write_end.Close();
  err.write_end.Close();
  Child_Result result;
  // The readers start before the input is written, so a child that fills an output pipe before
  // reading all its input cannot block both processes.
  std::thread out_reader(Read_All, out.read_end.handle, std::ref(result.out));
  std::thread err_reader(Read_All, err.read_end.handle, std::ref(result.err));
  DWORD written;
  WriteFile(in.write_end.handle, options.input.data(), static_cast<DWORD>(options.input.size()),
            &written, nullptr);
  in.write_end.Close();
  // With the default 60 seconds the wait is 60000 ms; a child still running is terminated with
  // code 137 and waited for, so the readers see the pipes close.
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000) !=
      WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 137);
    WaitForSingleObject(process.hProcess, INFINITE);
    result.timed_out = true;
  }
  out_reader.join();
  err_reader.join();
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  result.exit_status = static_cast<int>(status);
  return result;
}

// There is no fork: the tests that run code in a child are left out on Windows (tests/CMakeLists).
Child_Result Run_In_Child(const std::function<void()>& /*body*/, const Child_Options& /*options*/) {
  ADD_FAILURE() << "Run_In_Child needs fork";
  return {};
}

#else

namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    // With O_CLOEXEC only the copies that dup2 puts on 0, 1 and 2 survive execv, since dup2 does
    // not copy the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read_end = fds[0];
    write_end = fds[1];
  }
};

void Redirect(const std::string& path, int flags, int target) {
  // In the child a failure to open or duplicate exits with 127, the same status a failed execv
  // gives.
  const int fd = open(path.c_str(), flags, 0600);
  if (fd < 0 || dup2(fd, target) < 0) _exit(127);
  close(fd);
}

// In the child: standard streams and environment as the options say.
void Set_Up_Child(const Child_Options& options, const Pipe& in, const Pipe& out, const Pipe& err) {
  if (options.close_stdin)
    close(0);
  else if (!options.stdin_path.empty())
    Redirect(options.stdin_path, O_RDONLY, 0);
  else
    dup2(in.read_end, 0);
  if (!options.stdout_path.empty())
    Redirect(options.stdout_path, O_WRONLY, 1);
  else
    dup2(out.write_end, 1);
  dup2(err.write_end, 2);
  // putenv keeps the string it is given, so each entry is duplicated; unsets come after, so a name
  // in both lists ends up removed.
  for (const std::string& entry : options.env) putenv(strdup(entry.c_str()));
  for (const std::string& name : options.env_unset) unsetenv(name.c_str());
}

// Reads both pipes to their ends at once, so that neither can fill and block the child; false
// when the ends have not come by deadline.
bool Drain(int out_fd, int err_fd, std::string& out, std::string& err,
           std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {&out, &err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Past the deadline Drain gives false, which Run records as a timeout.
    if (left.count() <= 0) return false;
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      // A poll error other than EINTR ends the draining as if both pipes had closed.
      return true;
    }
    for (int i = 0; i < 2; ++i) {
      // A pipe that has ended has fd -1, which poll ignores and this check skips.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  return true;
}

// The child's status once it has ended. It is killed when it outlives deadline, or at once
// when timed_out is set already; timed_out tells whether it was.
int Wait(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& timed_out) {
  int status = 0;
  for (;;) {
    // Once killed, the child is reaped with a blocking waitpid, retried on EINTR.
    if (timed_out || std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      timed_out = true;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return status;
    }
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    // Polls once a millisecond; a waitpid error other than EINTR returns status as it stands.
    if (ended == pid || (ended < 0 && errno != EINTR)) return status;
    usleep(1000);
  }
}

Child_Result Run(const std::function<void()>& in_child, const Child_Options& options) {
  Pipe in, out, err;
  // Flushing first keeps the child from writing the parent's buffered output again when it flushes
  // its copy.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    Set_Up_Child(options, in, out, err);
    in_child();
    std::exit(0);
  }
  close(in.read_end);
  close(out.write_end);
  close(err.write_end);
  // Small inputs fit the pipe; a child that stops reading early must not block the parent.
  signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < options.input.size();) {
    const ssize_t n = write(in.write_end, options.input.data() + done, options.input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(in.write_end);
  Child_Result result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  // Draining comes before waiting, since a child blocked on a full pipe would never end; both
  // share one deadline, and a Drain timeout makes Wait kill at once.
  result.timed_out = !Drain(out.read_end, err.read_end, result.out, result.err, deadline);
  close(out.read_end);
  close(err.read_end);
  const int status = Wait(pid, deadline, result.timed_out);
  // exit_status stays -1 when a signal ended the child.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace

Child_Result Run_Program(const std::vector<std::string>& argv, const Child_Options& options) {
  return Run(
      [&] {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // argv[0] is taken as a path, with no search of PATH.
        execv(args[0], args.data());
        // _exit leaves this copy's atexit handlers and stdio buffers alone.
        _exit(127);
      },
      options);
}

Child_Result Run_In_Child(const std::function<void()>& body, const Child_Options& options) {
  return Run(body, options);
}

#endif

std::string Test_Program(const std::string& name) {
#if defined(_WIN32)
  return std::string(TEST_PROGRAM_DIR) + "/" + name + ".exe";
#else
  return std::string(TEST_PROGRAM_DIR) + "/" + name;
#endif
}

std::string Quandrel_Program() {
  return QUANDREL_PATH;
}

}  // namespace zorvel::testing
