// Every allocation point failed in turn: the heap's seam lets N allocations of an operation
// succeed and refuses the next one (or every one after), for N = 0, 1, 2, ... until the
// operation completes without a refusal. Each time the operation completes or raises
// Storage_Error "heap exhausted", and leaves the heap's budget (but for what the run-time keeps
// on purpose: new identities and temporary-file entries), the chain of open files, the open
// descriptors and the propagations in progress as they were. The sanitizer build adds
// LeakSanitizer.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temporary_files.h"
#include "tests/support/test_programs.h"
#include "zorvel/core/heap.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/textio/internal/text_output.h"
#include "zorvel/textio/named_files.h"

namespace zorvel::testing {
namespace {

constexpr uint32_t Walk_Limit = 200;  // far more allocation points than any operation has

// What an operation may keep on the heap when it is refused part-way or completes: the
// identities it registered and the temporary-file entries it listed.
class Kept_On_Purpose {
 public:
  Kept_On_Purpose() : newest_temporary_(Temp_Files) {
    for (Exception_Id id = Get_First(); id != Null_Id; id = Get_Next()) identities_.insert(id);
  }

  // The bytes that the identities and entries made since cost the budget. The files of the
  // entries, and the descriptors that the entries hold, go at once: the tests' run never
  // reaches its end-of-run clean-up.
  uint32_t Bytes_Since() const {
    uint32_t bytes = 0;
    for (Exception_Id id = Get_First(); id != Null_Id; id = Get_Next()) {
      if (identities_.contains(id)) continue;
      bytes += static_cast<uint32_t>(malloc_usable_size(id) +
                                     malloc_usable_size(const_cast<char*>(id->Full_Name)));
    }
    for (Temp_File_Record* entry = Temp_Files; entry != newest_temporary_; entry = entry->next) {
      bytes += static_cast<uint32_t>(malloc_usable_size(entry));
      unlink(entry->name);
      close(entry->descriptor);
      entry->descriptor = -1;
    }
    return bytes;
  }

 private:
  std::set<Exception_Id> identities_;
  const Temp_File_Record* newest_temporary_;
};

// What an operation holds when it completes, given back after the seam is disarmed.
struct Held {
  Text_File file = nullptr;
  Exception_Occurrence* saved = nullptr;

  void Release() {
    if (file != nullptr) Close(file);
    if (saved != nullptr) Free(saved);
    saved = nullptr;
  }
};

struct Walk_Case {
  const char* name;
  std::function<void(Held&)> set_up;  // before the seam is armed
  std::function<void(Held&)> operation;
};

class Allocation_Walk : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(Path("existing.txt")) << "line\n"; }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // One step of the walk: the row's operation with the seam armed after successes allocations,
  // and what its set-up made given back after it. Returns whether the seam refused an allocation.
  bool Step(const Walk_Case& row, uint32_t successes, bool once) {
    const std::string what = std::string(row.name) + (once ? ", once" : ", always") + ", after " +
                             std::to_string(successes);
    const Kept_On_Purpose kept;
    const uint32_t budget = Available_Memory();
    const AFCB* const newest = Open_Files;
    const int descriptors = Open_Descriptors();
    const Propagation_State* const in_progress = Current_Occurrence().Private_Data;
    Held held;
    if (row.set_up) row.set_up(held);

    test_seam::Fail_After(successes, once);
    try {
      row.operation(held);
    } catch (const Propagation& raised) {
      test_seam::Disarm();
      EXPECT_TRUE(Handles(raised, {Storage_Error})) << what << ": " << Full_Name_Of(raised.Id());
      EXPECT_EQ(Current_Occurrence().Message(), "heap exhausted") << what;
    }
    test_seam::Disarm();
    const bool refused = test_seam::Seam_Refused();
    held.Release();

    EXPECT_EQ(Available_Memory(), budget - kept.Bytes_Since()) << what;
    EXPECT_EQ(Open_Files, newest) << what;
    EXPECT_EQ(Open_Descriptors(), descriptors) << what;
    EXPECT_EQ(Current_Occurrence().Private_Data, in_progress) << what;
    return refused;
  }

  // Walks N = 0, 1, 2, ... for each kind of refusal until the operation meets none.
  void Walk(const Walk_Case& row) {
    for (const bool once : {true, false}) {
      uint32_t successes = 0;
      while (successes < Walk_Limit && Step(row, successes, once)) ++successes;
      EXPECT_LT(successes, Walk_Limit) << row.name;
    }
  }

  const Temp_Folder folder_;
};

