/*
 * Builds the benchmark data from a fixed-seed generator on first use and keeps it in
 * function-local statics, so every benchmark that asks gets the same literals, lines and files.
 * Make_Set runs a maker lambda Literal_Count times, and each maker appends its literal through
 * Add. Files are written through Write_File into one temporary folder that Folder makes, and
 * Made_Once caches the files that take a size argument. Heap calls are counted through the malloc
 * and realloc wrappers and the replaced operator new, and Report_Items turns the counts that
 * Take_Allocation_Count and Take_Page_Fault_Count read and reset into per-item and per-pass
 * counters.
 */
#include "bench/bench_data.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <string>

#include "zorvel/textio/named_files.h"

// The link wraps malloc and realloc (bench/CMakeLists.txt), so that the run-time's heap calls
// come through here and are counted; operator new is replaced for the same reason.
namespace {
// Raised by each wrapped malloc or realloc and each operator new; Take_Allocation_Count reads it
// and sets it back to zero.
int64_t Allocations = 0;
}  // namespace

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __real_realloc(void* block, std::size_t size);
extern "C" void* __wrap_malloc(std::size_t size) {
  ++Allocations;
  return __real_malloc(size);
}
extern "C" void* __wrap_realloc(void* block, std::size_t size) {
  ++Allocations;
  return __real_realloc(block, size);
}

