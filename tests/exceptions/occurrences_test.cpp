/*
 * Tests in this process how occurrences are raised, matched by handler choices, nested, saved,
 * transferred, queried and converted to and from text. Raised_By returns the occurrence a callable
 * propagates. Outcome_Of returns the text "NAME : message", or "nothing raised" when the callable
 * raises nothing. Several tests read Available_Memory before and after, to prove each propagation
 * state is handed back to the heap. One test drives the heap_probe child program across a range of
 * heap budgets and parses its output.
 */
#include "zorvel/exceptions/occurrences.h"

#include <gtest/gtest.h>

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/raise_test.h"
#include "zorvel/core/heap.h"

namespace zorvel {
namespace {

using testing::Outcome_Of;
using testing::Raised_By;

// Build_Location_Message fills a fixed buffer of Max_Message_Length and returns the length it
// used, and only that many characters become the string.
std::string Location_Message(const std::string& file, int32_t line, const char* words) {
  std::array<char, Max_Message_Length> message;
  const int32_t length = detail::Build_Location_Message(message, file.c_str(), line, words);
  return std::string(message.data(), static_cast<std::size_t>(length));
}

TEST(Location_Message, Cut_To_Two_Hundred_Characters) {
  const std::string f195(195, 'f'), f199(199, 'f'), f200(200, 'f'), f250(250, 'f');
  struct Row {
    std::string file;
    int32_t line;
    const char* words;
    std::string expected;
  };
  // From the rows: a line of zero or less drops ":line"; null words drop the space and words;
  // empty words keep the space. Past 200 characters: f195 with ":1234" is exactly 200 and fits.
  // ":12345" would make 201, so the number is dropped whole, while words are cut, as in f195 + "
  // rang" = 200. The largest int32_t line prints in full.
  const std::vector<Row> rows = {
      {"quandrel", 9, "range check failed", "quandrel:9 range check failed"},
      {"a-textio", 901, "explicit raise", "a-textio:901 explicit raise"},
      {"a-textio", 409, nullptr, "a-textio:409"},
      {"quandrel", 0, "range check failed", "quandrel range check failed"},
      {"quandrel", -5, nullptr, "quandrel"},
      {"quandrel", 9, "", "quandrel:9 "},
      {"", 9, nullptr, ":9"},
      {f200, 1, "words", f200},
      {f250, 1, "words", f200},
      {f195, 1234, nullptr, f195 + ":1234"},
      {f195, 12345, nullptr, f195},
      {f195, 12345, "range check failed", f195 + " rang"},
      {f199, 7, "range check failed", f199},
      {f195, 1234, "range check failed", f195 + ":1234"},
      {"a", 2147483647, nullptr, "a:2147483647"},
  };
  // Streams the size and line on failure, because the long rows are unreadable in gtest's diff.
  for (const Row& row : rows)
    EXPECT_EQ(Location_Message(row.file, row.line, row.words), row.expected)
        << row.file.size() << " characters, line " << row.line;
}

TEST(Raise, Check_Failure_And_Message_Strings) {
  EXPECT_EQ(
      Outcome_Of([] { Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "quandrel", 9); }),
      "CONSTRAINT_ERROR : quandrel:9 range check failed");
  EXPECT_EQ(Outcome_Of([] { Raise_Check_Failure(Check_Code::PE_Explicit_Raise, "a-finali", 12); }),
            "PROGRAM_ERROR : a-finali:12 explicit raise");
  EXPECT_EQ(Outcome_Of([] { Raise_Check_Failure(Check_Code::SE_Object_Too_Large, "s-memory", 3); }),
            "STORAGE_ERROR : s-memory:3 object too large");
  EXPECT_EQ(Outcome_Of([] {
              Raise_Exception_Always(Data_Error, "a-tiinio:89 instantiated at a-inteio:18");
            }),
            "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:89 instantiated at a-inteio:18");
  EXPECT_EQ(
      Outcome_Of([] { Raise_From_Signal_Handler(Storage_Error, "EXCEPTION_STACK_OVERFLOW"); }),
      "STORAGE_ERROR : EXCEPTION_STACK_OVERFLOW");
  // A null identity and the null occurrence raise nothing at all, so the outcome is "nothing
  // raised".
  EXPECT_EQ(Outcome_Of([] { Raise_Exception(Null_Id, "ignored"); }), "nothing raised");
  EXPECT_EQ(Outcome_Of([] { Reraise_Occurrence(Null_Occurrence); }), "nothing raised");

