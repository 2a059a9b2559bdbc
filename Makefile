# The two commands of the README: `make run` and `make test`. Each one installs what is
# missing (scripts/setup), configures and builds what it needs.
JOBS ?= $(shell nproc)
PRESET ?= default
BUILD := build/$(PRESET)
APP := $(BUILD)/app/slingcube

.PHONY: all setup configure build run play test bench asan-test format clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# A window where a display exists, otherwise a headless demo run that prints what happened.
run: build
	@scripts/run-game $(APP)

test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300

bench: setup
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/*_bench; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.2; done

asan-test: setup
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS)
	@ctest --test-dir build/asan -j $(JOBS) --output-on-failure --timeout 600

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
