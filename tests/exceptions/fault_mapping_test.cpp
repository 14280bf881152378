// Faults in a child program: each one unhandled ends in the last-chance report; caught ones let
// the program go on. The cases themselves are in tests/programs/faulting.cpp.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "tests/support/child_process.h"
#include "tests/support/sanitizers.h"

namespace zorvel {
namespace {

using testing::Child_Result;
using testing::Run_Program;
using testing::Test_Program;

struct Unhandled_Fault {
  const char* name;
  const char* exception;
  const char* message;
};

void PrintTo(const Unhandled_Fault& fault, std::ostream* out) {
  *out << fault.name;
}

std::string Report(const Unhandled_Fault& fault) {
  return testing::Translated_Text(std::string("\nraised ") + fault.exception + " : " +
                                  fault.message + "\n");
}

class Fault_Report : public ::testing::TestWithParam<Unhandled_Fault> {};

// Under ThreadSanitizer, whose signal handler runs the fault handler, what goes beyond one
// unhandled fault per run does not work, and the tests of it are skipped there: a fault's
// exception that a handler catches leaves the sanitizer's signal handler without its return,
// after which a stack overflow's raise faults in turn; the sanitizer's allocator takes the place
// of the C library's that the allocator faults reach into; and its run-time, entered with the
// alignment-check flag set, stops the process with SIGBUS before the handler runs. The build
// under AddressSanitizer runs them all.
using testing::Thread_Sanitized;

TEST_P(Fault_Report, Ends_The_Run_With_Status_One) {
  if (Thread_Sanitized && std::string_view(GetParam().name) == "misaligned_read")
    GTEST_SKIP() << "ThreadSanitizer's run-time cannot run with the alignment-check flag set";
  const Child_Result result = Run_Program({Test_Program("faulting"), GetParam().name});
  EXPECT_EQ(result.err, Report(GetParam()));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_status, 1);
}

constexpr const char* Erroneous_Access = "stack overflow (or erroneous memory access)";

// Faults that the hardware produces here.
INSTANTIATE_TEST_SUITE_P(
    Hardware, Fault_Report,
    ::testing::Values(
        Unhandled_Fault{"divide_by_zero", "CONSTRAINT_ERROR", "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        // The quotient overflow traps as a division by zero: the kernel reports both alike.
        Unhandled_Fault{"divide_minimum_by_minus_one", "CONSTRAINT_ERROR",
                        "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        // Address 0: a multiple of 4, but the page at 4096 is not mapped.
        Unhandled_Fault{"read_null", "PROGRAM_ERROR", "EXCEPTION_ACCESS_VIOLATION"},
        Unhandled_Fault{"write_read_only", "PROGRAM_ERROR", "EXCEPTION_ACCESS_VIOLATION"},
        Unhandled_Fault{"write_read_only_below_readable", "STORAGE_ERROR", Erroneous_Access},
        Unhandled_Fault{"read_below_readable", "STORAGE_ERROR", Erroneous_Access},
        Unhandled_Fault{"read_below_readable_misaligned", "PROGRAM_ERROR",
                        "EXCEPTION_ACCESS_VIOLATION"},
        Unhandled_Fault{"overflow_stack", "STORAGE_ERROR", Erroneous_Access},
        // Frames larger than a page: the fault lands beyond the limit, under no readable page.
        Unhandled_Fault{"overflow_stack_8k_frames", "STORAGE_ERROR", Erroneous_Access},
        Unhandled_Fault{"overflow_stack_64k_frames", "STORAGE_ERROR", Erroneous_Access},
        Unhandled_Fault{"overflow_stack_1m_frames", "STORAGE_ERROR", Erroneous_Access},
        Unhandled_Fault{"illegal_instruction", "PROGRAM_ERROR", "unhandled signal"},
        Unhandled_Fault{"breakpoint", "PROGRAM_ERROR", "unhandled signal"},
        Unhandled_Fault{"privileged_instruction", "PROGRAM_ERROR", "EXCEPTION_PRIV_INSTRUCTION"},
        Unhandled_Fault{"single_step", "PROGRAM_ERROR", "EXCEPTION_SINGLE_STEP"},
        Unhandled_Fault{"misaligned_read", "CONSTRAINT_ERROR", "EXCEPTION_DATATYPE_MISALIGNMENT"},
        Unhandled_Fault{"float_divide_by_zero", "CONSTRAINT_ERROR", "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        Unhandled_Fault{"float_invalid", "CONSTRAINT_ERROR", "EXCEPTION_FLT_INVALID_OPERATION"},
        Unhandled_Fault{"float_overflow", "CONSTRAINT_ERROR", "EXCEPTION_FLT_OVERFLOW"},
        Unhandled_Fault{"float_underflow", "CONSTRAINT_ERROR", "EXCEPTION_FLT_UNDERFLOW"},
        Unhandled_Fault{"float_inexact", "PROGRAM_ERROR", "unhandled signal"},
        Unhandled_Fault{"float_denormal", "CONSTRAINT_ERROR", "EXCEPTION_FLT_DENORMAL_OPERAND"},
        Unhandled_Fault{"x87_stack_underflow", "PROGRAM_ERROR", "EXCEPTION_FLT_STACK_CHECK"}),
    [](const auto& info) { return std::string(info.param.name); });

// Kinds that the hardware here never produces, raised by hand with their si_code.
INSTANTIATE_TEST_SUITE_P(
    By_Hand, Fault_Report,
    ::testing::Values(
        Unhandled_Fault{"send_integer_overflow", "CONSTRAINT_ERROR", "EXCEPTION_INT_OVERFLOW"},
        Unhandled_Fault{"send_subscript_out_of_range", "CONSTRAINT_ERROR",
                        "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        Unhandled_Fault{"send_bounds_failure", "CONSTRAINT_ERROR",
                        "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        Unhandled_Fault{"send_privileged_opcode", "PROGRAM_ERROR", "EXCEPTION_PRIV_INSTRUCTION"},
        Unhandled_Fault{"send_branch_trap", "PROGRAM_ERROR", "EXCEPTION_SINGLE_STEP"},
        // Not a fault at all: a signal sent with kill's code.
        Unhandled_Fault{"send_plain_segv", "PROGRAM_ERROR", "unhandled signal"}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults that propagation meets where the compiler assumed nothing could throw: they end in
// std::terminate or pass the frame, and either way in the report.
INSTANTIATE_TEST_SUITE_P(
    Where_Nothing_Throws, Fault_Report,
    ::testing::Values(Unhandled_Fault{"fault_in_string_function", "PROGRAM_ERROR",
                                      "EXCEPTION_ACCESS_VIOLATION"},
                      Unhandled_Fault{"fault_in_noexcept_function", "PROGRAM_ERROR",
                                      "EXCEPTION_ACCESS_VIOLATION"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each in a worker thread: the report and status are those of the main thread's.
INSTANTIATE_TEST_SUITE_P(
    Worker_Thread, Fault_Report,
    ::testing::Values(
        Unhandled_Fault{"read_null_in_a_worker", "PROGRAM_ERROR", "EXCEPTION_ACCESS_VIOLATION"},
        Unhandled_Fault{"divide_by_zero_in_a_worker", "CONSTRAINT_ERROR",
                        "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        // The worker's stack ends in a guard page with readable stack above it.
        Unhandled_Fault{"overflow_stack_in_a_worker", "STORAGE_ERROR", Erroneous_Access}));

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
constexpr bool Sanitized = __has_feature(address_sanitizer);
#else
constexpr bool Sanitized = false;
#endif

// Without descriptors to spare the probe pipe cannot be made: the page rule then finds nothing
// readable, but a stack overflow is still one.
TEST(Fault_Report_Without_Probe_Pipe, Stack_Overflow_Is_Still_Storage_Error) {
  if (Sanitized) GTEST_SKIP() << "the sanitizers probe memory through a pipe of their own too";
  testing::Child_Options options;
  options.env = {"FAULTING_DESCRIPTOR_LIMIT=3"};  // the three standard ones
  for (const char* name : {"overflow_stack", "overflow_stack_64k_frames"}) {
    const Child_Result result = Run_Program({Test_Program("faulting"), name}, options);
    EXPECT_EQ(result.err, Report({name, "STORAGE_ERROR", Erroneous_Access})) << name;
    EXPECT_EQ(result.exit_status, 1) << name;
  }
}

// AddressSanitizer may warn, once, that it cannot tell the stack's bounds when the watchdog's
// handler ends the run from the alternate stack; the warning is its own, not the report's.
std::string Without_Stack_Warning(const std::string& err) {
  constexpr std::string_view Warning =
      "WARNING: ASan is ignoring requested __asan_handle_no_return";
  const std::size_t found = err.find(Warning);
  if (found == std::string::npos) return err;
  const std::size_t start = err.rfind('\n', found) + 1;  // its "==pid==" prefix too
  std::size_t end = found;
  for (int line = 0; line < 3 && end != std::string::npos; ++line) end = err.find('\n', end + 1);
  return err.substr(0, start) + (end == std::string::npos ? "" : err.substr(end + 1));
}

// A raise from a fault that cannot finish: the raise faults in turn (every allocation faults),
// or waits for the allocator's lock, which the faulting code holds. Either ends at once, or
// within the watchdog's second, in the report of the first fault and status 1, where it used
// to loop or hang.
TEST(Fault_Raise_That_Cannot_Finish, Ends_In_The_Report) {
  if (Thread_Sanitized) GTEST_SKIP() << "the allocator faults reach into the C library's allocator";
  testing::Child_Options options;
  options.timeout_seconds = 10;
  for (const char* name : {"every_allocation_faults", "fault_holding_the_lock"}) {
    const Child_Result result = Run_Program({Test_Program("allocator_faults"), name}, options);
    EXPECT_FALSE(result.timed_out) << name;
    EXPECT_TRUE(Without_Stack_Warning(result.err)
                    .starts_with("\nraised PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n"))
        << name << ": " << result.err;
    EXPECT_EQ(result.exit_status, 1) << name;
  }
}

// Only the wait for the allocator's lock is bounded, and its report says so.
TEST(Fault_Raise_That_Cannot_Finish, The_Bounded_Wait_Says_Why_The_Run_Ends) {
  if (Thread_Sanitized) GTEST_SKIP() << "the allocator faults reach into the C library's allocator";
  testing::Child_Options options;
  options.timeout_seconds = 10;
  const Child_Result result =
      Run_Program({Test_Program("allocator_faults"), "fault_holding_the_lock"}, options);
  EXPECT_EQ(Without_Stack_Warning(result.err),
            "\nraised PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n"
            "zorvel: the raise of this fault waited a second for the allocator, whose lock the "
            "faulting code holds; the run ends here\n");
}

// However a fault's exception is caught, and however long the destructors on its way take, the
// program goes on past the bound on a fault's raise, its own SIGRTMAX action in place.
TEST(Fault_Raise_That_Cannot_Finish, A_Fault_Caught_Any_Way_Lets_The_Program_Run_On) {
  if (Thread_Sanitized) GTEST_SKIP() << "the allocator faults reach into the C library's allocator";
  for (const char* name : {"caught_as_std_exception", "caught_by_ellipsis", "caught_as_propagation",
                           "handled_after_slow_cleanup"}) {
    const Child_Result result = Run_Program({Test_Program("allocator_faults"), name});
    EXPECT_EQ(result.out, "went on\n") << name;
    EXPECT_EQ(result.err, "") << name;
    EXPECT_EQ(result.exit_status, 0) << name;
  }
}

// The watchdog that bounds a fault's raise stops before the handler: the program runs on past it.
TEST(Fault_Raise_That_Cannot_Finish, A_Handled_Fault_Lets_The_Program_Run_On_Past_The_Bound) {
  if (Thread_Sanitized) GTEST_SKIP() << "the allocator faults reach into the C library's allocator";
  const Child_Result result = Run_Program({Test_Program("allocator_faults"), "handled_fault"});
  EXPECT_EQ(result.out, "went on\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(Fault_Recovery, Caught_Faults_Let_The_Program_Go_On) {
  if (Thread_Sanitized) GTEST_SKIP() << "a caught fault leaves ThreadSanitizer's signal handler";
  const Child_Result result = Run_Program({Test_Program("faulting"), "recover"});
  EXPECT_EQ(result.out,
            "caught PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n"
            "caught PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n"
            "caught CONSTRAINT_ERROR : EXCEPTION_FLT_DIVIDE_BY_ZERO\n"
            "caught CONSTRAINT_ERROR : EXCEPTION_FLT_DIVIDE_BY_ZERO\n"
            "caught STORAGE_ERROR : stack overflow (or erroneous memory access)\n"
            "caught STORAGE_ERROR : stack overflow (or erroneous memory access)\n"
            "caught CONSTRAINT_ERROR : EXCEPTION_DATATYPE_MISALIGNMENT\n"
            "caught CONSTRAINT_ERROR : EXCEPTION_INT_DIVIDE_BY_ZERO\n"
            "0.25\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// Faults in several threads at once, each a few times: each thread catches its own, stack
// overflows included (each thread's alternate stack), and the program goes on.
TEST(Fault_Recovery, Each_Thread_Catches_Its_Own_Faults) {
  if (Thread_Sanitized) GTEST_SKIP() << "a caught fault leaves ThreadSanitizer's signal handler";
  const Child_Result result = Run_Program({Test_Program("faulting"), "recover_in_threads"});
  const std::string access = "caught PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION; ";
  const std::string divide = "caught CONSTRAINT_ERROR : EXCEPTION_INT_DIVIDE_BY_ZERO; ";
  const std::string overflow =
      "caught STORAGE_ERROR : stack overflow (or erroneous memory access); ";
  const std::string line = access + divide + access + divide + overflow + overflow + "\n";
  EXPECT_EQ(result.out, line + line + line + line);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// The handler's own descriptors must not take the place of a closed standard one.
TEST(Fault_Handler_Installation, Leaves_A_Closed_Standard_Input_Closed) {
  testing::Child_Options options;
  options.close_stdin = true;
  const Child_Result result =
      Run_Program({Test_Program("faulting"), "show_standard_input"}, options);
  EXPECT_EQ(testing::Lines_Of(result.out), "closed\n");
  EXPECT_EQ(result.exit_status, 0);
}

#if !defined(_WIN32)
TEST(Fault_Handler_Installation, Each_Fault_Signal_Runs_The_Handler_With_The_Others_Blocked) {
  const Child_Result result = Run_Program({Test_Program("faulting"), "show_fault_actions"});
  const std::string actions = " handler details alternate-stack blocks SEGV BUS FPE ILL TRAP\n";
  EXPECT_EQ(result.out, "SEGV:" + actions + "BUS:" + actions + "FPE:" + actions + "ILL:" + actions +
                            "TRAP:" + actions);
  EXPECT_EQ(result.exit_status, 0);
}
#endif

}  // namespace
}  // namespace zorvel
