# The two commands of the README: `make run` and `make test`. Each one installs what is
# missing (tools/setup), configures and builds what it needs.
JOBS ?= $(shell nproc)
PRESET ?= default
BUILD := build/$(PRESET)
APP := $(BUILD)/app/slingcube

.PHONY: all setup configure build run play test bench asan-test fuzz soak asan-soak format clean levels \
	setup-web web serve web-test web-bench

all: build

setup:
	@tools/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# A window where a display exists, otherwise a headless demo run that prints what happened.
run: build
	@tools/run-game $(APP)

test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300

# Re-solves every level of the build list and rewrites the throw scripts the level tests play
# (tests/levels/throws/) and the demo's input (tools/solve-levels); LEVELS="Level 3" solves
# only those named.
LEVELS ?=
levels: build
	@tools/solve-levels $(APP) $(LEVELS)

bench: setup
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/*_bench; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.2; done

asan-test: setup
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS)
	@ctest --test-dir build/asan -j $(JOBS) --output-on-failure --timeout 600

# The four fuzzers (build/fuzz, clang with ASan and UBSan), side by side for FUZZ_SECONDS each;
# FUZZ_CORPUS=seeds starts them from the seeds alone, as CI does (tools/fuzz).
FUZZ_SECONDS ?= 300
FUZZ_CORPUS ?=
# Only the fuzzers and the seed maker are built there (not the game's program).
FUZZ_TARGETS := fuzz_scene_file fuzz_build_list fuzz_input_script fuzz_prefs make_fuzz_seeds
fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@tools/fuzz $(FUZZ_SECONDS) $(FUZZ_CORPUS)

# Random input through the loader and every level: SOAK_FRAMES frames of the release build;
# asan-soak runs ASAN_SOAK_FRAMES frames of the sanitizer build, ASAN_SOAK_LEVEL_FRAMES in each
# level, so that every level is played.
SOAK_FRAMES ?= 1000000
ASAN_SOAK_FRAMES ?= 50000
ASAN_SOAK_LEVEL_FRAMES ?= 2400
soak: setup
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS) --target slingcube
	@build/release/app/slingcube soak --frames $(SOAK_FRAMES)

asan-soak: setup
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS) --target slingcube
	@build/asan/app/slingcube soak --frames $(ASAN_SOAK_FRAMES) --frames-per-level $(ASAN_SOAK_LEVEL_FRAMES)

# The browser build (see README, "In the browser"): tools/setup web installs what it needs,
# tools/web-libs builds SDL2, Bullet and Box2D for it once into a cache outside the tree, and
# the web preset builds the game into build/web/. Emscripten's JavaScript passes load acorn
# from Debian's node-acorn.
WEB_ENV := NODE_PATH=/usr/share/nodejs
setup-web:
	@tools/setup web

web: setup-web
	@libs=$$(JOBS=$(JOBS) tools/web-libs) && $(WEB_ENV) cmake --preset web -DSC_WEB_LIBS="$$libs" >/dev/null
	@$(WEB_ENV) cmake --build build/web-obj -j $(JOBS)
	@echo "make web: the page is in build/web/ (make serve serves it)"

serve: web
	@tools/web-serve --dir build/web --port 8080

# Plays the page in headless Chromium; the desktop build renders the frame it is compared with.
web-test: web build
	@tools/web-test --app $(APP)

# Frame times while aiming, the browser against the desktop's release build, side by side.
web-bench: web
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS) --target slingcube
	@tools/web-bench --app build/release/app/slingcube

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
