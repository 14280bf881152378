# Front door: configure, build and run with one command each.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
THREAD_BUILD ?= build-thread
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
WINDOWS_BUILD ?= build-windows
WINDOWS_TOOLCHAIN ?= cmake/mingw-w64-x86_64.cmake
DOCS_BUILD ?= build-docs
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 10000000
FUZZ_LONG_SECONDS ?= 0
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build run test test-sanitize test-thread windows test-windows bench fuzz fuzz-long \
  fuzz-build docs format check-format clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target quandrel
	$(BUILD)/quandrel

test: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DZORVEL_SANITIZE=ON -DZORVEL_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The suite, the thread tests among it, under ThreadSanitizer; a report fails the test that
# made it (halt_on_error), and no report is suppressed.
test-thread:
	cmake -S . -B $(THREAD_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZORVEL_THREAD_SANITIZE=ON -DZORVEL_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(THREAD_BUILD) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)" \
	  ctest --test-dir $(THREAD_BUILD) --output-on-failure -j $(JOBS)

# Windows x86-64 with mingw-w64 (Debian packages g++-mingw-w64-x86-64, and wine64 for the tests):
# quandrel.exe, libzorvel.a and the examples in $(WINDOWS_BUILD), statically linked. test-windows
# builds the tests too and runs them under Wine, in a Wine prefix made in $(WINDOWS_BUILD)/wine
# at the first run (about 20 seconds); the GoogleTest it needs is built from the sources that
# Debian's libgtest-dev installs. WINDOWS_TOOLCHAIN=cmake/mingw-w64-i686.cmake compiles for 32-bit
# Windows instead (nothing runs it here). Under Wine a test's own start of a child program has
# failed once in some ten full runs (CreateProcess, cause not yet known; the test prints the
# error code), so a failed test is run a second time and passes only if the rerun does: the
# first failure stays in the log. WINDOWS_CTEST_FLAGS= turns the rerun off.
WINDOWS_CTEST_FLAGS ?= --repeat until-pass:2
$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) -DZORVEL_TESTS=OFF $(CMAKE_FLAGS)

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) -DZORVEL_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) $(WINDOWS_CTEST_FLAGS)

# A Release build with the benchmarks in $(BENCH_BUILD): every benchmark five times, group by
# group with a progress line each (Google Benchmark's own report goes to $(BENCH_BUILD)/bench.txt
# and .json), then the tables from that run, the chart $(BENCH_BUILD)/ratios.svg and the
# whole-program comparison. BENCH_FLAGS passes more options to Google Benchmark (e.g.
# --benchmark_filter=Scan). bench/setup.sh first installs what the bench alone uses (gnuplot
# for the chart, valgrind, Google Benchmark) where it is missing.
bench:
	bash bench/setup.sh
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_BENCH=ON \
	  -DZORVEL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run_bench.py $(BENCH_BUILD) $(BENCH_FLAGS)
	python3 bench/program_bench.py $(BENCH_BUILD) 300

# Builds the libFuzzer targets with clang under ASan and UBSan and runs each one for
# FUZZ_SECONDS, growing a corpus in $(FUZZ_BUILD)/corpus from the seeds in fuzz/corpus (and
# with the dictionary fuzz/NAME.dict where there is one).
fuzz: fuzz-build
	$(call run_fuzz_targets,-max_total_time=$(FUZZ_SECONDS))

# The same, each target run to FUZZ_RUNS inputs (ten million) or, when FUZZ_LONG_SECONDS is
# set, for that many seconds at most.
fuzz-long: fuzz-build
	$(call run_fuzz_targets,-runs=$(FUZZ_RUNS) -max_total_time=$(FUZZ_LONG_SECONDS) -print_final_stats=1)

fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DZORVEL_FUZZ=ON -DZORVEL_SANITIZE=ON -DZORVEL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# $(1): the options of every run.
define run_fuzz_targets
	for source in fuzz/*_fuzz.cpp; do \
	  name=$$(basename $$source .cpp); \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  $(FUZZ_BUILD)/fuzz/$$name $(1) \
	    -artifact_prefix=$(FUZZ_BUILD)/$$name- \
	    $$(ls fuzz/$$name.dict 2>/dev/null | sed 's/^/-dict=/') \
	    $(FUZZ_BUILD)/corpus/$$name $$(ls -d fuzz/corpus/$$name 2>/dev/null) || exit 1; \
	done
endef

# The API reference from the installed headers, with Doxygen, into $(DOCS_BUILD)/html; a warning
# fails it.
docs:
	cmake -S . -B $(DOCS_BUILD) -G Ninja -DZORVEL_DOCS=ON -DZORVEL_TESTS=OFF -DZORVEL_EXAMPLES=OFF \
	  -DZORVEL_PROGRAM=OFF -DZORVEL_INSTALL=OFF $(CMAKE_FLAGS)
	cmake --build $(DOCS_BUILD) --target docs

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails, naming the places, when clang-format would change a tracked source.
check-format:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(THREAD_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(DOCS_BUILD) \
	  $(WINDOWS_BUILD)
