// docs/using.md shows code from examples/ and what those programs write. Each C++ block of the
// guide must be a whole source file or a marked region of one, and each output block exactly
// what its program writes on standard output, so that the guide cannot drift from code that
// compiles and runs. In the guide, a block follows its marker:
//
//   <!-- code: examples/using/NAME.cpp -->         the whole file
//   <!-- code: examples/using/NAME.cpp REGION -->  the lines between "// doc: REGION" and
//                                                  "// doc: end", without the marker's indent
//   <!-- output: examples/using/NAME -->           what the built program writes
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zorvel::testing {
namespace {

struct Block {
  std::string kind;    // "code" or "output", or "" for a block without a marker
  std::string source;  // the file or program, from the repository root
  std::string region;  // empty for the whole file
  std::string language;
  std::string text;
  int line;  // of the guide, where the block starts
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Block> Blocks_Of_Guide() {
  const std::vector<std::string> lines = Lines_Of(Read(ZORVEL_SOURCE_DIR "/docs/using.md"));
  std::vector<Block> blocks;
  Block marked;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if ((line.starts_with("<!-- code: ") || line.starts_with("<!-- output: ")) &&
        line.ends_with(" -->")) {
      std::istringstream words(line.substr(5, line.size() - 9));
      marked = {};
      words >> marked.kind >> marked.source >> marked.region;
      marked.kind.pop_back();  // the colon
    } else if (line.starts_with("```")) {
      Block block = marked;
      marked = {};
      block.language = line.substr(3);
      block.line = static_cast<int>(k + 1);
      for (++k; k < lines.size() && lines[k] != "```"; ++k) block.text += lines[k] + "\n";
      blocks.push_back(block);
    } else if (!line.empty()) {
      marked = {};
    }
  }
  return blocks;
}

// The lines between "// doc: Region" and "// doc: end", less the indent of the first marker.
std::string Region_Of(const std::string& text, const std::string& region) {
  std::string found;
  std::size_t indent = std::string::npos;
  for (const std::string& line : Lines_Of(text)) {
    const std::size_t start = line.find_first_not_of(' ');
    const std::string content = start == std::string::npos ? "" : line.substr(start);
    if (indent == std::string::npos) {
      if (content == "// doc: " + region) indent = start;
    } else if (content == "// doc: end") {
      return found;
    } else {
      found += (line.size() > indent ? line.substr(indent) : "") + "\n";
    }
  }
  return "region " + region + " not found";
}

TEST(Using_Guide, Every_Cpp_Block_Is_Code_That_The_Build_Compiles) {
  int checked = 0;
  for (const Block& block : Blocks_Of_Guide()) {
    if (block.kind != "code") {
      EXPECT_NE(block.language, "cpp") << "docs/using.md:" << block.line << " has no code marker";
      continue;
    }
    EXPECT_TRUE(block.source.starts_with("examples/")) << "docs/using.md:" << block.line;
    const std::string text = Read(ZORVEL_SOURCE_DIR "/" + block.source);
    EXPECT_EQ(block.text, block.region.empty() ? text : Region_Of(text, block.region))
        << "docs/using.md:" << block.line << " and " << block.source << " " << block.region;
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

#ifdef EXAMPLES_DIR
TEST(Using_Guide, Every_Output_Block_Is_What_Its_Program_Writes) {
  int checked = 0;
  for (const Block& block : Blocks_Of_Guide()) {
    if (block.kind != "output") continue;
    const std::string program = block.source.substr(std::string("examples").size());
    const Child_Result result = Run_Program({EXAMPLES_DIR + program});
    EXPECT_EQ(block.text, testing::Lines_Of(result.out))
        << "docs/using.md:" << block.line << " " << block.source;
    EXPECT_EQ(result.exit_status, 0) << block.source << ": " << result.err;
    ++checked;
  }
  EXPECT_GE(checked, 3);
}
#endif

}  // namespace
}  // namespace zorvel::testing
