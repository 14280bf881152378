/*
 * Checks the exception-identity registry: its start-up contents and walk order, the fields of
 * identity records, the Hash values, lookup and creation by exact name, the Equal comparison and
 * names of any length. The start-up check runs in a child process, because identities that other
 * tests create stay registered for the life of the process and would change the count.
 */
#include "zorvel/exceptions/identities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zorvel {
namespace {

// Get_Next takes no argument, so the walk's position lives in the registry between calls; the walk
// ends when Null_Id comes back.
std::vector<std::string> Registered_Names() {
  std::vector<std::string> names;
  for (Exception_Id id = Get_First(); id != Null_Id; id = Get_Next())
    names.emplace_back(Full_Name_Of(id));
  return names;
}

// Registrations made by other tests stay for the life of the process, so the start-up state is
// rebuilt in a child.
TEST(Registry, Start_Up_Order_And_Count) {
  // Each failing check ends the child with its own status, 2 to 5, so a nonzero status says which
  // check failed.
  const auto result = testing::Run_In_Child([] {
    Exception_Table_Init();
    IO_Exceptions_Init();
    Tags_Declarations_Init();
    // The walk order is not the order of the init calls: CONSTRAINT_ERROR and NUMERIC_ERROR, which
    // both hash to 3, sit side by side.
    const std::vector<std::string> expected = {
        "TASKING_ERROR",
        "CONSTRAINT_ERROR",
        "NUMERIC_ERROR",
        "ADA.IO_EXCEPTIONS.LAYOUT_ERROR",
        "ADA.IO_EXCEPTIONS.DEVICE_ERROR",
        "ADA.IO_EXCEPTIONS.END_ERROR",
        "PROGRAM_ERROR",
        "ADA.IO_EXCEPTIONS.STATUS_ERROR",
        "_ABORT_SIGNAL",
        "ADA.IO_EXCEPTIONS.DATA_ERROR",
        "ADA.TAGS.TAG_ERROR",
        "ADA.IO_EXCEPTIONS.USE_ERROR",
        "STORAGE_ERROR",
        "ADA.IO_EXCEPTIONS.NAME_ERROR",
        "ADA.IO_EXCEPTIONS.MODE_ERROR",
    };
    if (Registered_Names() != expected || Registered_Exceptions_Count() != 15) std::exit(2);

    Exception_Id first_five[5];
    // With a first index of 1 and five slots, 5 is both the count and the last index filled,
    // though 15 names are registered; an empty span gives 0.
    if (Get_Registered_Exceptions(first_five, 1) != 5) std::exit(3);
    for (int i = 0; i < 5; ++i)
      if (Full_Name_Of(first_five[i]) != expected[static_cast<std::size_t>(i)]) std::exit(4);
    if (Get_Registered_Exceptions({}, 1) != 0) std::exit(5);
  });
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

TEST(Registry, Identity_Records) {
  struct Row {
    Exception_Id id;
    int32_t name_length;
    bool not_handled_by_others;
  };
  for (const Row& row : std::vector<Row>{{Constraint_Error, 17, false},
                                         {Abort_Signal, 14, true},
                                         {Status_Error, 31, false},
                                         {Tag_Error, 19, false}}) {
    // Name_Length counts one past the visible name: CONSTRAINT_ERROR has 16 characters and 17
    // here, _ABORT_SIGNAL 13 and 14.
    EXPECT_EQ(row.id->Name_Length, row.name_length) << row.id->Full_Name;
    // Of these four, only the abort signal is kept from handlers for others.
    EXPECT_EQ(row.id->Not_Handled_By_Others, row.not_handled_by_others);
    EXPECT_EQ(row.id->Lang, 'A');
  }
  EXPECT_NE(Constraint_Error, Numeric_Error);
  // Both names land at 3, so telling them apart needs the name comparison, not the hash.
  EXPECT_EQ(Hash("CONSTRAINT_ERROR"), 3);
  EXPECT_EQ(Hash("NUMERIC_ERROR"), 3);
  EXPECT_EQ(Hash(""), 1);
}

TEST(Registry, Lookup_Is_By_Exact_Name) {
  EXPECT_EQ(Internal_Exception("ADA.IO_EXCEPTIONS.DATA_ERROR", false), Data_Error);
  EXPECT_EQ(Internal_Exception("CONSTRAINT_ERROR", false), Constraint_Error);
  EXPECT_EQ(Internal_Exception("NUMERIC_ERROR", false), Numeric_Error);
  // Case matters; with false an absent name gives Null_Id instead of a new identity.
  EXPECT_EQ(Internal_Exception("ada.io_exceptions.data_error", false), Null_Id);

  const int32_t before = Registered_Exceptions_Count();
  const Exception_Id created = Internal_Exception("ada.io_exceptions.data_error", true);
  ASSERT_NE(created, Null_Id);
  EXPECT_NE(created, Data_Error);
  EXPECT_EQ(Full_Name_Of(created), "ada.io_exceptions.data_error");
  // The name's 28 characters plus one, as for the built-in identities.
  EXPECT_EQ(created->Name_Length, 29);
  EXPECT_EQ(created->Lang, 'A');
  EXPECT_FALSE(created->Not_Handled_By_Others);
  // A second creating call returns the first identity, so the count grows by exactly one.
  EXPECT_EQ(Internal_Exception("ada.io_exceptions.data_error", true), created);
  EXPECT_EQ(Registered_Exceptions_Count(), before + 1);
}

// A prefix is unequal in either order, and the empty text equals only itself.
TEST(Registry, Equal_Compares_Whole_Texts) {
  struct Row {
    const char* left;
    const char* right;
    bool equal;
  };
  const Row rows[] = {
      {"", "", true},
      {"DATA_ERROR", "DATA_ERROR", true},
      {"DATA_ERROR", "data_error", false},
      {"DATA", "DATA_ERROR", false},
      {"DATA_ERROR", "DATA", false},
      {"", "A", false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Equal(row.left, row.right), row.equal) << row.left << "|" << row.right;
}

TEST(Registry, Names_Of_Any_Length) {
  const std::string long_name(100000, 'Q');
  const Exception_Id id = Internal_Exception(long_name, true);
  EXPECT_EQ(Full_Name_Of(id), long_name);
  EXPECT_EQ(Internal_Exception(long_name, false), id);
  // A NUL ends the name, as it would in the NUL-terminated key.
  EXPECT_EQ(Internal_Exception(std::string("PROGRAM_ERROR\0TAIL", 18), false), Program_Error);
}

}  // namespace
}  // namespace zorvel