void* operator new(std::size_t size) {
  ++Allocations;
  // A size of 0 is raised to 1 so the call still gets its own block; __real_malloc goes round the
  // wrapper, so one new counts once, not twice.
  if (void* block = __real_malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// Blocks from operator new come from malloc, so free releases them; free is not wrapped, so
// releases are not counted.
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace zorvel::bench {

namespace {

using Random = std::mt19937_64;
// Each generator made from this seed draws the same sequence, so the data sets come out the same
// on every run.
constexpr uint64_t Seed = 20240611;

int64_t Uniform(Random& random, int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, high)(random);
}

// A value of 1 to 10 decimal digits (each length equally likely) within Integer, negative
// about half the time.
int32_t Random_Decimal(Random& random) {
  constexpr std::array<int64_t, 11> Powers = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};
  const int digits = static_cast<int>(Uniform(random, 1, 10));
  // Example: 3 digits give the range 100 .. 999; 1 digit gives 0 .. 9, so zero can occur.
  const int64_t low = digits == 1 ? 0 : Powers[digits - 1];
  // For 10 digits the range is 1000000000 .. INT32_MAX, so the magnitude always fits and its
  // negation cannot overflow.
  const int64_t high = std::min<int64_t>(Powers[digits] - 1, INT32_MAX);
  const int64_t magnitude = Uniform(random, low, high);
  return static_cast<int32_t>(Uniform(random, 0, 1) == 1 ? -magnitude : magnitude);
}

// Appends Literal and a blank, recording where it stands.
void Add(Literal_Set& set, const std::string& literal, int32_t value) {
  const auto first = static_cast<int32_t>(set.text.size());
  set.text += literal;
  // Last is inclusive: "-42" added at offset 0 gets the span 0 .. 2, and the blank after it stands
  // at 3.
  set.spans.push_back({first, static_cast<int32_t>(set.text.size()) - 1});
  set.values.push_back(value);
  set.text += ' ';
}

template <class Make>
Literal_Set Make_Set(Make make) {
  Literal_Set set;
  Random random(Seed);
  for (int32_t k = 0; k < Literal_Count; ++k) make(set, random);
  return set;
}

std::string Based_Image(uint32_t value, uint32_t base) {
  std::string digits;
  do {
    // Digits are prepended from the lowest up: 13 in base 2 gives "1", "01", "101", "1101", and
    // the result is "2#1101#".
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value != 0);
  return std::to_string(base) + '#' + digits + '#';
}

std::string With_Underscores(int32_t value) {
  // Widened to 64 bits before negating, so the magnitude of any int32 value fits.
  const std::string digits = std::to_string(value < 0 ? -int64_t{value} : int64_t{value});
  std::string literal = value < 0 ? "-" : "";
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // An underscore goes before each digit that has a multiple of three digits left: 1234567 has 7
    // digits and gets underscores before positions 1 and 4, giving "1_234_567".
    if (k != 0 && (digits.size() - k) % 3 == 0) literal += '_';
    literal += digits[k];
  }
  return literal;
}

// Lines of 0 .. 40 characters drawn from 32 letters and signs, each ended by LF.
class Line_Maker {
 public:
  const std::string& Next() {
    constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz ,.;'-";
    line_.assign(static_cast<std::size_t>(Uniform(random_, 0, 40)), ' ');
    uint64_t bits = 0;
    // One 64-bit draw supplies 12 five-bit indices (60 bits); after every 12 characters a fresh
    // draw is taken.
    for (std::size_t k = 0; k < line_.size(); ++k, bits >>= 5) {
      if (k % 12 == 0) bits = random_();
      // Alphabet holds 32 characters, so bits & 31 always selects one of them and never the
      // terminating NUL.
      line_[k] = Alphabet[bits & 31];
    }
    line_ += '\n';
    return line_;
  }

 private:
  // Every Line_Maker starts from Seed, so Million_Lines and Short_Lines_File begin with the same
  // lines.
  Random random_{Seed};
  std::string line_;
};

const std::filesystem::path& Folder() {
  // Made once, on the first call; mkdtemp replaces the X's in place, and the run aborts if it
  // fails, since no file could then be written.
  static const std::filesystem::path folder = [] {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr ? temporary : "/tmp") + "/zorvel_bench_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Writes the file Name in the temporary folder through Fill, which hands each piece to its sink.
template <class Fill>
Data_File Write_File(const char* name, Fill fill) {
  Data_File data{(Folder() / name).string(), 0, 0, 0};
  std::FILE* out = std::fopen(data.path.c_str(), "w");
  if (out == nullptr) std::abort();
  fill([&](const std::string& piece) {
    std::fwrite(piece.data(), 1, piece.size(), out);
    for (char c : piece) data.lines += c == '\n' ? 1 : 0;
    data.bytes += static_cast<int64_t>(piece.size());
  });
  std::fclose(out);
  // Each LF is one byte, so the bytes that are not LF are the total bytes less the line count.
  data.data_characters = data.bytes - data.lines;
  return data;
}

// The file of Files for Key, written through Fill as PREFIX + Key + ".txt" on first use.
template <class Fill>
const Data_File& Made_Once(std::map<int64_t, Data_File>& files, int64_t key, const char* prefix,
                           Fill fill) {
  auto found = files.find(key);
  if (found == files.end()) {
    const std::string name = prefix + std::to_string(key) + ".txt";
    // Kept in the map, so a later call with the same key returns the same file without rewriting
    // it; references into a std::map stay valid when other keys are added.
    found = files.emplace(key, Write_File(name.c_str(), fill)).first;
  }
  return found->second;
}

}  // namespace

const Literal_Set& Mixed_Decimals() {
  static const Literal_Set set = Make_Set([](Literal_Set& s, Random& random) {
    const int32_t value = Random_Decimal(random);
    Add(s, std::to_string(value), value);
  });
  return set;
}

const Literal_Set& One_Digit_Decimals() {
  static const Literal_Set set = Make_Set([](Literal_Set& s, Random& random) {
    const auto value = static_cast<int32_t>(Uniform(random, 0, 9));
    Add(s, std::to_string(value), value);
  });
  return set;
}

const Literal_Set& Based_Literals() {
  static const Literal_Set set = Make_Set([](Literal_Set& s, Random& random) {
    const auto base = static_cast<uint32_t>(Uniform(random, 2, 16));
    const auto bits = static_cast<int>(Uniform(random, 1, 31));
    const auto value =
        static_cast<uint32_t>(Uniform(random, int64_t{1} << (bits - 1), (int64_t{1} << bits) - 1));
    Add(s, Based_Image(value, base), static_cast<int32_t>(value));
  });
  return set;
}

const Literal_Set& Underscored_Literals() {
  static const Literal_Set set = Make_Set([](Literal_Set& s, Random& random) {
    const int32_t value = Random_Decimal(random);
    Add(s, With_Underscores(value), value);
  });
  return set;
}

const Lines& Million_Lines() {
  static const Lines lines = [] {
    Lines made;
    Line_Maker maker;
    for (int32_t k = 0; k < 1'000'000; ++k) {
      const auto first = static_cast<int32_t>(made.text.size());
      made.text += maker.Next();
      // Size minus 2 excludes the LF; an empty line ("\n" alone) gets last = first - 1, a span of
      // length zero.
      made.spans.push_back({first, static_cast<int32_t>(made.text.size()) - 2});
    }
    return made;
  }();
  return lines;
}

const Data_File& Short_Lines_File() {
  static const Data_File data = Write_File("short_lines.txt", [](auto sink) {
    Line_Maker maker;
    std::string chunk;
    // Pieces are handed to the sink only once they reach 1 MB, and the loop stops after at least
    // 100 MB have gone out; a shorter remainder left in chunk at that point is not written.
    for (int64_t written = 0; written < (int64_t{100} << 20);) {
      chunk += maker.Next();
      if (chunk.size() >= (1U << 20)) {
        sink(chunk);
        written += static_cast<int64_t>(chunk.size());
        chunk.clear();
      }
    }
  });
  return data;
}

const Data_File& Integers_File(int64_t count) {
  static std::map<int64_t, Data_File> files;
  return Made_Once(files, count, "integers_", [count](auto sink) {
    const Literal_Set& set = Mixed_Decimals();
    std::string literal;
    for (int64_t k = 0; k < count; ++k) {
      // Cycles through the million literals; the tenth literal of each group ends its line, so a
      // count of 1000 gives 100 lines.
      literal = set.Literal(set.spans[static_cast<std::size_t>(k) % set.spans.size()]);
      literal += k % 10 == 9 ? '\n' : ' ';
      sink(literal);
    }
  });
}

int64_t Integers_Sum(int64_t count) {
  const std::vector<int32_t>& values = Mixed_Decimals().values;
  int64_t sum = 0;
  // Cycles through the values the same way Integers_File cycles through the literals, so this sum
  // matches what reading that file yields.
  for (int64_t k = 0; k < count; ++k) sum += values[static_cast<std::size_t>(k) % values.size()];
  return sum;
}

std::string Sized_Line(int64_t length) {
  std::string line(static_cast<std::size_t>(length), ' ');
  for (std::size_t k = 0; k < line.size(); ++k) line[k] = static_cast<char>('a' + k % 26);
  return line;
}

const Data_File& Sized_Lines_File(int64_t length) {
  static std::map<int64_t, Data_File> files;
  return Made_Once(files, length, "lines_", [length](auto sink) {
    const std::string line = Sized_Line(length) + '\n';
    // Example: a length of 1024 gives 16 MB / 1024 = 16384 lines; any length above 16 MB still
    // gives one line.
    const int64_t lines = std::max<int64_t>(1, (int64_t{16} << 20) / length);
    for (int64_t k = 0; k < lines; ++k) sink(line);
  });
}

const Data_File& Mixed_Lines_File() {
  static const Data_File data = Write_File("mixed_lines.txt", [](auto sink) {
    const std::string short_line = Sized_Line(1 << 10) + '\n';
    const std::string long_line = Sized_Line(Longest_Mixed_Line) + '\n';
    for (int64_t written = 0; written < (int64_t{16} << 20);) {
      for (int k = 0; k < 20; ++k) sink(short_line);
      sink(long_line);
      // Each round writes 20 * 1025 + 65537 = 86037 bytes, and rounds repeat until at least 16 MB
      // is out.
      written +=
          20 * static_cast<int64_t>(short_line.size()) + static_cast<int64_t>(long_line.size());
    }
  });
  return data;
}

std::string Output_Path(std::string_view name) {
  return (Folder() / name).string();
}

void Remove_Data_Files() {
  std::filesystem::remove_all(Folder());
}

Text_File Open_Text(const std::string& path, Text_Mode mode) {
  Text_File file = nullptr;
  // Only In_File opens an existing file; every other mode creates the file anew.
  if (mode == Text_Mode::In_File)
    Open(file, mode, Indexed(path));
  else
    Create(file, mode, Indexed(path));
  return file;
}

int64_t Take_Allocation_Count() {
  const int64_t count = Allocations;
  Allocations = 0;
  return count;
}

int64_t Take_Page_Fault_Count() {
  static int64_t last = 0;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Minor and major faults together, less everything already reported; last accumulates the total
  // so each call returns only the new faults.
  const int64_t count = usage.ru_minflt + usage.ru_majflt - last;
  last += count;
  return count;
}

void Report_Items(benchmark::State& state, int64_t items) {
  // Items are multiplied by the number of iterations, so the counters below are per item over the
  // whole run.
  const auto total = static_cast<double>(state.iterations()) * static_cast<double>(items);
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["allocs_per_item"] = static_cast<double>(Take_Allocation_Count()) / total;
  state.counters["faults_per_pass"] =
      static_cast<double>(Take_Page_Fault_Count()) / static_cast<double>(state.iterations());
}

}  // namespace zorvel::bench
