// The whole program on a terminal, as a user sees it: a pseudo-terminal, so Linux only (left out of
// the Windows build).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/child_process.h"

namespace zorvel {
namespace {

const std::string Prompt = " please enter an integer in the range 1 to 5 ";

// Reads from fd until the text read ends with wanted, the other side closes, or 10 seconds pass.
std::string Read_Screen(int fd, const std::string& wanted) {
  std::string screen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (wanted.empty() || !screen.ends_with(wanted)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[256];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) break;  // EIO once the program has ended and closed the terminal
    screen.append(chunk, static_cast<std::size_t>(got));
  }
  return screen;
}

TEST(Quandrel, On_A_Terminal_The_Prompt_Shows_Before_Anything_Is_Typed) {
  int terminal = -1;
  int program_side = -1;
  ASSERT_EQ(openpty(&terminal, &program_side, nullptr, nullptr, nullptr), 0);
  const std::string path = testing::Quandrel_Program();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    ioctl(program_side, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(program_side, fd);
    close(program_side);
    close(terminal);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(program_side);

  EXPECT_EQ(Read_Screen(terminal, Prompt), Prompt);
  ASSERT_EQ(write(terminal, "3\n", 2), 2);
  // The terminal echoes what is typed and shows each line end as CR LF.
  EXPECT_EQ(Read_Screen(terminal, ""), "3\r\n\r\n you entered:           3\r\n");
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
}  // namespace zorvel