// An exception raised and handled inside the handler of another leaves the outer one current,
// and the outer handler's re-raise propagates it; a refused raise becomes Storage_Error.
void Nested_Raise() {
  Exception_Occurrence outer;
  Exception_Occurrence reraised;
  try {
    try {
      Raise_Exception_Always(Data_Error, "outer");
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Data_Error, Storage_Error})) throw;
      Save_Occurrence(outer, Current_Occurrence());
      try {
        Raise_Exception_Always(End_Error, "inner");
      } catch (const Propagation& inner) {
        if (!Handles(inner, {End_Error, Storage_Error})) throw;
      }
      EXPECT_EQ(Current_Occurrence().Id, outer.Id);
      EXPECT_EQ(Current_Occurrence().Message(), outer.Message());
      Reraise();
    }
  } catch (const Propagation& raised) {
    if (!Handles(raised, {All_Others})) throw;
    Save_Occurrence(reraised, Current_Occurrence());
  }
  const bool same = reraised.Id == outer.Id && reraised.Message() == outer.Message();
  EXPECT_TRUE(same || (reraised.Id == Storage_Error && reraised.Message() == "heap exhausted"))
      << Full_Name_Of(reraised.Id) << " : " << reraised.Message();
}

TEST_F(Allocation_Walk, Operations_That_Allocate) {
  int identities = 0;
  const Walk_Case rows[] = {
      {"named Open", nullptr,
       [&](Held& held) { Open(held.file, Text_Mode::In_File, Indexed(Path("existing.txt"))); }},
      {"named Create", nullptr,
       [&](Held& held) {
         Create(held.file, Text_Mode::Out_File, Indexed(Path("created.txt")), Indexed("shared=no"));
       }},
      {"Reset to another mode",
       [&](Held& held) {
         Create(held.file, Text_Mode::Out_File, Indexed(Path("reset.txt")));
         Put(held.file, Indexed("partly written"));
       },
       [&](Held& held) { Reset(held.file, Text_Mode::In_File); }},
      {"temporary file", nullptr, [&](Held& held) { Create(held.file); }},
      {"new identity", nullptr,
       [&](Held&) {
         const std::string name = "WALK.IDENTITY_" + std::to_string(++identities);
         EXPECT_EQ(Full_Name_Of(String_To_EId(name)), name);
       }},
      {"saved occurrence", nullptr,
       [&](Held& held) {
         Exception_Occurrence x;
         x.Id = Data_Error;
         held.saved = Save_Occurrence(x);
         EXPECT_EQ(held.saved->Id, Data_Error);
       }},
      {"nested raise", nullptr, [&](Held&) { Nested_Raise(); }},
  };
  for (const Walk_Case& row : rows) Walk(row);
}

// The end of a run, with the report of an unhandled exception or without, in a child process.
TEST_F(Allocation_Walk, End_Of_The_Run) {
  struct Ending {
    const char* what;
    int status;
    std::vector<std::string> reports;  // what standard error may hold
  };
  const std::string heap_exhausted = "\nraised STORAGE_ERROR : heap exhausted\n";
  const Ending endings[] = {
      {"unhandled", 1, {"\nraised ADA.IO_EXCEPTIONS.DATA_ERROR : walk\n", heap_exhausted}},
      {"end of run", 0, {""}},
      // A refusal inside the clean-up is a failed finalisation: Program_Error with its message.
      {"failing close",
       1,
       {"\nraised PROGRAM_ERROR : s-fileio:272\n", "\nraised PROGRAM_ERROR : heap exhausted\n",
        heap_exhausted}},
  };
  std::filesystem::create_directory(Path("tmp"));
  Child_Options options;
  options.env = {"TMPDIR=" + Path("tmp")};
  for (const Ending& ending : endings) {
    for (const char* mode : {"once", "always"}) {
      bool refused = true;
      for (uint32_t successes = 0; refused && successes < Walk_Limit; ++successes) {
        const std::string what =
            std::string(ending.what) + ", " + mode + ", after " + std::to_string(successes);
        const Child_Result result = Run_Program({Test_Program("allocation_walk"), folder_.Path(),
                                                 ending.what, std::to_string(successes), mode},
                                                options);
        EXPECT_EQ(result.exit_status, ending.status) << what << result.err;
        EXPECT_NE(std::find(ending.reports.begin(), ending.reports.end(), result.err),
                  ending.reports.end())
            << what << ": " << result.err;
        std::ifstream in(Path("out.txt"));
        std::stringstream out;
        out << in.rdbuf();
        EXPECT_EQ(out.str(), "tail\n") << what;
        EXPECT_TRUE(std::filesystem::is_empty(Path("tmp"))) << what;
        refused = result.out == "refused\n";
        EXPECT_TRUE(refused || result.out == "not refused\n") << what << ": " << result.out;
      }
      EXPECT_FALSE(refused) << ending.what;
    }
  }
}

}  // namespace
}  // namespace zorvel::testing
