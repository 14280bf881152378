/*
 * Checks the text form of an exception occurrence: the lines Exception_Information and
 * EO_To_String produce, their length bounds, the Append_Info primitives that write them into
 * bounded buffers or standard error, the traceback decorator, and String_To_EO, which reads the
 * text back. Occurrences are built field by field through Occurrence, so each field can take edge
 * values such as an empty message, a zero PID or the highest address. Errors are checked as the
 * exception name and message that Outcome_Of reports.
 */
#include "zorvel/exceptions/information.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/raise_test.h"
#include "tests/support/scoped_setting.h"

namespace zorvel {
namespace {

using testing::Outcome_Of;

// Copies into the occurrence's fixed arrays without checks, so callers keep the message within Msg
// (200 characters, as the cut below shows) and the addresses within Tracebacks.
Exception_Occurrence Occurrence(Exception_Id id, std::string_view message, int32_t pid = 0,
                                std::vector<Code_Address> tracebacks = {}) {
  Exception_Occurrence x;
  x.Id = id;
  x.Msg_Length = static_cast<int32_t>(message.size());
  std::copy(message.begin(), message.end(), x.Msg.begin());
  x.Pid = pid;
  x.Num_Tracebacks = static_cast<int32_t>(tracebacks.size());
  std::copy(tracebacks.begin(), tracebacks.end(), x.Tracebacks.begin());
  return x;
}

// 29 characters, the Exception_Msg_Len expected below.
constexpr std::string_view Range_Message = "quandrel:9 range check failed";

TEST(Exception_Information, Has_One_Line_For_Each_Item_Present) {
  struct Case {
    Exception_Occurrence x;
    std::string text;
  };
  // A line appears only for what is present: none for an empty message, a PID of 0 or no entries;
  // an Abort_Signal occurrence shows neither name nor message. Addresses are lowercase hexadecimal
  // without padding, 0 as 0x0.
  const Case cases[] = {
      {Occurrence(Constraint_Error, Range_Message),
       "Exception name: CONSTRAINT_ERROR\nMessage: quandrel:9 range check failed\n"},
      {Occurrence(Constraint_Error, ""), "Exception name: CONSTRAINT_ERROR\n"},
      {Occurrence(Abort_Signal, "hidden"), ""},
      {Occurrence(Abort_Signal, "hidden", 7), "PID: 7\n"},
      {Occurrence(Constraint_Error, Range_Message, 42),
       "Exception name: CONSTRAINT_ERROR\nMessage: quandrel:9 range check failed\nPID: 42\n"},
      {Occurrence(Data_Error, "", 0, {255, 4096}),
       "Exception name: ADA.IO_EXCEPTIONS.DATA_ERROR\n"
       "Call stack traceback locations:\n0xff 0x1000\n"},
      {Occurrence(Data_Error, "", 0, {0, UINTPTR_MAX}),
       "Exception name: ADA.IO_EXCEPTIONS.DATA_ERROR\n"
       "Call stack traceback locations:\n0x0 0xffffffffffffffff\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exception_Information(c.x), c.text);
    EXPECT_EQ(EO_To_String(c.x), c.text);
  }
}

TEST(Exception_Information, Refuses_A_Null_Identity) {
  // A null identity raises CONSTRAINT_ERROR at each of these entry points, while EO_To_String
  // turns the null occurrence into empty text.
  EXPECT_EQ(Outcome_Of([] { Exception_Information(Null_Occurrence); }),
            "CONSTRAINT_ERROR : a-except:671 explicit raise");
  EXPECT_EQ(Outcome_Of([] { Append_Info_Exception_Name(Null_Id, String_Buffer(), 0); }),
            "CONSTRAINT_ERROR : a-exexda:474 explicit raise");
  EXPECT_EQ(Outcome_Of([] { Append_Info_E_Msg(Null_Occurrence, String_Buffer(), 0); }),
            "CONSTRAINT_ERROR : a-exexda:452 explicit raise");
  EXPECT_EQ(EO_To_String(Null_Occurrence), "");
}

TEST(Exception_Information, Is_Read_Back_By_String_To_EO) {
  const Exception_Occurrence x =
      Occurrence(Data_Error, Range_Message, 2147483647, {1, 0xabcdef, UINTPTR_MAX});
  // Round trip at the extremes: the largest 32-bit PID and the highest address both survive the
  // text.
  const Exception_Occurrence y = String_To_EO(EO_To_String(x));
  EXPECT_EQ(y.Id, x.Id);
  EXPECT_EQ(y.Message(), x.Message());
  EXPECT_EQ(y.Pid, x.Pid);
  ASSERT_EQ(y.Num_Tracebacks, 3);
  EXPECT_EQ(y.Tracebacks[2], UINTPTR_MAX);
}

TEST(Maximum_Lengths, Bound_The_Text) {
  const Exception_Occurrence none = Occurrence(Constraint_Error, Range_Message);
  // With no entries the traceback bound is still 33, and Exception_Info_Maxlength is the sum 92 +
  // 33 = 125.
  EXPECT_EQ(Basic_Exception_Tback_Maxlength(none), 33);
  EXPECT_EQ(Basic_Exception_Info_Maxlength(none), 92);
  EXPECT_EQ(Exception_Info_Maxlength(none), 125);
  // Unlike Name_Length, this leaves out the extra one: 28 for the 28-character name.
  EXPECT_EQ(Exception_Name_Length(Data_Error), 28);
  EXPECT_EQ(Exception_Msg_Len(none), 29);

  // The longest text: a 200-character message, the largest partition number and 50 entries of
  // 16 hexadecimal digits each. Nothing may be dropped.
  const Exception_Occurrence longest =
      Occurrence(Constraint_Error, std::string(200, 'm'), 2147483647,
                 std::vector<Code_Address>(Max_Tracebacks, UINTPTR_MAX));
  // 983 = 32 + 50 × 19 + 1, one more than the 982 characters this traceback actually takes.
  EXPECT_EQ(Basic_Exception_Tback_Maxlength(longest), 983);
  const std::string text = Exception_Information(longest);
  EXPECT_LE(text.size(), static_cast<std::size_t>(Exception_Info_Maxlength(longest)));
  EXPECT_EQ(text.size(), 33u + 210 + 16 + 32 + 50 * 18 + 49 + 1);
  EXPECT_TRUE(text.ends_with(" 0xffffffffffffffff\n"));
}

TEST(Append_Info, Drops_Silently_What_Does_Not_Fit) {
  char storage[10];
  // Bounds 1 to 10; each Append_Info returns the index of the last character written, and the next
  // write starts one past it.
  const String_Buffer info(storage, 1, 10);
  // Only the first ten characters of the header fit; the rest is dropped and the result stops at
  // the upper bound.
  EXPECT_EQ(Append_Info_String(BEI_Name_Header, info, 0), 10);
  EXPECT_EQ(std::string_view(storage, 10), "Exception ");
  // Starting at the upper bound, nothing is written and 10 comes back unchanged.
  EXPECT_EQ(Append_Info_Character('x', info, 10), 10);
  EXPECT_EQ(std::string_view(storage, 10), "Exception ");
}

TEST(Append_Info, Writes_Into_A_Buffer_With_Any_Bounds) {
  char storage[12] = {};
  // Bounds -5 to 6 map onto all 12 bytes of storage, index i at storage[i + 5]; starting at -6
  // writes from the first byte.
  const String_Buffer info(storage, -5, 6);
  int32_t ptr = Append_Info_Nat(2147483647, info, -6);
  ptr = Append_Info_Character('!', info, ptr);
  // The ten digits take -5 to 4 and the ! lands at 5.
  EXPECT_EQ(ptr, 5);
  EXPECT_EQ(std::string_view(storage, 11), "2147483647!");
  // Writing after index 3 overwrites from 4: only 0x1 of 0x1000 fits before the bound 6, over the
  // 7 and the !.
  EXPECT_EQ(Append_Info_Address(0x1000, info, 3), 6);
  EXPECT_EQ(std::string_view(storage, 12), "2147483640x1");
}

TEST(Append_Info, With_An_Empty_Buffer_Writes_To_Standard_Error) {
  const auto result = testing::Run_In_Child([] {
    const Exception_Occurrence x = Occurrence(Data_Error, "bad\r\ninput", 42, {255});
    // An empty buffer sends the text to standard error and hands back the index it was given, 7,
    // unchanged.
    int32_t ptr = Append_Info_E_Info(x, String_Buffer(), 7);
    ptr = Append_Info_Character('\r', String_Buffer(), ptr);  // characters are not filtered
    std::printf("%d", ptr);
  });
  // The \r before the message's line break is gone from the output, while the lone \r appended
  // after it is kept.
  EXPECT_EQ(result.err,
            "Exception name: ADA.IO_EXCEPTIONS.DATA_ERROR\nMessage: bad\ninput\nPID: 42\n"
            "Call stack traceback locations:\n0xff\n\r");
  EXPECT_EQ(result.out, "7");
}

TEST(Tailored_Exception_Information, Uses_The_Traceback_Decorator_When_Set) {
  const Exception_Occurrence x = Occurrence(Constraint_Error, "", 0, {255, 4096});
  EXPECT_EQ(Tailored_Exception_Information(x), Exception_Information(x));
  EXPECT_EQ(Tailored_Exception_Traceback(x), "Call stack traceback locations:\n0xff 0x1000\n");
  EXPECT_EQ(Basic_Exception_Traceback(Occurrence(Constraint_Error, "")), "");

  // The decorator replaces the whole traceback section, header included, while the name line
  // stays; it receives the addresses and their count.
  const testing::Scoped_Setting decorator(Traceback_Decorator_Wrapper,
                                          [](const Code_Address* tracebacks, int32_t count) {
                                            return "decorated " + std::to_string(count) + " from " +
                                                   std::to_string(tracebacks[0]) + "\n";
                                          });
  EXPECT_EQ(Tailored_Exception_Information(x),
            "Exception name: CONSTRAINT_ERROR\ndecorated 2 from 255\n");
}

TEST(Conversions, Occurrence_From_Text) {
  // Empty text gives an occurrence with no identity rather than an error, unlike the lone newline
  // refused below.
  EXPECT_EQ(String_To_EO("").Id, Null_Id);

  const Exception_Occurrence x = String_To_EO(
      "Exception name: CONSTRAINT_ERROR\n"
      "Message: quandrel:9 range check failed\n"
      "PID: 42\n"
      "Call stack traceback locations:\n"
      "0xff 0x1000 0x0\n"
      "anything after the traceback is ignored\n");
  EXPECT_EQ(x.Id, Constraint_Error);
  EXPECT_EQ(x.Message(), "quandrel:9 range check failed");
  EXPECT_EQ(x.Pid, 42);
  ASSERT_EQ(x.Num_Tracebacks, 3);
  EXPECT_EQ(x.Tracebacks[0], 0xffu);
  EXPECT_EQ(x.Tracebacks[1], 0x1000u);
  EXPECT_EQ(x.Tracebacks[2], 0u);
  EXPECT_TRUE(x.Exception_Raised);
  EXPECT_FALSE(x.Cleanup_Flag);

  const Exception_Occurrence bare = String_To_EO("Exception name: PROGRAM_ERROR\n");
  EXPECT_EQ(bare.Id, Program_Error);
  EXPECT_EQ(bare.Msg_Length, 0);
  EXPECT_EQ(bare.Pid, 0);
  EXPECT_EQ(bare.Num_Tracebacks, 0);

  // An unknown name is registered as a new identity, so a plain lookup finds it afterwards.
  const Exception_Occurrence created = String_To_EO("Exception name: NEW.KIND_OF_ERROR\n");
  EXPECT_EQ(Full_Name_Of(created.Id), "NEW.KIND_OF_ERROR");
  EXPECT_EQ(Internal_Exception("NEW.KIND_OF_ERROR", false), created.Id);

  std::string fifty = "Exception name: PROGRAM_ERROR\nCall stack traceback locations:\n";
  for (int i = 0; i < 50; ++i) fifty += i == 0 ? "0xa" : " 0xa";
  // Fifty entries, the most an occurrence holds, are accepted; a fifty-first is refused below.
  EXPECT_EQ(String_To_EO(fifty + "\n").Num_Tracebacks, 50);
  // A message over 200 characters is cut to 200, not refused.
  EXPECT_EQ(String_To_EO(std::string("Exception name: PROGRAM_ERROR\nMessage: ") +
                         std::string(300, 'x') + "\n")
                .Msg_Length,
            200);
}

TEST(Conversions, Malformed_Occurrence_Text_Is_Refused) {
  std::string fifty_one = "Exception name: PROGRAM_ERROR\nCall stack traceback locations:\n0x1";
  for (int i = 0; i < 50; ++i) fifty_one += " 0x1";
  // Refused: misspelled headers, a PID that is not all digits or is past the 32-bit range, an
  // address without a lowercase 0x, with upper-case or non-hexadecimal digits or with more than 16
  // digits, and a fifty-first entry.
  const std::vector<std::string> texts = {
      "Exception nam: PROGRAM_ERROR\n",
      "\n",
      "Exception name: PROGRAM_ERROR\nMsg: hello\n",
      "Exception name: PROGRAM_ERROR\nPIX: 3\n",
      "Exception name: PROGRAM_ERROR\nPID: 3x\n",
      "Exception name: PROGRAM_ERROR\nPID: 99999999999\n",
      "Exception name: PROGRAM_ERROR\nCall stack traceback location:\n0x1\n",
      "Exception name: PROGRAM_ERROR\nCall stack traceback locations:\n1x1\n",
      "Exception name: PROGRAM_ERROR\nCall stack traceback locations:\n0xFF\n",
      "Exception name: PROGRAM_ERROR\nCall stack traceback locations:\n0x1g\n",
      "Exception name: PROGRAM_ERROR\nCall stack traceback locations:\n0x11112222333344445\n",
      fifty_one + "\n",
  };
  for (const std::string& text : texts)
    EXPECT_EQ(Outcome_Of([&] { String_To_EO(text); }),
              "PROGRAM_ERROR : bad exception occurrence in stream input")
        << text;
}

}  // namespace
}  // namespace zorvel
