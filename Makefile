# The two everyday commands: `make run` opens the window, `make test` runs every test.
# Both install what is missing first. CI builds with the preset that treats warnings as errors.
PRESET ?= $(if $(CI),ci,default)
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup build run test bench format

setup:
	@scripts/setup-debian.sh

build: setup
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --parallel $(JOBS)

run: build
	@scripts/run-window.sh $(BUILD_DIR)

test: build
	ctest --preset $(PRESET)

bench: build
	@scripts/run-benchmarks.sh $(BUILD_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
