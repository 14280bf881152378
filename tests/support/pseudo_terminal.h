// A pseudo-terminal for the tests of keyboard input: the code under test reads from its
// terminal side while the test types on the other side, reads back what the terminal echoed,
// and watches the terminal's settings.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

namespace zorvel::testing {

// Whether two sets of terminal settings are the same in every field.
inline bool Same_Settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

class Pseudo_Terminal {
 public:
  Pseudo_Terminal() {
    EXPECT_EQ(openpty(&keyboard_, &terminal_, nullptr, nullptr, nullptr), 0);
    initial_ = Settings();
  }
  ~Pseudo_Terminal() {
    close(keyboard_);
    close(terminal_);
  }
  Pseudo_Terminal(const Pseudo_Terminal&) = delete;
  Pseudo_Terminal& operator=(const Pseudo_Terminal&) = delete;

  // A fresh stream reading from the terminal side.
  std::FILE* Input() const { return fdopen(dup(terminal_), "r"); }
  int Terminal_Descriptor() const { return terminal_; }

  termios Settings() const {
    termios settings{};
    EXPECT_EQ(tcgetattr(terminal_, &settings), 0);
    return settings;
  }
  // The settings the terminal had when it was opened: canonical input with echo.
  const termios& Initial_Settings() const { return initial_; }
  bool Unchanged() const { return Same_Settings(Settings(), initial_); }

  // Waits until echo is on, as a reader leaves it or sets it; false after some ten seconds.
  bool Wait_For_Echo(bool on) const {
    for (int k = 0; k < 10000; ++k) {
      if (((Settings().c_lflag & ECHO) != 0) == on) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void Type(std::string_view keys) const {
    EXPECT_EQ(write(keyboard_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Types keys as soon as a reader has switched echo off; if none does, ends the line too, so
  // that a reader waiting for a whole line comes back.
  void Type_When_Unechoed(const std::string& keys) const {
    const bool unechoed = Wait_For_Echo(false);
    EXPECT_TRUE(unechoed);
    Type(unechoed ? keys : keys + "\n");
  }
  // The same from another thread, for a reader in this one.
  std::thread Typist(std::string keys) const {
    return std::thread([this, keys] { Type_When_Unechoed(keys); });
  }

  // Types keys while no read is under way, so that the terminal takes them in line mode, and
  // comes back once it has: a key and its erasure, typed after them, show in the echo only then.
  void Type_Between_Reads(std::string_view keys) const {
    Type(keys);
    Type("#\x7f");
    std::string echoed;
    while (!Ends_With(echoed, "#\b \b") && Read_Echo(echoed, 10000)) {
    }
    EXPECT_TRUE(Ends_With(echoed, "#\b \b")) << echoed;
  }

  // What the terminal sent back to the keyboard side, the echo of typed keys: at least
  // at_least bytes if they come within some ten seconds, and whatever follows within 200 ms.
  std::string Echoed(std::size_t at_least = 0) const {
    std::string echoed;
    while (Read_Echo(echoed, echoed.size() < at_least ? 10000 : 200)) {
    }
    return echoed;
  }

 private:
  // Appends what the terminal sends back within timeout_ms; false when nothing came.
  bool Read_Echo(std::string& echoed, int timeout_ms) const {
    pollfd ready = {keyboard_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) != 1) return false;
    char buffer[64];
    const ssize_t n = read(keyboard_, buffer, sizeof buffer);
    if (n <= 0) return false;
    echoed.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  static bool Ends_With(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
  }

  int keyboard_ = -1;  // the master side
  int terminal_ = -1;  // the slave side, a terminal to whoever reads it
  termios initial_{};
};

}  // namespace zorvel::testing
