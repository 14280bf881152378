// The run-time shared by threads: text files written and read by many threads at once, raises
// and handlers in every thread, temporary files and the heap's budget under concurrent use.
// Each test is bounded in threads and rounds; run under ThreadSanitizer too (make test-thread).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/on_threads.h"
#include "tests/support/raise_test.h"
#include "tests/support/temporary_files.h"
#include "zorvel/core/heap.h"
#include "zorvel/exceptions/information.h"
#include "zorvel/textio/internal/file_control.h"
#include "zorvel/zorvel.h"

namespace zorvel::testing {
namespace {

constexpr int Threads = 8;
constexpr int Lines = 600;  // per thread

// Line number of thread: "T:N:" and a filler whose length follows from N, up to 700 characters,
// so that lines longer than a block write's copy go out in two pieces.
std::string Line_Text(int thread, int number) {
  std::string text = std::to_string(thread) + ":" + std::to_string(number) + ":";
  return text + std::string(static_cast<std::size_t>(number % 8 * 90),
                            static_cast<char>('a' + thread % 26));
}

// What a file's lines show of the writers: each line intact, every line of each thread once and
// in its order. Page terminators at a line's start are counted and passed over.
struct Written {
  int lines = 0;
  int pages = 0;
  std::map<int, int> next_of_thread;  // the number each thread's next line must carry
  bool intact = true;
};

Written Read_Back(const std::string& contents) {
  Written seen;
  std::istringstream in(contents);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.front() == '\f') {
      ++seen.pages;
      line.erase(0, 1);
    }
    if (line.empty() && in.eof()) break;
    ++seen.lines;
    int thread = -1;
    int number = -1;
    char colon = 0;
    std::istringstream fields(line);
    fields >> thread >> colon >> number;
    if (thread < 0 || line != Line_Text(thread, number) ||
        number != seen.next_of_thread[thread]++) {
      seen.intact = false;
      ADD_FAILURE() << "line " << seen.lines << ": " << line.substr(0, 80);
      break;
    }
  }
  return seen;
}

struct Layout {
  const char* name;
  Count line_length;
  Count page_length;
};

// With a line length, Put_Line writes character by character and then the terminator; with a
// page length, a terminator pair ends every page.
constexpr Layout Layouts[] = {
    {"free lines", 0, 0},
    {"line length", 800, 0},
    {"pages of 50 lines", 0, 50},
};

Text_File Created_File(const std::string& path, const Layout& layout) {
  Text_File file = nullptr;
  Create(file, Text_Mode::Out_File, path);
  Set_Line_Length(file, layout.line_length);
  Set_Page_Length(file, layout.page_length);
  return file;
}

TEST(Threads, Put_Line_On_One_File_Keeps_Every_Line_Whole_And_Every_Count_Exact) {
  for (const Layout& layout : Layouts) {
    SCOPED_TRACE(layout.name);
    const Temp_Folder folder;
    Text_File file = Created_File(folder.Path("shared"), layout);
    On_Threads(Threads, [file](int thread) {
      for (int number = 0; number < Lines; ++number) Put_Line(file, Line_Text(thread, number));
    });
    constexpr int total = Threads * Lines;
    const int pages = layout.page_length == 0 ? 0 : total / layout.page_length;
    EXPECT_EQ(Col(file), 1);
    EXPECT_EQ(Line(file), total - pages * layout.page_length + 1);
    EXPECT_EQ(Page(file), pages + 1);
    Close(file);
    Written seen = Read_Back(Lines_Of(Contents_Of(folder.Path("shared"))));
    EXPECT_TRUE(seen.intact);
    EXPECT_EQ(seen.lines, total);
    EXPECT_EQ(seen.pages, pages);
    for (int thread = 0; thread < Threads; ++thread)
      EXPECT_EQ(seen.next_of_thread[thread], Lines) << "thread " << thread;
  }
}

TEST(Threads, Put_Line_On_A_File_Each_Keeps_Every_File_Exact) {
  const Temp_Folder folder;
  std::vector<Text_File> files;
  for (int thread = 0; thread < Threads; ++thread)
    files.push_back(Created_File(folder.Path(std::to_string(thread)), Layouts[thread % 3]));
  On_Threads(Threads, [&files](int thread) {
    for (int number = 0; number < Lines; ++number)
      Put_Line(files[thread], Line_Text(thread, number));
  });
  for (int thread = 0; thread < Threads; ++thread) {
    SCOPED_TRACE(thread);
    EXPECT_EQ(Col(files[thread]), 1);
    Close(files[thread]);
    Written seen = Read_Back(Lines_Of(Contents_Of(folder.Path(std::to_string(thread)))));
    EXPECT_TRUE(seen.intact);
    EXPECT_EQ(seen.lines, Lines);
    EXPECT_EQ(seen.next_of_thread[thread], Lines);
  }
}

// Every literal of a shared input file is read whole by exactly one thread, in each of its
// forms, whether the stream's buffer holds all of it or the read crosses the buffer's end.
TEST(Threads, Integer_Get_On_One_File_Reads_Every_Literal_Once) {
  constexpr int Count_Of_Values = 20000;
  std::string text;
  for (int value = 0; value < Count_Of_Values; ++value) {
    std::ostringstream literal;
    switch (value % 3) {
      case 0:
        literal << value;
        break;
      case 1:
        literal << "16#" << std::hex << std::uppercase << value << '#';
        break;
      default:
        literal << value / 10 << "_" << value % 10 << "E0";  // 12_3E0 is 123
        break;
    }
    text += literal.str() + (value % 7 == 0 ? "\n" : "   ");
  }
  const Temp_File input(text);
  Text_File file = nullptr;
  Open(file, Text_Mode::In_File, input.Path());
  std::vector<std::vector<int32_t>> read(Threads);
  On_Threads(Threads, [&](int thread) {
    for (;;) {
      try {
        read[thread].push_back(Integer_Text_IO::Get(file));
      } catch (const Propagation& raised) {
        EXPECT_TRUE(Handles(raised, {End_Error})) << raised.what();
        return;
      }
    }
  });
  Close(file);
  std::multiset<int32_t> all;
  for (const auto& values : read) all.insert(values.begin(), values.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(Count_Of_Values));
  int32_t expected = 0;
  for (int32_t value : all) EXPECT_EQ(value, expected++);
}

