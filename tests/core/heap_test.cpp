#include "zorvel/core/heap.h"
#include "zorvel/runtime/internal/c_stdio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/raise_test.h"

namespace zorvel {
namespace {

// Runs the probe with the limit set (or absent) and returns its lines.
std::string Probe(const char* limit, std::vector<std::string> steps) {
  testing::Child_Options options;
  if (limit == nullptr)
    options.env_unset = {"ZORVEL_MEMORY_LIMIT"};
  else
    options.env = {std::string("ZORVEL_MEMORY_LIMIT=") + limit};
  steps.insert(steps.begin(), testing::Test_Program("heap_probe"));
  const testing::Child_Result result = testing::Run_Program(steps, options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  return testing::Lines_Of(result.out);
}

std::string Budget_After(uint32_t limit_bytes, std::size_t requested) {
  void* block = malloc(requested == 0 ? 1 : requested);
  const uint32_t usable = static_cast<uint32_t>(c_stdio::Usable_Size(block));
  free(block);
  return std::to_string(limit_bytes - usable) + "\n";
}

TEST(Heap, Budget_From_The_Environment) {
  const std::string exceeded = "STORAGE_ERROR : heap memory limit exceeded\n";
  // 100 kilobytes and the 4096-byte reserve: 106496 bytes.
  EXPECT_EQ(Probe("100", {"102400"}), exceeded);
  EXPECT_EQ(Probe("100", {"102399"}), Budget_After(106496, 102399));
  EXPECT_EQ(Probe("  +100xyz", {"102400"}), exceeded);
  // Not a number: 0 kilobytes, a budget of 4096 bytes that nothing fits.
  EXPECT_EQ(Probe("abc", {"0"}), exceeded);
  EXPECT_EQ(Probe("abc", {"1"}), exceeded);
  EXPECT_EQ(Probe("0", {"0"}), exceeded);
  // The limit in bytes is taken modulo 2**32: 4 GiB wraps to 0, leaving the reserve alone.
  EXPECT_EQ(Probe("4194304", {"0"}), exceeded);
  EXPECT_EQ(Probe("-1", {"16"}), exceeded);
  Probe("99999999999999999999999", {"16"});  // no overflow on the way
  // A request near 2**32 does not wrap round the budget.
  EXPECT_EQ(Probe("100", {"4294967000"}), exceeded);
}

TEST(Heap, Without_A_Limit) {
  EXPECT_EQ(Probe(nullptr, {"0"}), Budget_After(UINT32_MAX, 0));
  EXPECT_EQ(Probe(nullptr, {"4294967295"}), "STORAGE_ERROR : object too large\n");
  EXPECT_EQ(Probe(nullptr, {"4294963200"}), "STORAGE_ERROR : heap memory limit exceeded\n");
}

TEST(Heap, Alloc_And_Free_Give_Back_Exactly) {
  const std::string lines = Probe("100", {"1000", "free", "0", "free"});
  const std::string after_first_read = std::to_string(106496) + "\n";
  EXPECT_EQ(lines, Budget_After(106496, 1000) + after_first_read + Budget_After(106496, 0) +
                       after_first_read);
}

TEST(Heap, In_Process_Accounting) {
  const uint32_t budget = Available_Memory();
  void* block = Alloc(0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(budget - Available_Memory(), c_stdio::Usable_Size(block));
  block = Realloc(block, 5000);
  EXPECT_EQ(budget - Available_Memory(), c_stdio::Usable_Size(block));
  block = Realloc(block, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(budget - Available_Memory(), c_stdio::Usable_Size(block));
  Free(block);
  Free(nullptr);
  EXPECT_EQ(Available_Memory(), budget);

  EXPECT_EQ(testing::Outcome_Of([] { Realloc(nullptr, UINT32_MAX); }),
            "STORAGE_ERROR : object too large");
  // The platform's refusal, within the budget.
  EXPECT_EQ(testing::Outcome_Of([] { Alloc(UINT32_MAX - 8192); }).substr(0, 13), "STORAGE_ERROR");
  EXPECT_EQ(Available_Memory(), budget);
}

}  // namespace
}  // namespace zorvel
