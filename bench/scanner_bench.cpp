// Literal scanning: Scan_Integer and Value_Integer beside std::from_chars and strtol, on mixed
// decimals and on one-digit literals; Try_Value_Integer beside Value_Integer; based and
// underscored literals beside a plain loop, as a user without a scanner would write it; and the
// cost of a malformed literal, raised by Value_Integer, thrown by std::stoi and returned by
// Try_Value_Integer and std::from_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/bench_data.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/integer_scanners.h"

namespace zorvel::bench {
namespace {

using Set_Source = const Literal_Set& (*)();

// Runs Convert (the set's text, a literal's span) over every literal of the set in each pass,
// and checks that the values come out right.
template <class Convert>
void Convert_All(benchmark::State& state, Set_Source source, Convert convert) {
  const Literal_Set& set = source();
  int64_t expected = 0;
  for (int32_t value : set.values) expected += value;
  int64_t sum = 0;
  Run_Passes(state, static_cast<int64_t>(set.spans.size()), [&] {
    sum = 0;
    for (const Literal_Set::Span& span : set.spans) sum += convert(set, span);
    benchmark::DoNotOptimize(sum);
  });
  if (sum != expected) state.SkipWithError("wrong values");
}

void BM_Scan_Integer(benchmark::State& state, Set_Source source) {
  Convert_All(state, source, [](const Literal_Set& set, const Literal_Set::Span& span) {
    int64_t cursor = span.first;
    return Scan_Integer(Indexed(set.text, 0), cursor, span.last);
  });
}

void BM_Value_Integer(benchmark::State& state, Set_Source source) {
  Convert_All(state, source, [](const Literal_Set& set, const Literal_Set::Span& span) {
    return Value_Integer(Indexed(set.Literal(span)));
  });
}

void BM_Try_Value_Integer(benchmark::State& state, Set_Source source) {
  Convert_All(state, source, [](const Literal_Set& set, const Literal_Set::Span& span) {
    return Try_Value_Integer(Indexed(set.Literal(span))).value;
  });
}

void BM_from_chars(benchmark::State& state, Set_Source source) {
  Convert_All(state, source, [](const Literal_Set& set, const Literal_Set::Span& span) {
    const std::string_view literal = set.Literal(span);
    int32_t value = 0;
    std::from_chars(literal.data(), literal.data() + literal.size(), value);
    return value;
  });
}

// Each literal is followed by a blank, which ends strtol's scan.
void BM_strtol(benchmark::State& state, Set_Source source) {
  Convert_All(state, source, [](const Literal_Set& set, const Literal_Set::Span& span) {
    return static_cast<int32_t>(std::strtol(set.text.data() + span.first, nullptr, 10));
  });
}

// "13#3A5#": the base, "#", digits of either case, "#"; no checks.
int32_t Plain_Based(const char* p) {
  uint32_t base = 0;
  for (; *p != '#'; ++p) base = base * 10 + static_cast<uint32_t>(*p - '0');
  uint32_t value = 0;
  for (++p; *p != '#'; ++p) {
    const char c = *p;
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * base + static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

void BM_Plain_Based(benchmark::State& state, Set_Source source) {
  Convert_All(state, source, [](const Literal_Set& set, const Literal_Set::Span& span) {
    return Plain_Based(set.text.data() + span.first);
  });
}

// An optional "-", then digits with underscores between them; no checks.
int32_t Plain_Underscored(std::string_view literal) {
  const bool minus = literal.front() == '-';
  uint32_t value = 0;
  for (char c : literal.substr(minus ? 1 : 0))
    if (c != '_') value = value * 10 + static_cast<uint32_t>(c - '0');
  return static_cast<int32_t>(minus ? 0U - value : value);
}

void BM_Plain_Underscored(benchmark::State& state, Set_Source source) {
  Convert_All(state, source, [](const Literal_Set& set, const Literal_Set::Span& span) {
    return Plain_Underscored(set.Literal(span));
  });
}

// Literals that are not integer literals (the run-time's syntax and C++'s alike: something
// follows the digits, or none come, or the value is too large), each once in turn.
constexpr std::string_view Malformed[] = {"12x", "1__0", "16#FF", "99999999999",
                                          "abc", "--1",  "1_",    "17#1#"};
constexpr int64_t Malformed_Literals = 10'000;

// Runs Fail (a malformed literal) on each literal of a pass: it returns whether its failure
// was raised and handled.
template <class Fail>
void Fail_On_Malformed(benchmark::State& state, Fail fail) {
  int64_t raised = 0;
  Run_Passes(state, Malformed_Literals, [&] {
    raised = 0;
    for (int64_t k = 0; k < Malformed_Literals; ++k)
      raised += fail(Malformed[k % std::size(Malformed)]) ? 1 : 0;
  });
  if (raised != Malformed_Literals) state.SkipWithError("a literal did not raise");
}

// Value_Integer of malformed literals, each raising Constraint_Error and handled: the cost of a
// raise and its handling.
void BM_Value_Integer_Malformed(benchmark::State& state) {
  Fail_On_Malformed(state, [](std::string_view literal) {
    try {
      benchmark::DoNotOptimize(Value_Integer(Indexed(literal)));
    } catch (const Propagation& failure) {
      if (!Handles(failure, {Constraint_Error})) throw;
      return true;
    }
    return false;
  });
}

// The same literals through std::stoi as a C++ user checks a whole literal with it: stoi throws
// std::invalid_argument or std::out_of_range, and a literal that it reads only in part is
// refused with std::invalid_argument too; the throw is caught.
void BM_stoi_Malformed(benchmark::State& state) {
  Fail_On_Malformed(state, [](std::string_view literal) {
    try {
      const std::string text(literal);
      std::size_t used = 0;
      benchmark::DoNotOptimize(std::stoi(text, &used));
      if (used != text.size()) throw std::invalid_argument("stoi: not a whole literal");
    } catch (const std::logic_error&) {
      return true;
    }
    return false;
  });
}

// The same literals through Try_Value_Integer: the failure as a value, no raise.
void BM_Try_Value_Integer_Malformed(benchmark::State& state) {
  Fail_On_Malformed(state,
                    [](std::string_view literal) { return !Try_Value_Integer(Indexed(literal)); });
}

// The same literals through std::from_chars, as a C++ user checks a whole literal with it: a
// failure, or digits that stop before the literal's end.
void BM_from_chars_Malformed(benchmark::State& state) {
  Fail_On_Malformed(state, [](std::string_view literal) {
    int32_t value = 0;
    const char* const end = literal.data() + literal.size();
    const std::from_chars_result result = std::from_chars(literal.data(), end, value);
    benchmark::DoNotOptimize(value);
    return result.ec != std::errc() || result.ptr != end;
  });
}

BENCHMARK_CAPTURE(BM_Scan_Integer, mixed, Mixed_Decimals);
BENCHMARK_CAPTURE(BM_Value_Integer, mixed, Mixed_Decimals);
BENCHMARK_CAPTURE(BM_Try_Value_Integer, mixed, Mixed_Decimals);
BENCHMARK_CAPTURE(BM_from_chars, mixed, Mixed_Decimals);
BENCHMARK_CAPTURE(BM_strtol, mixed, Mixed_Decimals);
BENCHMARK_CAPTURE(BM_Scan_Integer, one_digit, One_Digit_Decimals);
BENCHMARK_CAPTURE(BM_from_chars, one_digit, One_Digit_Decimals);
BENCHMARK_CAPTURE(BM_strtol, one_digit, One_Digit_Decimals);
BENCHMARK_CAPTURE(BM_Scan_Integer, based, Based_Literals);
BENCHMARK_CAPTURE(BM_Plain_Based, based, Based_Literals);
BENCHMARK_CAPTURE(BM_Scan_Integer, underscored, Underscored_Literals);
BENCHMARK_CAPTURE(BM_Plain_Underscored, underscored, Underscored_Literals);
BENCHMARK(BM_Value_Integer_Malformed);
BENCHMARK(BM_Try_Value_Integer_Malformed);
BENCHMARK(BM_from_chars_Malformed);
BENCHMARK(BM_stoi_Malformed);

}  // namespace
}  // namespace zorvel::bench