  // The lengths straddle 200: 201 and 250 are cut to their first 200 characters. Every occurrence
  // handed back has Pid 0, no tracebacks and Exception_Raised false.
  for (std::size_t length : {0u, 199u, 200u, 201u, 250u}) {
    const std::string message(length, 'm');
    const Exception_Occurrence x = Raised_By([&] { Raise_Exception_Always(Use_Error, message); });
    EXPECT_EQ(x.Message(), message.substr(0, 200)) << length;
    EXPECT_EQ(x.Id, Use_Error);
    EXPECT_EQ(x.Pid, 0);
    EXPECT_EQ(x.Num_Tracebacks, 0);
    EXPECT_FALSE(x.Exception_Raised);
  }
}

// The location forms that nothing in the run-time calls: each raises its exception with the
// location message of Build_Location_Message.
TEST(Raise, Location_Forms_Kept_By_The_Interface) {
  struct Row {
    void (*raise)();
    const char* outcome;
  };
  const Row rows[] = {
      {[] { Raise_Constraint_Error("a-textio", 12); }, "CONSTRAINT_ERROR : a-textio:12"},
      {[] { Raise_Constraint_Error_Msg("a-textio", 0, "words"); },
       "CONSTRAINT_ERROR : a-textio words"},
      {[] { Raise_Program_Error("s-finroo", 3); }, "PROGRAM_ERROR : s-finroo:3"},
      {[] { Raise_Program_Error_Msg("s-finroo", 3, nullptr); }, "PROGRAM_ERROR : s-finroo:3"},
      {[] { Raise_Storage_Error("", 0); }, "STORAGE_ERROR : "},
      {[] { Raise_Storage_Error_Msg("s-memory", 7, "heap"); }, "STORAGE_ERROR : s-memory:7 heap"},
  };
  for (const Row& row : rows) EXPECT_EQ(Outcome_Of(row.raise), row.outcome);
}

// Every check code raises the exception and words that the two lookups give for it.
TEST(Raise, Check_Codes_Name_Their_Exception_And_Words) {
  // Walks every code from 0 to Check_Code_Count - 1 so that Raise_Check_Failure and the two
  // lookups cannot drift apart; the rows below pin a few codes to fixed answers.
  for (int n = 0; n < Check_Code_Count; ++n) {
    const auto code = static_cast<Check_Code>(n);
    const std::string expected =
        std::string(Full_Name_Of(Check_Exception(code))) + " : f:1 " + Check_Words(code);
    EXPECT_EQ(Outcome_Of([code] { Raise_Check_Failure(code, "f", 1); }), expected) << n;
  }
  struct Row {
    Check_Code code;
    Exception_Id exception;
    std::string words;
  };
  const Row rows[] = {
      {Check_Code::CE_Access_Check_Failed, Constraint_Error, "access check failed"},
      {Check_Code::CE_Range_Check_Failed, Constraint_Error, "range check failed"},
      {Check_Code::PE_Explicit_Raise, Program_Error, "explicit raise"},
      {Check_Code::SE_Restriction_Violation, Storage_Error, "restriction violation"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Check_Exception(row.code), row.exception) << row.words;
    EXPECT_EQ(Check_Words(row.code), row.words);
  }
}

TEST(Raise, Message_Taken_From_The_Current_Occurrence) {
  const Exception_Occurrence x = Raised_By([] {
    try {
      Raise_Exception_Always(Name_Error, "first");
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Name_Error})) throw;
      // Raise_With_Msg takes the message of the current occurrence, here the handled "first", and
      // gives it to the new identity Mode_Error.
      Raise_With_Msg(Mode_Error);
    }
  });
  EXPECT_EQ(x.Id, Mode_Error);
  EXPECT_EQ(x.Message(), "first");

  // A message that lies inside the current occurrence's own text.
  const Exception_Occurrence y = Raised_By([] {
    try {
      Raise_Exception_Always(Name_Error, "abcdef");
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Others})) throw;
      // The argument points into text held by the current occurrence, which the new raise
      // replaces. The test expects "cdef", so the message has to be taken before that text is
      // overwritten.
      Raise_Exception_Always(Use_Error, Current_Occurrence().Message().substr(2));
    }
  });
  EXPECT_EQ(y.Message(), "cdef");
}

