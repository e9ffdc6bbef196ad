# The two everyday commands: `make run` opens the window, `make test` runs every test.
# Both install what is missing first. A bare `make` lists the targets (`make help`).
# CI builds with the preset that treats warnings as errors.
.DEFAULT_GOAL := help
PRESET ?= $(if $(CI),ci,default)
BUILD_DIR := build/$(PRESET)
# Builds and test runs use every core of the machine.
JOBS ?= $(shell nproc)
# The benchmarks are built only where they are used: by `make bench`, and by `make check` (and so
# `make test`), which keeps them building. Running and packaging the program need none of them.
BENCHMARKS ?= OFF
check bench bench-longline: BENCHMARKS = ON

.PHONY: help setup setup-package setup-test build build-app run test check test-asan test-fuzz \
    bench bench-longline format package

help:
	@echo 'Everyday:'
	@echo '  make run          build the program alone (no tests) and open its window'
	@echo '  make test         every test: the suites, again under the sanitizers, a minute of fuzzing'
	@echo '  make check        only the normal build'"'"'s suites and the format check (about half a minute)'
	@echo '  make build        build the program and the test suites, without running anything'
	@echo '  make package      the Debian packages, binary and source, in build/deb/'
	@echo 'More:'
	@echo '  make bench        run the benchmarks and print their figures'
	@echo '  make bench-longline   commands after one very long history line (LENGTHS="0 1000000")'
	@echo '  make format       rewrite the C++ files as clang-format writes them'
	@echo '  make test-asan    the suites under AddressSanitizer and UndefinedBehaviorSanitizer'
	@echo '  make test-fuzz    the number-text, conversion and window fuzzers, a minute at most'
	@echo '  make check-reproducible   build the Debian packages twice and compare the bytes'
	@echo '  make check-piuparts       piuparts on the package: installed and purged in a clean root (root or sudo)'
	@echo '  make test-debian SUITE=trixie     make test in a root of another release (bookworm, trixie, sid)'
	@echo '  make package-debian SUITE=trixie  that release'"'"'s package, copied to build/debian/'
	@echo '  make check-setup SUITE=trixie     make build and make package, each with only its own packages'
	@echo 'Windows (cross-built, tested under Wine):'
	@echo '  make test-windows     build radix-convert.exe and the suites, run them under Wine'
	@echo '  make package-windows  the zip and the installer in build/windows/package/'
	@echo '  make check-reproducible-windows   build the zip twice and compare the bytes'
	@echo 'Set-up only (install the missing Debian packages):'
	@echo '  make setup, setup-package, setup-test, setup-reproducible, setup-piuparts, setup-debian-root,'
	@echo '    setup-windows'
	@echo 'Variables: JOBS=4 (default: every core), CI=true (the ci build, warnings are errors).'
	@echo 'More in README.md and docs/.'

# Reproducible builds: the times that the build writes into the programs (the Windows program's link
# time) and the packages (their files' times) are the last commit's, unless SOURCE_DATE_EPOCH gives
# another.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

# What building and running need; the package and the tests each add their own.
setup:
	@scripts/setup-debian.sh run
setup-package:
	@scripts/setup-debian.sh package
setup-test:
	@scripts/setup-debian.sh test

build: setup
	cmake --preset $(PRESET) -DRADIX_BUILD_BENCHMARKS=$(BENCHMARKS)
	cmake --build --preset $(PRESET) --parallel $(JOBS)

# Only the program, in the same build folder: running it needs none of the tests.
build-app: setup
	cmake --preset $(PRESET) -DRADIX_BUILD_BENCHMARKS=$(BENCHMARKS)
	cmake --build --preset $(PRESET) --parallel $(JOBS) --target radix-convert

# Without a display there is no window to open: say so before installing or building anything.
run:
	@scripts/run-window.sh --check-display $(BUILD_DIR)
	@$(MAKE) --no-print-directory build-app
	@scripts/run-window.sh $(BUILD_DIR)

# Every test: the normal build's suites, the same under the sanitizers, and a minute of fuzzing.
test: check test-asan test-fuzz

check: setup-test build
	@scripts/check-format.sh
	ctest --preset $(PRESET) --parallel $(JOBS); status=$$?; \
	    scripts/skipped-tests.py $(BUILD_DIR); exit $$status

test-asan: setup-test
	cmake --preset asan
	cmake --build --preset asan --parallel $(JOBS)
	ctest --preset asan --parallel $(JOBS); status=$$?; \
	    scripts/skipped-tests.py build/asan; exit $$status

test-fuzz: setup-test
	cmake --preset fuzz
	cmake --build --preset fuzz --parallel $(JOBS)
	ctest --preset fuzz --parallel $(JOBS); status=$$?; \
	    scripts/skipped-tests.py build/fuzz; exit $$status

# The Debian packages, binary and source, as Debian builds them: dpkg-buildpackage from debian/,
# in build/deb/ (radix-convert_<version>_<arch>.deb, the .dsc and its tarballs, the .changes).
package: setup-package
	JOBS=$(JOBS) scripts/debian-package.sh build/deb

