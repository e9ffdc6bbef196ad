# The two everyday commands: `make run` opens the window, `make test` runs every test.
# Both install what is missing first. CI builds with the preset that treats warnings as errors.
PRESET ?= $(if $(CI),ci,default)
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup build run test check test-asan test-fuzz bench format

setup:
	@scripts/setup-debian.sh

build: setup
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --parallel $(JOBS)

run: build
	@scripts/run-window.sh $(BUILD_DIR)

# Every test: the normal build's suites, the same under the sanitizers, and a minute of fuzzing.
test: check test-asan test-fuzz

check: build
	ctest --preset $(PRESET)

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan --parallel $(JOBS)
	ctest --preset asan

test-fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz --parallel $(JOBS)
	ctest --preset fuzz

bench: build
	@scripts/run-benchmarks.sh $(BUILD_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Windows: cross-built with MinGW-w64 against a Qt for Windows that scripts/windows/build-qt.sh
# builds once (about 8 minutes on 16 cores) into ~/.cache/radix-convert; tests run under Wine.
.PHONY: setup-windows build-windows test-windows package-windows
setup-windows:
	@scripts/setup-debian.sh windows
	@scripts/windows/build-qt.sh

build-windows: setup-windows
	cmake --preset windows
	cmake --build --preset windows --parallel $(JOBS)

test-windows: build-windows
	ctest --preset windows

package-windows: build-windows
	scripts/windows/package.sh build/windows
