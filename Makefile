# The project's entry points. `make run` and `make test` install what they need first.
BUILD_DIR ?= build
JOBS ?= 2

.PHONY: all setup configure build run test test-asan test-tsan fuzz clean format

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	@scripts/run.sh $(BUILD_DIR)/qdaconfig $(ARGS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

# The same tests built with sanitizers, each in a build folder of its own. Leak reports from the system's
# graphics and windowing libraries are suppressed (tests/sanitizers); everything of ours is checked.
SANITIZER_FILES := $(CURDIR)/tests/sanitizers
ASAN_ENV := ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1 \
	LSAN_OPTIONS=suppressions=$(SANITIZER_FILES)/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
TSAN_ENV := TSAN_OPTIONS=suppressions=$(SANITIZER_FILES)/tsan.supp:halt_on_error=1:second_deadlock_stack=1

# -O1 with line tables only: the sanitizers' usual choice, with readable reports and a faster build. The
# benchmarks run no test, so these builds leave them out.
SANITIZER_CONFIG := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
	-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DVIVOZEZAZ_BENCH=OFF

test-asan: setup
	@cmake -S . -B build-asan $(SANITIZER_CONFIG) -DVIVOZEZAZ_SANITIZE=address,undefined >/dev/null
	@cmake --build build-asan --parallel $(JOBS)
	@cd build-asan && $(ASAN_ENV) ctest --output-on-failure --parallel $(JOBS)

test-tsan: setup
	@cmake -S . -B build-tsan $(SANITIZER_CONFIG) -DVIVOZEZAZ_SANITIZE=thread >/dev/null
	@cmake --build build-tsan --parallel $(JOBS)
	@cd build-tsan && $(TSAN_ENV) ctest --output-on-failure --parallel $(JOBS)

# libFuzzer targets, built with clang in build-fuzz and run FUZZ_SECONDS each on scratch copies of their
# seeds (fuzz/run.sh); clang is installed only when this target asks for it.
FUZZ_SECONDS ?= 60

fuzz: setup
	@scripts/setup.sh --fuzz
	@JOBS=$(JOBS) fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