# The packages built twice, from two clones of the last commit in two folders, compared byte for
# byte (scripts/check-reproducible.sh; about a minute on 4 cores).
.PHONY: setup-reproducible check-reproducible
setup-reproducible:
	@scripts/setup-debian.sh reproducible
check-reproducible: setup-reproducible
	JOBS=$(JOBS) scripts/check-reproducible.sh deb

# piuparts on the package, as Debian judges its packages: installed and purged in a clean minimal
# root of this machine's release, which mmdebstrap makes once as a tarball in the cache, and the
# files left behind reported (scripts/check-piuparts.sh). It needs root or sudo, and says so before
# building anything.
.PHONY: setup-piuparts check-piuparts
setup-piuparts:
	@scripts/setup-debian.sh piuparts
check-piuparts:
	@scripts/check-piuparts.sh --check-root
	@$(MAKE) --no-print-directory setup-piuparts package
	scripts/check-piuparts.sh build/deb

bench: setup-test build
	@scripts/run-benchmarks.sh $(BUILD_DIR)

# Small commands after one very long history line, against an empty history (offscreen, about
# 30 seconds). LENGTHS="0 1000000 100000000" gives other line lengths.
bench-longline: setup-test build
	$(BUILD_DIR)/bench/bench_longline $(LENGTHS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Every test (CI=true make test, as CI runs them here) on another Debian release: in a
# minimal root of it that scripts/debian-root.sh makes once with mmdebstrap in the cache and keeps,
# with what the tests install in it. It needs root (chroot) or unprivileged user namespaces, and
# says so. SUITE is bookworm, trixie or sid (or 12, 13, unstable). The build stays in the root:
# $$(scripts/debian-root.sh --path $(SUITE))/src/radix-convert/build/ci.
SUITE ?= trixie
.PHONY: setup-debian-root test-debian package-debian check-setup
setup-debian-root:
	@scripts/setup-debian.sh debian-root
test-debian: setup-debian-root
	CI=true scripts/debian-root.sh $(SUITE) make test JOBS=$(JOBS)

# Each smaller set-up list on its own, in a root of that release made anew for it and removed
# afterwards: make build with what make run installs, make package with what it installs. (The
# test list is make test-debian's, whose root was new once too.)
check-setup: setup-debian-root
	scripts/debian-root.sh --fresh --for setup-run $(SUITE) make build JOBS=$(JOBS)
	scripts/debian-root.sh --fresh --for setup-package $(SUITE) make package JOBS=$(JOBS)

# The Debian packages built on that release, copied to build/debian/.
package-debian: setup-debian-root
	scripts/debian-root.sh $(SUITE) make package JOBS=$(JOBS)
	mkdir -p build/debian
	cp "$$(scripts/debian-root.sh --path $(SUITE))"/src/radix-convert/build/deb/radix-convert*_* build/debian/

# Windows: cross-built with MinGW-w64 against a Qt for Windows that scripts/windows/build-qt.sh
# builds once (about 11 minutes on 16 cores) from Debian 13's Qt source; tests run under Wine. On
# Debian 13 or later it all runs here. On Debian 12 it runs in a Debian 13 root of its own
# (scripts/debian-root.sh --for windows), which keeps the build and the cached Qt, and which no
# other command installs into, so its set-up list is the only one it has; make package-windows copies
# the packages from there to build/windows/package.
.PHONY: setup-windows build-windows test-windows package-windows check-reproducible-windows
WINDOWS_IN_ROOT := $(shell grep -qs '^VERSION_CODENAME=bookworm' /etc/os-release && echo yes)
ifeq ($(WINDOWS_IN_ROOT),yes)
WINDOWS_ROOT_BUILD = $$(scripts/debian-root.sh --path --for windows trixie)/src/radix-convert/build/windows
setup-windows build-windows test-windows package-windows check-reproducible-windows:
	@scripts/setup-debian.sh debian-root
	scripts/debian-root.sh --for windows trixie make $@ JOBS=$(JOBS)
	@if [ $@ = package-windows ]; then \
	    mkdir -p build/windows/package && \
	    cp $(WINDOWS_ROOT_BUILD)/package/*.zip $(WINDOWS_ROOT_BUILD)/package/*.msi \
	        build/windows/package/ && ls -l build/windows/package/*.zip build/windows/package/*.msi; \
	fi
else
setup-windows:
	@scripts/setup-debian.sh windows
	@scripts/windows/build-qt.sh

build-windows: setup-windows
	cmake --preset windows
	cmake --build --preset windows --parallel $(JOBS)

test-windows: build-windows
	ctest --preset windows --parallel $(JOBS); status=$$?; \
	    scripts/skipped-tests.py build/windows; exit $$status

# The portable zip and the installer, build/windows/package/radix-convert-<version>-windows-x86_64.*
package-windows: build-windows
	cmake --build --preset windows --target package

# The zip built twice, as check-reproducible builds the .deb. The installer is left out: it gets a
# new product code in every build (radix-convert.wxs.in).
check-reproducible-windows: setup-windows
	@scripts/setup-debian.sh reproducible-windows
	JOBS=$(JOBS) scripts/check-reproducible.sh windows
endif
