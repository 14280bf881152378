/*
 * Tests the stack walkers and the raise traceback. Each noinline helper stores its own return
 * address in Return_Address, then copies the recorded entries out of Entries. Every entry is a
 * return address minus 2, and the tests compare entries with Return_Address - 2 to place them in a
 * frame. Code_Address_For_AAA and Code_Address_For_ZZZ bound the raise code, which a recorded
 * traceback must not contain. Tracebacks are recorded only while Exception_Tracebacks is set, and
 * Scoped_Setting restores it afterwards.
 */
#include "zorvel/exceptions/traceback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/raise_test.h"
#include "tests/support/scoped_setting.h"
#include "zorvel/driver/startup.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {
namespace {

using detail::C_Call_Chain;
using detail::Call_Chain;
using detail::Code_Address_For_AAA;
using detail::Code_Address_For_ZZZ;
using testing::Raised_By;
using testing::Scoped_Setting;

// Where the last Walk or Raise_Here returns to in its caller.
Code_Address Return_Address = 0;
// Ten spare slots, so a walker writing past max_len would be visible rather than corrupting
// memory.
Code_Address Entries[Max_Tracebacks + 10];

Code_Address Address_Of(auto* function) {
  return reinterpret_cast<Code_Address>(function);
}

std::vector<Code_Address> Stored(int32_t count) {
  return {Entries, Entries + count};
}

[[gnu::noinline]] std::vector<Code_Address> Walk(int32_t max_len, Code_Address exclude_min,
                                                 Code_Address exclude_max, int32_t skip_frames) {
  // Taken before the walk, so the entry for this call site can be identified in the result.
  Return_Address = reinterpret_cast<Code_Address>(__builtin_return_address(0));
  return Stored(Call_Chain(Entries, max_len, exclude_min, exclude_max, skip_frames));
}

// Walk from one call site, the place in this helper, whoever calls it.
[[gnu::noinline]] std::vector<Code_Address> Walk_Via_Helper(Code_Address excluded) {
  std::vector<Code_Address> entries = Walk(Max_Tracebacks, excluded, excluded, 1);
  asm volatile("");  // keeps this frame: no tail call
  return entries;
}

[[gnu::noinline]] std::vector<Code_Address> C_Walk() {
  Return_Address = reinterpret_cast<Code_Address>(__builtin_return_address(0));
  return Stored(C_Call_Chain(Entries, Max_Tracebacks));
}

[[gnu::noinline]] std::vector<Code_Address> Deep_Walk(int depth) {
  if (depth == 0) return Walk(Max_Tracebacks, 0, 0, 1);
  std::vector<Code_Address> entries = Deep_Walk(depth - 1);
  asm volatile("");  // keeps this frame: no tail call
  return entries;
}

[[gnu::noinline]] void Raise_Here() {
  Return_Address = reinterpret_cast<Code_Address>(__builtin_return_address(0));
  Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "quandrel", 9);
}

bool In_Raise_Code(Code_Address address) {
  return address >= Code_Address_For_AAA() && address <= Code_Address_For_ZZZ();
}

// The frame of a function whose code starts at start holds entry (a return address - 2).
bool Within(Code_Address entry, Code_Address start) {
  // The 4096-byte bound means that entry falls within the first 4 KiB after the function's start.
  return entry > start && entry - start < 4096;
}

TEST(Call_Chain, Skips_Frames_From_Its_Caller_Outward) {
  // With skip_frames 1 the first entry lies inside Walk itself and the second is the call site in
  // this test.
  const std::vector<Code_Address> from_walk = Walk(Max_Tracebacks, 0, 0, 1);
  ASSERT_GE(from_walk.size(), 2u);
  EXPECT_TRUE(Within(from_walk[0], Address_Of(&Walk)));
  EXPECT_EQ(from_walk[1], Return_Address - 2);

  // One more skipped frame drops Walk's own entry and starts at the caller, making the result
  // exactly one shorter.
  const std::vector<Code_Address> from_here = Walk(Max_Tracebacks, 0, 0, 2);
  ASSERT_GE(from_here.size(), 1u);
  EXPECT_EQ(from_here[0], Return_Address - 2);
  EXPECT_EQ(from_here.size(), from_walk.size() - 1);
}

TEST(Call_Chain, Stores_At_Most_Max_Len_Entries) {
  EXPECT_EQ(Walk(1, 0, 0, 1).size(), 1u);
  EXPECT_EQ(Walk(0, 0, 0, 1).size(), 0u);
  // A chain deeper than Max_Tracebacks is cut to Max_Tracebacks entries.
  EXPECT_EQ(Deep_Walk(Max_Tracebacks + 10).size(), static_cast<std::size_t>(Max_Tracebacks));
}