TEST(Handlers, Choices_Follow_The_Matching_Rules) {
  // The inner handler tries the given choices; the outer All_Others handler takes whatever it
  // rethrows, so an unmatched raise returns false instead of escaping the test.
  auto caught_by = [](Exception_Id raised, std::initializer_list<Choice> choices) {
    try {
      try {
        Raise_Exception_Always(raised, "");
      } catch (const Propagation& p) {
        if (!Handles(p, choices)) throw;
        return true;
      }
    } catch (const Propagation& p) {
      if (!Handles(p, {All_Others})) throw;
    }
    return false;
  };
  EXPECT_TRUE(caught_by(Data_Error, {Data_Error}));
  EXPECT_FALSE(caught_by(Data_Error, {End_Error}));
  EXPECT_TRUE(caught_by(Data_Error, {End_Error, Data_Error}));
  EXPECT_TRUE(caught_by(Data_Error, {Others}));
  // A Numeric_Error choice does not catch Constraint_Error.
  EXPECT_FALSE(caught_by(Constraint_Error, {Numeric_Error}));
  // Others does not cover Abort_Signal, but its own choice and All_Others both do.
  EXPECT_FALSE(caught_by(Abort_Signal, {Others}));
  EXPECT_TRUE(caught_by(Abort_Signal, {Abort_Signal}));
  EXPECT_TRUE(caught_by(Abort_Signal, {All_Others}));
}

TEST(Nesting, Handler_Keeps_Its_Occurrence_Across_An_Inner_Raise) {
  const uint32_t budget = Available_Memory();
  std::string message_after_inner;
  const Exception_Occurrence reraised = Raised_By([&] {
    try {
      Raise_Exception_Always(Data_Error, "outer A");
    } catch (const Propagation& a) {
      if (!Handles(a, {Data_Error})) throw;
      try {
        Raise_Exception_Always(End_Error, "inner B");
      } catch (const Propagation& b) {
        if (!Handles(b, {End_Error})) throw;
        // Inside the inner handler the inner occurrence is current.
        EXPECT_EQ(Current_Occurrence().Message(), "inner B");
      }
      // Once the inner handler has completed, A is current again, and it is what the bare Reraise
      // propagates.
      message_after_inner = std::string(Current_Occurrence().Message());
      Reraise();
    }
  });
  EXPECT_EQ(message_after_inner, "outer A");
  EXPECT_EQ(reraised.Id, Data_Error);
  EXPECT_EQ(reraised.Message(), "outer A");
  EXPECT_EQ(Available_Memory(), budget) << "every propagation state is given back";
}

