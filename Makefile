# Entry points: `make run` starts the workbench, `make test` runs every test.
# Both install missing Debian packages, configure and build first.

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
CTEST_ARGS ?=

.PHONY: all deps configure build run test bench sanitize fuzz clang-check deb clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run-workbench.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 1200 $(CTEST_ARGS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer. Leaks inside the
# system libraries Qt loads are not ours: tests/lsan.supp names them. The packaging tests
# (installing and packing the build tree) run in `make test`; here they would only pack
# instrumented binaries.
sanitize:
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(MAKE) test BUILD=build-asan BUILD_TYPE=Debug CMAKE_ARGS="-DSARVEL_SANITIZE=ON -DSARVEL_WERROR=ON $(CMAKE_ARGS)" CTEST_ARGS="-E ^packaging_ $(CTEST_ARGS)"

# Every program, library and fuzz harness built with clang as well, whose warnings (unused
# private fields among them) are errors too. Built only, not run: CI uses it in place of
# `make fuzz`, so that one clang build covers both. ccache keeps a rebuild short.
clang-check: deps
	@test -f build-clang/build.ninja || CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja \
	    -DCMAKE_BUILD_TYPE=Debug -DSARVEL_WERROR=ON -DSARVEL_FUZZ=ON -DSARVEL_BUILD_TESTS=OFF \
	    $(CMAKE_ARGS)
	@cmake --build build-clang -j $(JOBS)

bench:
	@tools/install-deps.sh --bench
	@test -f build-bench/build.ninja || cmake -S . -B build-bench -G Ninja \
	    -DCMAKE_BUILD_TYPE=Release -DSARVEL_BUILD_BENCH=ON
	@cmake --build build-bench -j $(JOBS)
	@bench/run-all.sh build-bench

fuzz:
	@test -f build-fuzz/build.ninja || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVEL_FUZZ=ON -DSARVEL_BUILD_GUI=OFF -DSARVEL_BUILD_TESTS=OFF
	@cmake --build build-fuzz -j $(JOBS)

# The Debian package sarvel_<version>_<arch>.deb, built for /usr in build-deb.
deb: deps
	@test -f build-deb/build.ninja || cmake -S . -B build-deb -G Ninja \
	    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DSARVEL_BUILD_TESTS=OFF
	@cmake --build build-deb -j $(JOBS)
	@cd build-deb && cpack -G DEB
	@ls build-deb/sarvel_*.deb

clean:
	rm -rf build build-asan build-bench build-fuzz build-clang build-deb
