/*
 * Tests start-up and shut-down of the run-time. Many cases launch helper programs as child
 * processes and judge their exit status and the streams they write, so each run starts in a fresh
 * process. Start-up is checked for its exit status, the heap budget it leaves, its refusal of a
 * second start, and the current occurrence and registry it resets. Argument access, environment
 * access and the configuration's fixed answers are also read. Finalisation lists are checked for
 * their order, for how a raise during finalisation becomes Program_Error, and for Runtime_Final
 * finalising only once.
 */
#include "zorvel/driver/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/raise_test.h"
#include "tests/support/scoped_setting.h"
#include "zorvel/core/finalization.h"
#include "zorvel/runtime/internal/c_stdio.h"

namespace zorvel {
namespace {

TEST(Entry, Returns_The_Exit_Status_And_Writes_Nothing) {
  // The "empty" mode must leave both streams untouched with status 0, and the "status" mode must
  // end with 7.
  const auto empty = testing::Run_Program({testing::Test_Program("entry_probe"), "empty"});
  EXPECT_EQ(empty.exit_status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
  const auto status = testing::Run_Program({testing::Test_Program("entry_probe"), "status"});
  EXPECT_EQ(status.exit_status, 7);
}

// Start-up's secondary stack is the first heap block: its budget check reads the limit, and the
// budget the program finds is the limit less that block, as the heap sizes it.
TEST(Entry, The_Budget_Starts_Less_The_Secondary_Stack) {
  testing::Child_Options options;
  options.env = {"ZORVEL_MEMORY_LIMIT=100"};
  const auto result =
      testing::Run_Program({testing::Test_Program("entry_probe"), "budget"}, options);
  // The test allocates 10 KiB and asks the platform for the usable size, which is what the heap
  // charges. A limit of 100 gives 100 * 1024 + 4096 = 106496 bytes, less that usable size.
  void* block = std::malloc(10 * 1024);
  const auto stack_size = static_cast<uint32_t>(c_stdio::Usable_Size(block));
  std::free(block);
  EXPECT_EQ(testing::Lines_Of(result.out), std::to_string(100 * 1024 + 4096 - stack_size) + "\n");
  EXPECT_EQ(result.exit_status, 0);
  // Too small a limit for it ends the run before the main procedure.
  options.env = {"ZORVEL_MEMORY_LIMIT=9"};
  const auto refused =
      testing::Run_Program({testing::Test_Program("entry_probe"), "budget"}, options);
  EXPECT_EQ(testing::Lines_Of(refused.err),
            "\nraised STORAGE_ERROR : heap memory limit exceeded\n");
  EXPECT_EQ(refused.out, "");
  // The refusal ends the run with status 1 and the report on standard error.
  EXPECT_EQ(refused.exit_status, 1);
}

// A second start-up, inside Process_Entry's main procedure or in a main of the program's own,
// ends the run at once with one line and status 1, where it used to hang at the end of the run.
TEST(Entry, A_Second_Start_Up_Is_Refused) {
  testing::Child_Options options;
  // The timeout keeps a hang from stalling the suite, and timed_out is checked before the report.
  options.timeout_seconds = 10;
  const std::string report =
      "zorvel: the run-time was started twice; zorvel::Runtime_Init is called once, by "
      "zorvel::Process_Entry or by a main of the program's own, never by both\n";
  // One program starts again inside Process_Entry's main procedure, the other from a main of its
  // own. Both must give the same single line.
  const std::vector<std::string> programs[] = {
      {testing::Test_Program("entry_probe"), "start_again"},
      {testing::Test_Program("before_start_up"), "started_twice"},
  };
  for (const auto& argv : programs) {
    const testing::Child_Result result = testing::Run_Program(argv, options);
    EXPECT_FALSE(result.timed_out) << argv[0];
    EXPECT_EQ(testing::Lines_Of(result.err), report) << argv[0];
    EXPECT_EQ(result.exit_status, 1) << argv[0];
  }
}

// Start-up leaves the current occurrence null, whatever a raise before it left there.
TEST(Entry, Start_Up_Clears_The_Current_Occurrence) {
  const auto result =
      testing::Run_Program({testing::Test_Program("before_start_up"), "raised_before"});
  EXPECT_EQ(testing::Lines_Of(result.out), "null\n");
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

// Start-up's registry holds the predefined identities only, whatever was registered before it.
TEST(Entry, Start_Up_Empties_The_Registry) {
  const auto result =
      testing::Run_Program({testing::Test_Program("before_start_up"), "registered_before"});
  EXPECT_EQ(testing::Lines_Of(result.out), "gone\n15\n");
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

TEST(Entry, Fixed_Answers_Of_The_Configuration) {
  // The configuration queries are probed at negative, zero, ordinary and largest int32_t
  // arguments, and each must give the same answer every time.
  for (int32_t n : {-1, 0, 1, 15, 2147483647}) {
    EXPECT_EQ(kept_interface::Get_Interrupt_State(n), 'n');
    EXPECT_EQ(kept_interface::Get_Specific_Dispatching(n), ' ');
  }
  EXPECT_EQ(Exception_Tracebacks, 0);
  EXPECT_EQ(kept_interface::Handler_Installed, 1);
  EXPECT_EQ(kept_interface::Config.Wc_Encoding, 'b');
}

TEST(Entry, Argument_And_Environment_Access) {
  char* argv[] = {const_cast<char*>("prog"), const_cast<char*>("second"), nullptr};
  // Saved_Argc and Saved_Argv are replaced for this scope and restored after it, so argument
  // access reads this two-entry vector. Entry 1, "second", is six characters: Len_Arg must report
  // 6, and Fill_Arg copies into a buffer of exactly that size.
  const testing::Scoped_Setting count(Saved_Argc, 2);
  const testing::Scoped_Setting arguments(Saved_Argv, argv);
  EXPECT_EQ(Arg_Count(), 2);
  EXPECT_EQ(Len_Arg(1), 6);
  std::string filled(6, '?');
  Fill_Arg(filled.data(), 1);
  EXPECT_EQ(filled, "second");

  testing::Child_Options options;
  options.env = {"ZORVEL_PROBE=42"};
  // The environment is checked in a child started with ZORVEL_PROBE=42 added. Each entry is read
  // into a string of its reported length, and the child exits 0 only on finding that exact entry,
  // 2 otherwise.
  const auto child = testing::Run_In_Child(
      [] {
        for (int32_t i = 0; i < Env_Count(); ++i) {
          std::string entry(static_cast<std::size_t>(Len_Env(i)), '?');
          Fill_Env(entry.data(), i);
          if (entry == "ZORVEL_PROBE=42") std::exit(0);
        }
        std::exit(2);
      },
      options);
  EXPECT_EQ(child.exit_status, 0);
}

// Records its finalisation in a log and raises when told to.
struct Logged : Finalizable {
  // The object holds log by reference, so the caller's vector must outlive it. With the default
  // Null_Id, Finalize only logs and never raises.
  Logged(std::string name, std::vector<std::string>& log, Exception_Id raises = Null_Id,
         std::string message = "")
      : name(std::move(name)), log(log), raises(raises), message(std::move(message)) {}
  void Finalize() override {
    log.push_back(name);
    if (raises != Null_Id) Raise_Exception_Always(raises, message);
  }
  std::string name;
  std::vector<std::string>& log;
  Exception_Id raises;
  std::string message;
};

TEST(Finalization, Newest_First) {
  std::vector<std::string> log;
  Logged first("first", log), second("second", log), third("third", log);
  Final_List list;
  list.Attach(first);
  list.Attach(second);
  list.Attach(third);
  // The log comes out third, second, first, the reverse of the order of attachment.
  list.Finalize_List();
  EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"}));
}

TEST(Finalization, A_Raise_Finalises_The_Rest_Then_Raises_Program_Error) {
  struct Row {
    std::string message;
    std::string expected;
  };
  // With a message, Program_Error takes over that message. Without one, its message names the
  // exception raised during finalisation.
  for (const Row& row : std::vector<Row>{
           {"a-textio:1194", "PROGRAM_ERROR : a-textio:1194"},
           {"",
            "PROGRAM_ERROR : exception ADA.IO_EXCEPTIONS.DEVICE_ERROR raised during finalization"},
       }) {
    std::vector<std::string> log;
    // The oldest object raises too, after the failing one. Its message "swallowed" never reaches
    // the outcome.
    Logged oldest("oldest", log, Use_Error, "swallowed");
    Logged failing("failing", log, Device_Error, row.message);
    Logged newest("newest", log);
    Final_List list;
    list.Attach(oldest);
    list.Attach(failing);
    list.Attach(newest);
    EXPECT_EQ(testing::Outcome_Of([&] { list.Finalize_List(); }), row.expected);
    // All three are finalised in spite of the raise, newest first.
    EXPECT_EQ(log, (std::vector<std::string>{"newest", "failing", "oldest"}));
  }
}

TEST(Finalization, Runtime_Final_Runs_Once) {
  // The test runs in a child so that attaching to Global_Final_List and calling Runtime_Final
  // leave the test process's own list untouched.
  const auto child = testing::Run_In_Child([] {
    std::vector<std::string> log;
    static Logged raising("raising", log, Data_Error, "boom");
    Global_Final_List.Attach(raising);
    const std::string first = testing::Outcome_Of([] { Runtime_Final(); });
    const std::string second = testing::Outcome_Of([] { Runtime_Final(); });
    // The first call turns Data_Error into Program_Error with its message. The second call must
    // raise nothing and the log must hold one entry; any other outcome exits 2.
    if (first != "PROGRAM_ERROR : boom" || second != "nothing raised" || log.size() != 1)
      std::exit(2);
  });
  EXPECT_EQ(child.exit_status, 0) << child.err;
}

}  // namespace
}  // namespace zorvel
