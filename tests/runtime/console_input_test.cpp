#include "zorvel/runtime/internal/console_input.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/sanitizers.h"

namespace zorvel::testing {
namespace {

TEST(Console_Input, Flush_Hook_Chooses_Its_Variant_At_The_First_Key_From_A_Terminal) {
  Input_Flush_Hook = winflush_init;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "p", 1), 1);
  close(ends[1]);
  std::FILE* pipe_input = fdopen(ends[0], "r");
  EXPECT_EQ(getc_immediate(pipe_input).ch, 'p');
  std::fclose(pipe_input);
  EXPECT_EQ(Input_Flush_Hook, &winflush_init);  // not called for a byte from a pipe

  Pseudo_Terminal tty;
  std::FILE* input = tty.Input();
  tty.Type("a");
  EXPECT_EQ(tty.Echoed(1), "a");  // the terminal holds it
  const Immediate_Char key = getc_immediate_nowait(input);
  std::fclose(input);
  EXPECT_TRUE(key.available);
  EXPECT_FALSE(key.end_of_file);
  EXPECT_EQ(key.ch, 'a');
  EXPECT_EQ(Input_Flush_Hook, &winflush_nt);
  Input_Flush_Hook();
  EXPECT_EQ(Input_Flush_Hook, &winflush_nt);
}

// A child that waits on the terminal for a key with getc_immediate and exits with its code
// (255 for none); prepare runs first in the child. A child still there at the end is killed.
class Reader {
 public:
  explicit Reader(const Pseudo_Terminal& tty, const std::function<void()>& prepare = {}) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ != 0) return;
    setpgid(0, 0);              // its own process group, which a stop signal does stop
    prctl(PR_SET_DUMPABLE, 0);  // a quit leaves no core file behind
    if (prepare) prepare();
    const Immediate_Char key = getc_immediate(tty.Input());
    _exit(key.available ? key.ch : 255);
  }
  ~Reader() {
    if (ended_) return;
    kill(pid_, SIGKILL);
    Wait();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  void Send(int signal) const { kill(pid_, signal); }
  // The child's status once it has ended, or with WUNTRACED once it has stopped.
  int Wait(int options = 0) {
    int status = 0;
    while (waitpid(pid_, &status, options) < 0 && errno == EINTR) {
    }
    ended_ = WIFEXITED(status) || WIFSIGNALED(status);
    return status;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// ThreadSanitizer holds an asynchronous signal back until the thread reaches a point of its
// own choosing, which a reader blocked in its raw read may never reach: these are skipped there.
constexpr const char* Signal_Held_Back = "ThreadSanitizer holds back the signal from the reader";

TEST(Console_Input, A_Signal_That_Ends_The_Reader_Finds_The_Terminal_Restored) {
  if (Thread_Sanitized) GTEST_SKIP() << Signal_Held_Back;
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    Pseudo_Terminal tty;
    Reader reader(tty);
    EXPECT_TRUE(tty.Wait_For_Echo(false)) << strsignal(signal);
    reader.Send(signal);
    const int status = reader.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal);
    EXPECT_TRUE(tty.Unchanged()) << strsignal(signal);
  }
}

TEST(Console_Input, A_Stopped_Reader_Leaves_The_Terminal_Restored_And_Reads_On_When_Continued) {
  if (Thread_Sanitized) GTEST_SKIP() << Signal_Held_Back;
  Pseudo_Terminal tty;
  Reader reader(tty);
  EXPECT_TRUE(tty.Wait_For_Echo(false));
  reader.Send(SIGTSTP);
  int status = reader.Wait(WUNTRACED);
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(tty.Unchanged());
  reader.Send(SIGCONT);
  tty.Type_When_Unechoed("k");
  status = reader.Wait();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 'k');
  EXPECT_EQ(tty.Echoed(), "");
  EXPECT_TRUE(tty.Unchanged());
}

// What the program's own interrupt handler saw, for the child below.
int Handler_Terminal = -1;
int Handler_Report = -1;
void Report_Echo(int) {
  termios settings;
  const char seen =
      tcgetattr(Handler_Terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0 ? 'E' : 'r';
  [[maybe_unused]] const ssize_t n = write(Handler_Report, &seen, 1);
}

TEST(Console_Input, A_Handler_Of_The_Programs_Own_Runs_With_The_Terminal_Restored) {
  if (Thread_Sanitized) GTEST_SKIP() << Signal_Held_Back;
  Pseudo_Terminal tty;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  Reader reader(tty, [&] {
    Handler_Terminal = tty.Terminal_Descriptor();
    Handler_Report = report[1];
    struct sigaction own {};
    own.sa_handler = Report_Echo;
    sigaction(SIGINT, &own, nullptr);
  });
  close(report[1]);
  EXPECT_TRUE(tty.Wait_For_Echo(false));
  reader.Send(SIGINT);
  char seen = '?';
  EXPECT_EQ(read(report[0], &seen, 1), 1);
  close(report[0]);
  EXPECT_EQ(seen, 'E');
  tty.Type_When_Unechoed("k");  // the read goes on, unechoed again
  const int status = reader.Wait();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 'k');
  EXPECT_TRUE(tty.Unchanged());
}

}  // namespace
}  // namespace zorvel::testing