// The inner raise's state refused by the heap: its Storage_Error is handled inside A's handler,
// after which A is current again and is what Reraise propagates. The budget is swept with a
// block held beside it, across the window in which A's state fits and the inner one does not.
TEST(Nesting, Handler_Keeps_Its_Occurrence_When_The_Heap_Refuses_An_Inner_Raise) {
  // For each held value from 99800 to 102392 in steps of 16 (163 values), three arguments are
  // added: the value, "nested", then "free".
  std::vector<std::string> steps = {testing::Test_Program("heap_probe")};
  for (int held = 99800; held <= 102400; held += 16) {
    steps.push_back(std::to_string(held));
    steps.push_back("nested");
    steps.push_back("free");
  }
  testing::Child_Options options;
  options.env = {"ZORVEL_MEMORY_LIMIT=100"};  // 106496 bytes
  const testing::Child_Result result = testing::Run_Program(steps, options);
  // Stops before parsing if the child failed, since its output would not follow the layout read
  // below.
  ASSERT_EQ(result.exit_status, 0) << result.err;

  const std::string refused = "STORAGE_ERROR : heap memory limit exceeded";
  const std::string a = "ADA.IO_EXCEPTIONS.DATA_ERROR : A";
  std::istringstream lines(testing::Lines_Of(result.out));
  std::string line;
  int inner_refused = 0, both_refused = 0;
  for (int held = 99800; held <= 102400; held += 16) {
    std::getline(lines, line);  // the budget with the block held
    std::getline(lines, line);
    if (line == refused) {
      ++both_refused;  // A's own state refused: nothing was current
    } else {
      // Whether the inner raise was refused with STORAGE_ERROR or raised END_ERROR B, A must be
      // current after it.
      EXPECT_TRUE(line == "inner: " + refused + ", after: " + a ||
                  line == "inner: ADA.IO_EXCEPTIONS.END_ERROR : B, after: " + a)
          << held << ": " << line;
      // The bool adds 0 or 1.
      inner_refused += line.starts_with("inner: " + refused);
      std::getline(lines, line);
      EXPECT_EQ(line, a) << held << ": re-raised";
    }
    std::getline(lines, line);
    EXPECT_EQ(line, "106496") << held << ": every state given back";
  }
  // Both edges of the window must be reached: more than one held value where only the inner state
  // was refused, and at least one where A itself was refused.
  EXPECT_GT(inner_refused, 1);
  EXPECT_GT(both_refused, 0);
}

TEST(Nesting, Exception_Leaving_A_Handler_Replaces_Its_Occurrence) {
  const uint32_t budget = Available_Memory();
  try {
    Raise_Exception_Always(Status_Error, "outermost");
  } catch (const Propagation& outer) {
    if (!Handles(outer, {Status_Error})) throw;
    // The raise of B leaves A's handler, so B's occurrence replaces A as the one that propagates.
    const Exception_Occurrence seen = Raised_By([] {
      try {
        Raise_Exception_Always(Data_Error, "A");
      } catch (const Propagation& a) {
        if (!Handles(a, {Others})) throw;
        Raise_Exception_Always(Layout_Error, "B");
      }
    });
    EXPECT_EQ(seen.Id, Layout_Error);
    // B's handler has completed: what was current before A is current again.
    EXPECT_EQ(Current_Occurrence().Id, Status_Error);
    EXPECT_EQ(Current_Occurrence().Message(), "outermost");
  }
  // Once the outermost handler has completed, no occurrence is linked to a propagation state.
  EXPECT_EQ(Current_Occurrence().Private_Data, nullptr);
  EXPECT_EQ(Available_Memory(), budget);
}

TEST(Nesting, Reraise_Occurrence_Keeps_A_Saved_Occurrence) {
  Exception_Occurrence saved;
  try {
    Raise_Exception_Always(Device_Error, "a-textio:1194");
  } catch (const Propagation& raised) {
    if (!Handles(raised, {Others})) throw;
    // Save_Occurrence copies while the occurrence is current; the test expects the copy to have no
    // Private_Data.
    Save_Occurrence(saved, Current_Occurrence());
  }
  EXPECT_EQ(saved.Private_Data, nullptr) << "the link is not copied";
  EXPECT_EQ(Outcome_Of([&] { Reraise_Occurrence(saved); }),
            "ADA.IO_EXCEPTIONS.DEVICE_ERROR : a-textio:1194");
  // The saved copy reraises with the same name and message through both forms.
  EXPECT_EQ(Outcome_Of([&] { Reraise_Occurrence_No_Defer(saved); }),
            "ADA.IO_EXCEPTIONS.DEVICE_ERROR : a-textio:1194");
}

