# Full Pull: one Makefile around the set-up script, CMake and CTest.
#   make play      install what is missing, build, start the game
#   make test      install what is missing, build, run every test
#   make bench     build and run the benchmarks
#   make headless  run 300 frames of the game with no window and exit
#   make screenshots  draw the README's pictures into docs/images (needs Xvfb and pngquant)
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
SANITIZE ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
ARGS ?=

.PHONY: all setup configure build play test bench headless screenshots clean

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

play: build
	$(BUILD_DIR)/fullpull $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/fullpull_bench $(ARGS)

headless: build
	$(BUILD_DIR)/fullpull --headless --frames 300 $(ARGS)

screenshots: build
	scripts/screenshots.sh $(BUILD_DIR)/fullpull $(BUILD_DIR)/tests/pull_screens_shots docs/images

clean:
	rm -rf $(BUILD_DIR)
