# Full Pull: one Makefile around the set-up script, CMake and CTest.
#   make play      install what is missing, build, start the game
#   make test      install what is missing, build, run every test
#   make bench     build and run the benchmarks
#   make sanitize  build with AddressSanitizer + UBSan in build-asan, run the unit,
#                  server and e2e tests there
#   make headless  run 300 frames of the game with no window and exit
#   make format    lay out every C++ file as .clang-format says (CI checks it)
#   make screenshots  draw the README's pictures into docs/images (needs Xvfb and pngquant)
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
SANITIZE ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
ARGS ?=
ASAN_BUILD_DIR ?= build-asan

.PHONY: all setup configure build play test bench headless screenshots sanitize format clean

all: build

setup:
	@scripts/setup-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DFULLPULL_WERROR=$(WERROR) -DFULLPULL_SANITIZE=$(SANITIZE)

configure: setup $(BUILD_DIR)/CMakeCache.txt
	@cmake -S . -B $(BUILD_DIR) -DFULLPULL_WERROR=$(WERROR) -DFULLPULL_SANITIZE=$(SANITIZE) > /dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The game alone: no tests, benchmarks or tools are built before it starts.
play: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target fullpull
	$(BUILD_DIR)/fullpull $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target fullpull_bench
	$(BUILD_DIR)/fullpull_bench $(ARGS)

headless: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target fullpull
	$(BUILD_DIR)/fullpull --headless --frames 300 $(ARGS)

screenshots: build
	scripts/screenshots.sh $(BUILD_DIR)/fullpull $(BUILD_DIR)/tests/pull_screens_shots docs/images

# Its own build folder, so the sanitizer flags never reach the normal build; no benchmarks.
# LeakSanitizer runs too: a leak fails the test that made it.
sanitize: setup
	cmake -S . -B $(ASAN_BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DFULLPULL_WERROR=$(WERROR) -DFULLPULL_SANITIZE=ON -DFULLPULL_BENCH=OFF > /dev/null
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -L '^(unit|server|e2e)$$'

# Lays every tracked C++ file out as .clang-format says; CI checks it.
format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
