#include "zorvel/core/hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/raise_test.h"
#include "tests/support/scoped_setting.h"
#include "zorvel/core/heap.h"
#include "zorvel/exceptions/identities.h"
#include "zorvel/textio/named_files.h"

namespace zorvel {
namespace {

// Task-lock hooks that count: the depth must never fall below 0, and every operation ends
// unlocked. The heap releases the lock before it raises (the raise allocates, and would take the
// lock a second time); closing a file frees its record under the lock, one level deeper.
struct Lock_Record {
  int depth = 0;
  int deepest = 0;
  int taken = 0;
  bool unlocked_unheld = false;
};
Lock_Record Record;

void Counting_Lock() {
  ++Record.taken;
  Record.deepest = std::max(Record.deepest, ++Record.depth);
}
void Counting_Unlock() {
  if (--Record.depth < 0) Record.unlocked_unheld = true;
}

// The counting hooks in place of the task lock's, for the object's life, on a fresh record.
class Counted_Task_Lock {
 public:
  Counted_Task_Lock() { Record = {}; }

 private:
  testing::Scoped_Setting<void (*)()> lock_{Soft_Links.Lock_Task, Counting_Lock};
  testing::Scoped_Setting<void (*)()> unlock_{Soft_Links.Unlock_Task, Counting_Unlock};
};

struct Locking_Case {
  const char* name;
  std::function<void()> operation;
  std::string outcome;
  int deepest;
};

TEST(Task_Lock, Every_Caller_Unlocks_What_It_Locked_Before_Raising) {
  const std::string exceeded = "STORAGE_ERROR : heap memory limit exceeded";
  const Locking_Case cases[] = {
      {"budget checked, too large", [] { Check_Available_Memory(UINT32_MAX); }, exceeded, 1},
      {"budget checked, fits", [] { Check_Available_Memory(0); }, "nothing raised", 1},
      {"allocation over the budget", [] { Alloc(UINT32_MAX - 1); }, exceeded, 1},
      {"reallocation over the budget", [] { Realloc(nullptr, UINT32_MAX - 1); }, exceeded, 1},
      {"allocation and free", [] { Free(Alloc(16)); }, "nothing raised", 1},
      {"registry count", [] { Registered_Exceptions_Count(); }, "nothing raised", 1},
      {"temporary file created and closed",
       [] {
         Text_File file = nullptr;
         Create(file);
         Close(file);
       },
       "nothing raised", 2},
  };
  for (const Locking_Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string outcome;
    {
      const Counted_Task_Lock counting;
      outcome = testing::Outcome_Of(c.operation);
      EXPECT_GT(Record.taken, 0);
      EXPECT_EQ(Record.depth, 0);
      EXPECT_EQ(Record.deepest, c.deepest);
      EXPECT_FALSE(Record.unlocked_unheld);
    }
    EXPECT_EQ(outcome, c.outcome);
  }
}

TEST(Task_Lock, Unlock_Releases_Once) {
  const Counted_Task_Lock counting;
  {
    Task_Lock lock;
    EXPECT_EQ(Record.depth, 1);
    lock.Unlock();
    lock.Unlock();
    EXPECT_EQ(Record.depth, 0);
  }
  EXPECT_EQ(Record.depth, 0);
  EXPECT_FALSE(Record.unlocked_unheld);
}

}  // namespace
}  // namespace zorvel