TEST(Call_Chain, Leaves_Out_Return_Addresses_In_The_Excluded_Range) {
  const std::vector<Code_Address> all = Walk_Via_Helper(0);
  ASSERT_GE(all.size(), 3u);
  const Code_Address in_helper = Return_Address;
  EXPECT_EQ(all[1], in_helper - 2);

  // The excluded value is the return address itself, not the stored entry (address - 2), yet that
  // entry is dropped: the range is checked against return addresses, and only the helper's frame
  // disappears.
  const std::vector<Code_Address> rest = Walk_Via_Helper(in_helper);
  ASSERT_EQ(rest.size(), all.size() - 1);
  EXPECT_EQ(rest[0], all[0]);
  EXPECT_NE(rest[1], all[1]);
}

TEST(C_Call_Chain, Starts_In_Its_Caller) {
  const std::vector<Code_Address> entries = C_Walk();
  ASSERT_GE(entries.size(), 2u);
  // Unlike Call_Chain, it takes no skip count; its first entry is already inside C_Walk.
  EXPECT_TRUE(Within(entries[0], Address_Of(&C_Walk)));
  EXPECT_EQ(entries[1], Return_Address - 2);
}

TEST(Code_Address_Markers, Enclose_The_Raise_Code_And_Nothing_Else) {
  EXPECT_LT(Code_Address_For_AAA(), Code_Address_For_ZZZ());
  EXPECT_TRUE(In_Raise_Code(Address_Of(&Raise_Exception_Always)));
  EXPECT_TRUE(In_Raise_Code(Address_Of(&Raise_Check_Failure)));
  EXPECT_TRUE(In_Raise_Code(Address_Of(&Reraise)));
  EXPECT_TRUE(In_Raise_Code(Address_Of(&Exception_Message)));
  // The walkers themselves and this file's functions lie outside the markers.
  EXPECT_FALSE(In_Raise_Code(Address_Of(&C_Call_Chain)));
  EXPECT_FALSE(In_Raise_Code(Address_Of(&Raise_Here)));
}

TEST(Raise_Traceback, Is_Recorded_From_The_Raising_Frame_When_Switched_On) {
  // Tracebacks are off by default, so a raise records none.
  EXPECT_EQ(Raised_By(Raise_Here).Num_Tracebacks, 0);

  const Scoped_Setting tracebacks(Exception_Tracebacks, 1);
  const Exception_Occurrence x = Raised_By(Raise_Here);
  ASSERT_GE(x.Num_Tracebacks, 2);
  EXPECT_TRUE(Within(x.Tracebacks[0], Address_Of(&Raise_Here)));
  EXPECT_EQ(x.Tracebacks[1], Return_Address - 2);
  // No recorded entry may fall inside the raise code, so the traceback starts at Raise_Here.
  for (int32_t j = 0; j < x.Num_Tracebacks; ++j) EXPECT_FALSE(In_Raise_Code(x.Tracebacks[j]));
}

TEST(Raise_Traceback, Is_Kept_By_A_Reraise) {
  const Scoped_Setting tracebacks(Exception_Tracebacks, 1);
  Exception_Occurrence first;
  const Exception_Occurrence again = Raised_By([&] {
    try {
      Raise_Here();
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Constraint_Error})) throw;
      first = Current_Occurrence();
      Reraise();
    }
  });
  ASSERT_NE(first.Num_Tracebacks, 0);
  // A bare Reraise keeps the first raise's traceback; entries beyond Num_Tracebacks carry no
  // meaning and are not compared.
  ASSERT_EQ(again.Num_Tracebacks, first.Num_Tracebacks);
  // Positions beyond the count carry no meaning.
  EXPECT_TRUE(std::equal(first.Tracebacks.begin(), first.Tracebacks.begin() + first.Num_Tracebacks,
                         again.Tracebacks.begin()));

  Exception_Occurrence recorded;
  recorded.Id = Data_Error;
  recorded.Num_Tracebacks = 1;
  recorded.Tracebacks[0] = 255;
  // Reraising an occurrence built by hand keeps its single entry, even while tracebacks are
  // switched on.
  const Exception_Occurrence reraised = Raised_By([&] { Reraise_Occurrence_Always(recorded); });
  ASSERT_EQ(reraised.Num_Tracebacks, 1);
  EXPECT_EQ(reraised.Tracebacks[0], 255u);
}

}  // namespace
}  // namespace zorvel
