// docs/messages.md lists every message the run-time raises with a place tag. The table and the
// library must agree: every tag the library's code raises is in the table, and every tag in the
// table is raised. Most raises name their tag in the code ("a-textio:409", or a unit and a line
// for a check failure); the scanners build theirs from a unit and a line, so their messages are
// taken from a probe of each failure instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/raise_test.h"
#include "zorvel/intio/integer_scanners.h"

namespace zorvel::testing {
namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tag of a message: the unit, and its line unless the check has none.
std::string Tag_Of(const std::string& message) {
  static const std::regex tag(R"(^([as]-[a-z]+)(:[0-9]+)?)");
  std::smatch found;
  return std::regex_search(message, found, tag) ? found.str(0) : "";
}

// The message of each row of the tables of messages whose first cell is a tagged one, by tag.
std::map<std::string, std::string> Messages_Of_Table() {
  std::map<std::string, std::string> messages;
  std::istringstream lines(Read(ZORVEL_SOURCE_DIR "/docs/messages.md"));
  static const std::regex row(R"(^\| `([^`]+)` \|)");
  bool in_messages = false;  // in a table whose first column is "Message"
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("|")) in_messages = false;
    if (line.starts_with("| Message |")) in_messages = true;
    std::smatch found;
    if (!in_messages || !std::regex_search(line, found, row)) continue;
    const std::string tag = Tag_Of(found.str(1));
    if (tag.empty()) continue;
    EXPECT_TRUE(messages.emplace(tag, found.str(1)).second) << tag << " has two rows";
  }
  return messages;
}

// The code of a source without its comments.
std::string Code_Of(const std::string& source) {
  static const std::regex comment(R"(//[^\n]*)");
  return std::regex_replace(source, comment, "");
}

// Every tag the library's code names: "unit:line" at the start of a string, or a check failure's
// unit and line (line 0: none).
std::set<std::string> Tags_In_Code() {
  static const std::regex literal(R"re("([as]-[a-z]+:[0-9]+))re");
  static const std::regex unit_and_line(R"re("([as]-[a-z]+)",\s*([0-9]+)\))re");
  std::set<std::string> tags;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(ZORVEL_SOURCE_DIR "/zorvel")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    const std::string code = Code_Of(Read(entry.path()));
    for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it)
      tags.insert(it->str(1));
    for (std::sregex_iterator it(code.begin(), code.end(), unit_and_line), end; it != end; ++it)
      tags.insert(it->str(2) == "0" ? it->str(1) : it->str(1) + ":" + it->str(2));
  }
  return tags;
}

// One probe of each failure of the scanners, by the message it raises.
std::set<std::string> Scanner_Messages() {
  char blanks[] = "   ";
  const std::function<void()> probes[] = {
      [&] { Normalize_String(String_Buffer(blanks, 1, 3)); },
      [] {
        int64_t cursor = 2;
        Scan_Unsigned(Indexed("5"), cursor, 1);
      },
      [] { Value_Unsigned("   "); },
      [] { Value_Unsigned("+"); },
      [] { Value_Integer(""); },
      [] { Value_Integer("   "); },
      [] { Value_Integer("-"); },
      [] { Value_Integer("+"); },
      [] { Value_Integer("42x"); },
      [] { Value_Integer("1_"); },
      [] { Value_Integer("1__0"); },
      [] { Value_Integer("abc"); },
      [] { Value_Integer("2147483648"); },
      [] { Value_Long_Long_Integer("abc"); },
      [] { Value_Long_Long_Integer("9223372036854775808"); },
      [] { Value_Integer("16#FF"); },
      [] { Value_Integer("4294967296"); },
      [] { Value_Unsigned("-1"); },
      [] { Value_Long_Long_Integer("16#FF"); },
      [] { Value_Long_Long_Integer("18446744073709551616"); },
      [] { Value_Long_Long_Unsigned("-1"); },
  };
  std::set<std::string> messages;
  for (const std::function<void()>& probe : probes) {
    const Exception_Occurrence x = Raised_By(probe);
    EXPECT_EQ(x.Id, Constraint_Error) << x.Message();
    messages.insert(std::string(x.Message()));
  }
  EXPECT_EQ(messages.size(), std::size(probes)) << "each probe raises a message of its own";
  return messages;
}

TEST(Messages_Table, Lists_Every_Tag_The_Library_Raises_And_No_Other) {
  const std::map<std::string, std::string> table = Messages_Of_Table();
  std::set<std::string> raised = Tags_In_Code();
  for (const std::string& message : Scanner_Messages()) {
    const std::string tag = Tag_Of(message);
    raised.insert(tag);
    const auto row = table.find(tag);
    if (row != table.end()) {
      EXPECT_EQ(row->second, message) << "the row of " << tag;
    }
  }
  for (const std::string& tag : raised)
    EXPECT_TRUE(table.contains(tag)) << tag << " is raised but not in docs/messages.md";
  for (const auto& [tag, message] : table)
    EXPECT_TRUE(raised.contains(tag)) << tag << " is in docs/messages.md but never raised";
}

}  // namespace
}  // namespace zorvel::testing