// A raise, a nested raise inside its handler, a re-raise and the information text: each thread
// sees its own occurrence, never another's, and ends with none current.
TEST(Threads, Each_Thread_Sees_Only_Its_Own_Occurrences) {
  constexpr int Rounds = 400;
  On_Threads(Threads, [](int thread) {
    for (int round = 0; round < Rounds; ++round) {
      const std::string outer = "outer " + std::to_string(thread) + "." + std::to_string(round);
      const std::string inner = "inner " + std::to_string(thread) + "." + std::to_string(round);
      try {
        Raise_Exception_Always(Constraint_Error, outer);
      } catch (const Propagation& raised) {
        ASSERT_TRUE(Handles(raised, {Constraint_Error}));
        EXPECT_EQ(Outcome_Of([&] { Raise_Exception_Always(Program_Error, inner); }),
                  Raise_Of(Program_Error, inner));
        EXPECT_EQ(Exception_Message(Current_Occurrence()), outer);
        EXPECT_EQ(Outcome_Of([] { Reraise(); }), Raise_Of(Constraint_Error, outer));
        EXPECT_NE(Exception_Information(Current_Occurrence()).find("Message: " + outer + "\n"),
                  std::string::npos);
      }
      EXPECT_EQ(Current_Occurrence().Private_Data, nullptr);
    }
  });
}

std::multiset<std::string> Listed_Temporary_Files() {
  std::multiset<std::string> names;
  for (const Temp_File_Record* entry = Temp_Files; entry != nullptr; entry = entry->next)
    names.insert(entry->name);
  return names;
}

// Temporary files made, written, and closed or deleted by many threads at once: the list keeps
// exactly the closed ones, each once, and the deleted ones leave it.
TEST(Threads, Temporary_Files_Of_Many_Threads_Are_Listed_Exactly) {
  constexpr int Files = 60;  // per thread, every other one deleted
  const std::multiset<std::string> before = Listed_Temporary_Files();
  std::vector<std::vector<std::string>> closed(Threads);
  On_Threads(Threads, [&closed](int thread) {
    for (int k = 0; k < Files; ++k) {
      Text_File file = nullptr;
      Create(file);
      Put_Line(file, Line_Text(thread, k));
      if (k % 2 == 0) {
        Delete(file);
      } else {
        closed[thread].push_back(Name(file));
        Close(file);
      }
    }
  });
  std::multiset<std::string> expected = before;
  for (const auto& names : closed) expected.insert(names.begin(), names.end());
  EXPECT_EQ(Listed_Temporary_Files(), expected);
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), expected.size());
}

// Allocations, reallocations, frees and refusals from every thread at once: the budget comes
// back to where it started, to the byte.
TEST(Threads, The_Heap_Budget_Stays_Exact_Under_Concurrent_Use) {
  constexpr int Rounds = 3000;
  const uint32_t before = Available_Memory();
  On_Threads(Threads, [](int thread) {
    for (int round = 0; round < Rounds; ++round) {
      void* kept = Alloc(static_cast<uint32_t>(16 + round % 64));
      void* other = Alloc(100);
      kept = Realloc(kept, static_cast<uint32_t>(200 + thread));
      Free(other);
      Free(kept);
      if (round % 500 == 0) {
        EXPECT_EQ(Outcome_Of([] { Alloc(UINT32_MAX - 1); }),
                  Raise_Of(Storage_Error, "heap memory limit exceeded"));
      }
    }
  });
  EXPECT_EQ(Available_Memory(), before);
}

// An exception that escapes a worker ends the run as one that escapes the main procedure: the
// end of the run closes the files once (one line end for standard output's partial line), then
// one report, status 1. A second worker's exception escaping at the same time is not reported,
// also when it left a file operation, whose lock the end of the run then needs.
TEST(Threads, An_Exception_Escaping_A_Worker_Ends_The_Run_Once) {
  const std::string worker_0 = "\nraised PROGRAM_ERROR : worker 0\n";
  const std::string worker_1 = "\nraised PROGRAM_ERROR : worker 1\n";
  const std::string layout = "\nraised ADA.IO_EXCEPTIONS.LAYOUT_ERROR : a-tigeau:83\n";
  const struct {
    const char* scenario;
    std::set<std::string> reports;  // any one of them
  } cases[] = {
      {"escape", {worker_0}},
      {"escape_two", {worker_0, worker_1}},
      {"escape_in_file", {layout, worker_1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    Child_Options options;
    options.timeout_seconds = 20;
    const Child_Result result = Run_Program({Test_Program("threads"), c.scenario}, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(Lines_Of(result.out), "partial\n");
    EXPECT_TRUE(c.reports.contains(Lines_Of(result.err))) << result.err;
  }
}

// The budget of a memory limit refuses every thread once it is spent, and comes back to the
// byte when they have freed what they took.
TEST(Threads, A_Memory_Limit_Holds_For_Every_Thread) {
  Child_Options options;
  options.env = {"ZORVEL_MEMORY_LIMIT=2048"};
  const Child_Result result = Run_Program({Test_Program("threads"), "heap_limit"}, options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(Lines_Of(result.out), "refused 8\nbudget restored\n");
}

}  // namespace
}  // namespace zorvel::testing
