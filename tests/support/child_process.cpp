#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zorvel::testing {

namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read_end = fds[0];
    write_end = fds[1];
  }
};

void Redirect(const std::string& path, int flags, int target) {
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
    if (left.count() <= 0) return false;
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    for (int i = 0; i < 2; ++i) {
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
    if (timed_out || std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      timed_out = true;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return status;
    }
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return status;
    usleep(1000);
  }
}

Child_Result Run(const std::function<void()>& in_child, const Child_Options& options) {
  Pipe in, out, err;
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
  result.timed_out = !Drain(out.read_end, err.read_end, result.out, result.err, deadline);
  close(out.read_end);
  close(err.read_end);
  const int status = Wait(pid, deadline, result.timed_out);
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
        execv(args[0], args.data());
        _exit(127);
      },
      options);
}

Child_Result Run_In_Child(const std::function<void()>& body, const Child_Options& options) {
  return Run(body, options);
}

std::string Test_Program(const std::string& name) {
  return std::string(TEST_PROGRAM_DIR) + "/" + name;
}

std::string Quandrel_Program() {
  return QUANDREL_PATH;
}

}  // namespace zorvel::testing