TEST(Handlers, Std_Exception_Handlers_See_The_Name_And_Message_Of_The_Raise) {
  const uint32_t budget = Available_Memory();
  const std::string long_message(Max_Message_Length, 'm');
  struct Case {
    Exception_Id id;
    std::string message;
    std::string what;
  };
  for (const Case& c : {
           // The what() text is "NAME : message", or just the name when the message is empty; a
           // message of full Max_Message_Length length is kept whole.
           Case{Data_Error, "a-tiinau:127", "ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinau:127"},
           Case{Program_Error, "", "PROGRAM_ERROR"},
           Case{Constraint_Error, long_message, "CONSTRAINT_ERROR : " + long_message},
       }) {
    try {
      Raise_Exception_Always(c.id, c.message);
    } catch (const std::exception& raised) {
      EXPECT_EQ(raised.what(), c.what);
      EXPECT_EQ(Current_Occurrence().Id, c.id);
    }
  }
  const std::string name(300, 'N');
  // A 300-character name is built so that the what() text has to be cut to
  // Propagation::What_Length characters; Msg_Length 4 then adds nothing after the cut.
  Exception_Data long_named{false, 'A', 301, name.c_str(), nullptr, 0, nullptr};
  Exception_Occurrence x;
  x.Id = &long_named;
  x.Msg_Length = 4;
  EXPECT_EQ(Propagation(x, false).what(), std::string(Propagation::What_Length, 'N'));
  // The text stays that of its own raise, also once an inner exception was raised and handled,
  // and after its handler completed.
  std::exception_ptr kept;
  try {
    Raise_Exception_Always(Use_Error, "outer");
  } catch (const std::exception& outer) {
    EXPECT_EQ(Outcome_Of([] { Raise_Exception_Always(End_Error, "inner"); }),
              "ADA.IO_EXCEPTIONS.END_ERROR : inner");
    EXPECT_STREQ(outer.what(), "ADA.IO_EXCEPTIONS.USE_ERROR : outer");
    // Captured while outer's handler is active, so the exception object outlives that handler and
    // can be rethrown below.
    kept = std::current_exception();
  }
  try {
    std::rethrow_exception(kept);
  } catch (const std::exception& again) {
    EXPECT_STREQ(again.what(), "ADA.IO_EXCEPTIONS.USE_ERROR : outer");
  }
  // Dropping the last exception_ptr releases the exception object, after which the test expects no
  // current occurrence and the full budget.
  kept = nullptr;
  EXPECT_EQ(Current_Occurrence().Private_Data, nullptr) << "every handler has completed";
  EXPECT_EQ(Available_Memory(), budget) << "every propagation state is given back";
}

TEST(Occurrences, Save_Copies_The_Public_Part) {
  Exception_Occurrence source;
  source.Id = End_Error;
  source.Msg_Length = 3;
  source.Msg[0] = 'a', source.Msg[1] = 'b', source.Msg[2] = 'c';
  source.Pid = 7;
  source.Num_Tracebacks = 2;
  source.Tracebacks[0] = 255, source.Tracebacks[1] = 4096;
  source.Cleanup_Flag = true;
  source.Exception_Raised = true;

  Exception_Occurrence target;
  target.Msg[5] = 'z';
  // Only Msg_Length characters are copied, so the 'z' at index 5 in target stays. Exception_Raised
  // is not carried over, while Cleanup_Flag, Pid and tracebacks are.
  Save_Occurrence(target, source);
  EXPECT_EQ(target.Id, End_Error);
  EXPECT_EQ(target.Message(), "abc");
  EXPECT_EQ(target.Pid, 7);
  EXPECT_EQ(target.Num_Tracebacks, 2);
  EXPECT_EQ(target.Tracebacks[1], 4096u);
  EXPECT_TRUE(target.Cleanup_Flag);
  EXPECT_FALSE(target.Exception_Raised);
  EXPECT_EQ(target.Msg[5], 'z');

  const uint32_t budget = Available_Memory();
  // The heap form takes memory from the same budget, and Free must return exactly that amount.
  Exception_Occurrence* copy = Save_Occurrence(source);
  EXPECT_LT(Available_Memory(), budget);
  EXPECT_EQ(copy->Message(), "abc");
  EXPECT_FALSE(copy->Exception_Raised);
  EXPECT_EQ(copy->Private_Data, nullptr);
  Free(copy);
  EXPECT_EQ(Available_Memory(), budget);
}

