#include "zorvel/runtime/internal/console_input.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>

#include <cerrno>
#include <cstddef>
#include <iterator>

namespace zorvel {

void (*Input_Flush_Hook)() = winflush_init;

void winflush_init() {
  Input_Flush_Hook = winflush_nt;
  Input_Flush_Hook();
}

void winflush_nt() {}

namespace {

constexpr int End = c_stdio::End_Of_File;
constexpr int EOT = 4;  // Ctrl-D: the end of the file when typed on a terminal

// The signals that end or stop the process from its terminal or from outside while it waits.
constexpr int Guarded_Signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP};
constexpr std::size_t Guarded_Count = std::size(Guarded_Signals);

// The read in non-canonical mode under way, as the signal handler sees it. Filled before the
// handler is installed.
struct Raw_Read {
  int descriptor = -1;
  termios saved{};  // the settings to come back to
  termios raw{};    // the settings of the read
  struct sigaction previous[Guarded_Count] {};
};
Raw_Read Under_Way;
// Set while the read wants its raw settings: a handler that returns puts them back only then.
volatile sig_atomic_t Raw_Wanted = 0;

void Set_Terminal(const termios& settings) {
  while (tcsetattr(Under_Way.descriptor, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

std::size_t Index_Of(int signal) {
  std::size_t k = 0;
  while (Guarded_Signals[k] != signal) ++k;
  return k;
}

// Puts the terminal back and lets the signal take its previous action at once: the default one
// ends or stops the process here, with echo on. If the process goes on (continued after a
// stop, or a handler of the program's own returned), the read resumes in raw mode.
void Restore_And_Resend(int signal) {
  const int saved_errno = errno;
  Set_Terminal(Under_Way.saved);
  struct sigaction ours;
  sigaction(signal, &Under_Way.previous[Index_Of(signal)], &ours);
  raise(signal);  // pending while this handler blocks it
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  sigaction(signal, &ours, nullptr);
  if (Raw_Wanted != 0) Set_Terminal(Under_Way.raw);
  errno = saved_errno;
}

void Guard_Signals() {
  struct sigaction ours {};
  ours.sa_handler = Restore_And_Resend;
  ours.sa_flags = SA_RESTART;  // the read goes on after a stop
  sigemptyset(&ours.sa_mask);
  for (const int signal : Guarded_Signals) sigaddset(&ours.sa_mask, signal);
  for (std::size_t k = 0; k < Guarded_Count; ++k)
    sigaction(Guarded_Signals[k], &ours, &Under_Way.previous[k]);
}

void Release_Signals() {
  for (std::size_t k = 0; k < Guarded_Count; ++k)
    sigaction(Guarded_Signals[k], &Under_Way.previous[k], nullptr);
}

// Non-canonical input without echo on a terminal while the object lives; a read then waits
// for min_bytes bytes at least (0: it comes back at once). Signals are guarded before the
// settings change and released only after they are restored.
class Raw_Terminal {
 public:
  Raw_Terminal(int descriptor, cc_t min_bytes) {
    if (tcgetattr(descriptor, &Under_Way.saved) != 0) return;  // the read goes on as it is
    Under_Way.descriptor = descriptor;
    Under_Way.raw = Under_Way.saved;
    Under_Way.raw.c_lflag &= ~tcflag_t{ICANON | ECHO};
    Under_Way.raw.c_cc[VMIN] = min_bytes;
    Under_Way.raw.c_cc[VTIME] = 0;
    Guard_Signals();
    Raw_Wanted = 1;
    active_ = true;
    Set_Terminal(Under_Way.raw);
  }
  ~Raw_Terminal() {
    if (!active_) return;
    Raw_Wanted = 0;
    Set_Terminal(Under_Way.saved);
    Release_Signals();
  }
  Raw_Terminal(const Raw_Terminal&) = delete;
  Raw_Terminal& operator=(const Raw_Terminal&) = delete;

 private:
  bool active_ = false;
};

// What a read of stream that gave c means: the end of the stream, or a character (EOF itself
// after a read error, which the caller finds through ferror).
Immediate_Char Stream_Outcome(c_stdio::Stream* stream, int c) {
  const bool ended = c_stdio::At_End(stream);
  return {c, ended, !ended};
}

// A key taken from the terminal; Ctrl-D is the end of the file.
Immediate_Char Key(int c) {
  Input_Flush_Hook();
  return {c, c == EOT, true};
}

// Whether the terminal, in line mode as between reads, holds a whole line or an end-of-file
// mark that Ctrl-D made there.
bool Line_Completed(int descriptor) {
  pollfd ready = {descriptor, POLLIN, 0};
  return poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;
}

// Reads through the stream in line mode: raw mode would hand an end-of-file mark over as a 0
// byte, like the key NUL. A mark is the key Ctrl-D; the end that the C library then records is
// cleared: like the key, it ends this read, not the stream.
Immediate_Char Line_Mode_Key(c_stdio::Stream* stream) {
  const int c = c_stdio::Getc(stream);
  if (c != End) return Key(c);
  if (c_stdio::Read_Error(stream)) return Stream_Outcome(stream, c);
  c_stdio::Clear_Error(stream);
  return Key(EOT);
}

// One key from the terminal, read through the stream so that characters it already holds come
// first; those that it shows are taken without a switch of mode: back in line mode, the terminal
// would complete a line typed in part and take a NUL at its end for an end-of-file mark. What was
// typed in line mode between reads is taken as the terminal completed it; otherwise the read is
// raw. Not waiting, a raw read that finds no key comes back empty at once.
Immediate_Char Console_Key(c_stdio::Stream* stream, bool waiting) {
  if (!c_stdio::Buffered(stream).empty()) return Key(c_stdio::Getc(stream));
  const bool ended_before = c_stdio::At_End(stream);
  if (!ended_before && Line_Completed(c_stdio::Descriptor(stream))) return Line_Mode_Key(stream);
  int c;
  {
    const Raw_Terminal raw(c_stdio::Descriptor(stream), waiting ? 1 : 0);
    c = c_stdio::Getc(stream);
  }
  if (c == End) {
    if (waiting || ended_before || c_stdio::Read_Error(stream)) return Stream_Outcome(stream, c);
    c_stdio::Clear_Error(stream);  // no key typed, which the C library took for the end
    return {};
  }
  return Key(c);
}

}  // namespace

Immediate_Char getc_immediate_common(c_stdio::Stream* stream, bool waiting) {
  if (c_stdio::Is_Console(c_stdio::Descriptor(stream))) return Console_Key(stream, waiting);
  return Stream_Outcome(stream, c_stdio::Getc(stream));
}

Immediate_Char getc_immediate(c_stdio::Stream* stream) {
  return getc_immediate_common(stream, true);
}

Immediate_Char getc_immediate_nowait(c_stdio::Stream* stream) {
  return getc_immediate_common(stream, false);
}

}  // namespace zorvel
