/*
 * Runs the "unhandled" test program in a child process for each named scenario, and checks three
 * things for each: the exact bytes on standard error, the exit status, and an empty standard
 * output. The parameterized cases are grouped by plain report forms, finalization, terminate paths
 * and a heap budget. The Notification fixture then works in this process. It checks which trace
 * kinds print a handled raise, and the order in which a raise hook, the global action and a task
 * termination handler run. The static calls vector is the shared log those callbacks append to,
 * and each test clears it before use.
 */
#include "zorvel/exceptions/last_chance.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scoped_setting.h"
#include "zorvel/core/hooks.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {
namespace {

using testing::Child_Options;
using testing::Run_In_Child;
using testing::Run_Program;
using testing::Scoped_Setting;
using testing::Test_Program;

// Shared by range_check, noexcept_escape and finalized_before_report, where it follows
// "[finalized]".
constexpr const char* Range_Report = "\nraised CONSTRAINT_ERROR : quandrel:9 range check failed\n";
constexpr const char* Data_Report =
    "\nraised ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:89 instantiated at a-inteio:18\n";

// One child run and its expected result; exit_status defaults to 1, and only the "returns" case
// expects 0 with nothing written.
struct Report_Case {
  const char* scenario;  // of tests/programs/unhandled.cpp
  std::string err;
  int exit_status = 1;
  const char* memory_limit = nullptr;  // "ZORVEL_MEMORY_LIMIT", when set
};

// Lets gtest name a failing case by its scenario instead of dumping the struct's bytes.
void PrintTo(const Report_Case& c, std::ostream* os) {
  *os << c.scenario;
}

class Report_Bytes : public ::testing::TestWithParam<Report_Case> {};

TEST_P(Report_Bytes, Writes_Exactly_Its_Bytes_To_Standard_Error) {
  const Report_Case& c = GetParam();
  Child_Options options;
  // When no limit is given the variable is removed from the child's environment, so a value
  // inherited from the test runner cannot change the heap budget.
  if (c.memory_limit != nullptr)
    options.env.push_back(std::string("ZORVEL_MEMORY_LIMIT=") + c.memory_limit);
  else
    options.env_unset.push_back("ZORVEL_MEMORY_LIMIT");
  // The scenario is the program's single argument and selects what it does before exiting.
  const auto result = Run_Program({Test_Program("unhandled"), c.scenario}, options);
  // The expected text goes through Translated_Text before the comparison, so the child's bytes are
  // compared with that form rather than with the raw literal.
  EXPECT_EQ(result.err, testing::Translated_Text(c.err));
  EXPECT_EQ(result.exit_status, c.exit_status);
  // Every report goes to standard error only.
  EXPECT_EQ(result.out, "");
}

// The last argument names each generated test after its scenario, for example
// Forms/Report_Bytes.range_check.
INSTANTIATE_TEST_SUITE_P(
    Forms, Report_Bytes,
    ::testing::Values(
        Report_Case{"returns", "", 0}, Report_Case{"range_check", Range_Report},
        Report_Case{"malformed_integer", Data_Report},
        Report_Case{"end_of_input", "\nraised ADA.IO_EXCEPTIONS.END_ERROR : a-textio:409\n"},
        Report_Case{"empty_message", "\nraised PROGRAM_ERROR\n"},
        Report_Case{"carriage_returns", "\nraised ADA.IO_EXCEPTIONS.DATA_ERROR : bad\ninput\n"},
        Report_Case{"abort_signal", "\nExecution terminated by abort of environment task\n"},
        Report_Case{"recorded_traceback",
                    "\nExecution terminated by unhandled exception\n"
                    "Exception name: CONSTRAINT_ERROR\n"
                    "Message: quandrel:9 range check failed\n"
                    "Call stack traceback locations:\n"
                    "0xff 0x1000\n"}),
    [](const auto& info) { return std::string(info.param.scenario); });

// In finalized_before_report the finalization output must come before the report. In the two cases
// that raise during finalization, the final output is the PROGRAM_ERROR report alone.
INSTANTIATE_TEST_SUITE_P(Finalization, Report_Bytes,
                         ::testing::Values(Report_Case{"finalized_before_report",
                                                       std::string("[finalized]") + Range_Report},
                                           Report_Case{"final_raises_after_main",
                                                       "\nraised PROGRAM_ERROR : a-textio:1194\n"},
                                           Report_Case{"final_raises_in_last_chance",
                                                       "\nraised PROGRAM_ERROR : a-textio:1194\n"}),
                         [](const auto& info) { return std::string(info.param.scenario); });

// A foreign exception derived from std::exception adds its what() text after "foreign C++
// exception: ", and one that is not derived from it gets no text. Calling terminate with nothing
// in flight has its own message.
INSTANTIATE_TEST_SUITE_P(
    Terminate, Report_Bytes,
    ::testing::Values(
        Report_Case{"noexcept_escape", Range_Report},
        Report_Case{"destructor_escape", "\nraised ADA.IO_EXCEPTIONS.USE_ERROR : destroyed\n"},
        Report_Case{"foreign_exception", "\nraised PROGRAM_ERROR : foreign C++ exception: boom\n"},
        Report_Case{"rethrown_as_std_exception", Data_Report},
        Report_Case{"foreign_non_standard", "\nraised PROGRAM_ERROR : foreign C++ exception\n"},
        Report_Case{"terminate_called",
                    "\nraised PROGRAM_ERROR : terminate called with no exception\n"}),
    [](const auto& info) { return std::string(info.param.scenario); });

// With the limit set to "64", heap_refuses_copy expects two trace blocks first: the unhandled
// DATA_ERROR raise, then a STORAGE_ERROR raise. After them comes the report, which still names the
// original DATA_ERROR.
INSTANTIATE_TEST_SUITE_P(
    Heap_Budget, Report_Bytes,
    ::testing::Values(Report_Case{"raise_on_exhausted_heap",
                                  "\nraised STORAGE_ERROR : heap memory limit exceeded\n", 1, "64"},
                      Report_Case{"heap_refuses_copy",
                                  std::string("\nUnhandled Exception raised\n"
                                              "Exception name: ADA.IO_EXCEPTIONS.DATA_ERROR\n"
                                              "Message: a-tiinio:89 instantiated at a-inteio:18\n"
                                              "\nException raised\n"
                                              "Exception name: STORAGE_ERROR\n"
                                              "Message: heap memory limit exceeded\n") +
                                      Data_Report,
                                  1, "64"}),
    [](const auto& info) { return std::string(info.param.scenario); });

TEST(Unhandled_Report, Trace_Of_Unhandled_Raise_Comes_Before_The_Report) {
  // No options are passed, so the child inherits this process's environment.
  const auto result = Run_Program({Test_Program("unhandled"), "trace_unhandled"});
  EXPECT_EQ(result.err,
            testing::Translated_Text("\nUnhandled Exception raised\n"
                                     "Exception name: ADA.IO_EXCEPTIONS.END_ERROR\n"
                                     "Message: a-textio:409\n"
                                     "\nraised ADA.IO_EXCEPTIONS.END_ERROR : a-textio:409\n"));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(Unhandled_Report, Shows_A_Captured_Traceback) {
  const auto result = Run_Program({Test_Program("unhandled"), "captured_traceback"});
  // Traceback addresses differ from run to run, so a regex is used; it requires at least one
  // lowercase hex address on the last line, and the raw text is printed on failure.
  EXPECT_TRUE(std::regex_match(testing::Lines_Of(result.err),
                               std::regex("\nExecution terminated by unhandled exception\n"
                                          "Exception name: CONSTRAINT_ERROR\n"
                                          "Message: quandrel:9 range check failed\n"
                                          "Call stack traceback locations:\n"
                                          "0x[0-9a-f]+( 0x[0-9a-f]+)*\n")))
      << result.err;
  EXPECT_EQ(result.exit_status, 1);
}

TEST(Unhandled_Report, Start_Up_Without_Any_Heap_Reports_Storage_Error) {
  Child_Options options;
  // A limit that is not a number; the test expects a STORAGE_ERROR report at start-up and nothing
  // on standard output.
  options.env.push_back("ZORVEL_MEMORY_LIMIT=abc");
  const auto result = Run_Program({testing::Quandrel_Program()}, options);
  EXPECT_EQ(result.err,
            testing::Translated_Text("\nraised STORAGE_ERROR : heap memory limit exceeded\n"));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
}

// ---------------------------------------------------------------------------------------------

class Notification : public ::testing::Test {
 protected:
  // Raises e and handles it with choice, in this process.
  static void Raise_And_Handle(Exception_Id e, Choice choice) {
    // If choice does not match, the bare throw rethrows the same propagation to the caller, so an
    // unmatched exception escapes Raise_And_Handle.
    try {
      Raise_Exception_Always(e, "quandrel:9 range check failed");
    } catch (const Propagation& raised) {
      if (!Handles(raised, {choice})) throw;
    }
  }

  // What a handled raise of e writes to standard error with kind.
  static std::string Trace_Of_Handled(Exception_Trace_Kind kind, Exception_Id e) {
    // Runs in a child so that assigning the global Exception_Trace cannot leak into other tests;
    // only the child's standard error is returned.
    return Run_In_Child([=] {
             Exception_Trace = kind;
             Raise_And_Handle(e, All_Others);
           })
        .err;
  }

  // Inline static, so it outlives each test; every test that reads it clears it first.
  static inline std::vector<std::string> calls;
};

TEST_F(Notification, Traces_A_Handled_Raise_Only_For_Every_Raise) {
  // Neither RM_Convention nor Unhandled_Raise prints anything for an exception that a handler
  // takes.
  EXPECT_EQ(Trace_Of_Handled(Exception_Trace_Kind::RM_Convention, Constraint_Error), "");
  EXPECT_EQ(Trace_Of_Handled(Exception_Trace_Kind::Unhandled_Raise, Constraint_Error), "");
  EXPECT_EQ(Trace_Of_Handled(Exception_Trace_Kind::Every_Raise, Constraint_Error),
            "\nException raised\n"
            "Exception name: CONSTRAINT_ERROR\n"
            "Message: quandrel:9 range check failed\n");
}

TEST_F(Notification, Never_Traces_The_Abort_Signal) {
  // Abort_Signal is handled here through All_Others, yet even Every_Raise prints no trace for it.
  EXPECT_EQ(Trace_Of_Handled(Exception_Trace_Kind::Every_Raise, Abort_Signal), "");
}

TEST_F(Notification, Calls_The_Raise_Hook_When_Initialized_Then_The_Global_Action) {
  calls.clear();
  // Scoped_Setting puts back the previous hook and action when the test ends, so later tests see
  // the defaults.
  const Scoped_Setting hook(Constraint_Error->Raise_Hook, [](const Exception_Occurrence& x) {
    calls.push_back("hook " + std::string(x.Message()));
  });
  const Scoped_Setting action(Global_Action, [](const Exception_Occurrence& x) {
    calls.push_back("action " + std::string(Full_Name_Of(x.Id)));
  });
  Raise_And_Handle(Constraint_Error, Others);
  // Without Raise_Hook_Initialized the exception's own hook is not called; only the global action
  // runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"action CONSTRAINT_ERROR"}));

  calls.clear();
  const Scoped_Setting initialized(Raise_Hook_Initialized, true);
  Raise_And_Handle(Constraint_Error, Constraint_Error);
  Raise_And_Handle(Program_Error, Others);  // no hook of its own
  // Once initialized, the hook runs before the action; Program_Error has no hook, so it produces
  // only an action entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"hook quandrel:9 range check failed",
                                             "action CONSTRAINT_ERROR", "action PROGRAM_ERROR"}));
}

TEST_F(Notification, Of_An_Unhandled_Exception_Terminates_The_Task_First) {
  calls.clear();
  const Scoped_Setting task(Soft_Links.Task_Termination_Handler, [](const Exception_Occurrence& x) {
    calls.push_back("task " + std::string(x.Message()));
  });
  const Scoped_Setting action(Global_Action,
                              [](const Exception_Occurrence&) { calls.push_back("action"); });
  try {
    Raise_Exception_Always(Data_Error, "lost");
  } catch (const Propagation&) {
    // Called from inside the handler, while the Data_Error occurrence is still current. The test
    // expects the task termination handler to get it before the global action runs.
    Notify_Unhandled_Exception();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"task lost", "action"}));
}

}  // namespace
}  // namespace zorvel