// As a save, with the fields that a raise prepares reset first: the target is not raised.
TEST(Occurrences, Transfer_Copies_As_A_Fresh_Raise_Would) {
  Exception_Occurrence source;
  source.Id = Layout_Error;
  source.Msg_Length = 2;
  source.Msg[0] = 'o', source.Msg[1] = 'k';
  source.Pid = 4;
  source.Num_Tracebacks = 1;
  source.Tracebacks[0] = 77;
  source.Exception_Raised = true;

  Exception_Occurrence target;
  target.Exception_Raised = true;
  target.Cleanup_Flag = true;
  target.Num_Tracebacks = 9;
  target.Pid = 8;
  // Pid, message and tracebacks come from source, but Cleanup_Flag, Exception_Raised and
  // Private_Data are reset, and target's own values for them are discarded.
  Transfer_Occurrence(target, source);
  EXPECT_EQ(target.Id, Layout_Error);
  EXPECT_EQ(target.Message(), "ok");
  EXPECT_EQ(target.Pid, 4);
  EXPECT_EQ(target.Num_Tracebacks, 1);
  EXPECT_EQ(target.Tracebacks[0], 77u);
  EXPECT_FALSE(target.Cleanup_Flag);
  EXPECT_FALSE(target.Exception_Raised);
  EXPECT_EQ(target.Private_Data, nullptr);
}

TEST(Queries, Names_Messages_And_Their_Refusals) {
  const Exception_Occurrence data = Raised_By([] { Raise_Exception_Always(Data_Error, "m"); });
  // The simple name drops everything up to the last dot; the wide and wide-wide forms give the
  // same characters.
  EXPECT_EQ(Exception_Identity(data), Data_Error);
  EXPECT_EQ(Exception_Name(data), "ADA.IO_EXCEPTIONS.DATA_ERROR");
  EXPECT_EQ(Exception_Name_Simple(data), "DATA_ERROR");
  EXPECT_EQ(Exception_Message(data), "m");
  EXPECT_EQ(Wide_Exception_Name(data), u"ADA.IO_EXCEPTIONS.DATA_ERROR");
  EXPECT_EQ(Wide_Wide_Exception_Name(Constraint_Error), U"CONSTRAINT_ERROR");

  Exception_Occurrence constraint;
  constraint.Id = Constraint_Error;
  EXPECT_EQ(Exception_Name_Simple(constraint), "CONSTRAINT_ERROR");
  // An occurrence built without a raise has an empty message.
  EXPECT_EQ(Exception_Message(constraint), "");

  // Identity of the null occurrence returns Null_Id, while the name and message queries raise
  // CONSTRAINT_ERROR, each with its fixed location.
  EXPECT_EQ(Exception_Identity(Null_Occurrence), Null_Id);
  EXPECT_EQ(Outcome_Of([] { Exception_Name(Null_Id); }),
            "CONSTRAINT_ERROR : a-except:697 explicit raise");
  EXPECT_EQ(Outcome_Of([] { Exception_Name_Simple(Null_Occurrence); }),
            "CONSTRAINT_ERROR : a-except:697 explicit raise");
  EXPECT_EQ(Outcome_Of([] { Wide_Exception_Name(Null_Occurrence); }),
            "CONSTRAINT_ERROR : a-except:697 explicit raise");
  EXPECT_EQ(Outcome_Of([] { Exception_Message(Null_Occurrence); }),
            "CONSTRAINT_ERROR : a-except:684 explicit raise");
}

TEST(Conversions, Identities_To_And_From_Text) {
  EXPECT_EQ(EId_To_String(Null_Id), "");
  EXPECT_EQ(EId_To_String(Tag_Error), "ADA.TAGS.TAG_ERROR");
  // The empty string and Null_Id map to each other.
  EXPECT_EQ(String_To_EId(""), Null_Id);
  EXPECT_EQ(String_To_EId("ADA.TAGS.TAG_ERROR"), Tag_Error);
  // A name that is not yet known yields an identity that converts back to the same text.
  const Exception_Id made = String_To_EId("MY_PACKAGE.MY_ERROR");
  EXPECT_EQ(EId_To_String(made), "MY_PACKAGE.MY_ERROR");
}

}  // namespace
}  // namespace zorvel
