// Runs programs and pieces of test code in child processes and collects what they wrote.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvel::testing {

// Whether the platform's text mode writes each LF as CR LF (Windows).
#if defined(_WIN32)
inline constexpr bool Text_Translated = true;
#else
inline constexpr bool Text_Translated = false;
#endif

// text as a program's standard stream in text mode delivers it.
inline std::string Translated_Text(std::string_view text) {
  std::string translated;
  for (const char c : text) {
    if (c == '\n' && Text_Translated) translated += '\r';
    translated += c;
  }
  return translated;
}

// What a program wrote on a standard stream in text mode, its line ends back to LF.
inline std::string Lines_Of(std::string_view written) {
  std::string lines(written);
  if (Text_Translated) std::erase(lines, '\r');
  return lines;
}

struct Child_Result {
  std::string out;
  std::string err;
  int exit_status = -1;    // the exit status, or -1 when the child ended by a signal
  int signal = 0;          // the signal that ended the child, or 0
  bool timed_out = false;  // the child outlived its time and was killed (signal SIGKILL)
};

struct Child_Options {
  std::string input;                   // written to the child's standard input through a pipe
  std::string stdin_path;              // instead of a pipe, standard input opened from this file
  std::string stdout_path;             // instead of a pipe, standard output opened on this file
  bool close_stdin = false;            // standard input closed altogether
  std::vector<std::string> env;        // NAME=VALUE entries added to the environment
  std::vector<std::string> env_unset;  // names removed from the environment
  int timeout_seconds = 60;            // then the child is killed: no test waits for ever
};

// Runs the program argv[0] with argv.
Child_Result Run_Program(const std::vector<std::string>& argv, const Child_Options& options = {});

// Runs body in a forked copy of this process; the child exits 0 when body returns.
Child_Result Run_In_Child(const std::function<void()>& body, const Child_Options& options = {});

// The path of a test program built from tests/programs/NAME.cpp.
std::string Test_Program(const std::string& name);
// The path of the built quandrel.
std::string Quandrel_Program();

}  // namespace zorvel::testing
