# Drives CMake. `make` builds into build/ (the program is build/vorelis),
# `make run` starts VORELIS on the demo database, `make test` runs every test.
BUILD ?= build
CMAKE_FLAGS ?=
CTEST_FLAGS ?=
JOBS ?= $(shell nproc)

# Debian packages: RUN_PACKAGES build and run the program and its tools (the
# program itself needs ncursesw, and libmicrohttpd for its HTTP service) and
# show their manual pages; the tests need TEST_PACKAGES besides.
RUN_PACKAGES := cmake ninja-build g++ pkg-config libncurses-dev libmicrohttpd-dev man-db
TEST_PACKAGES := libgtest-dev libgmock-dev tmux shapelib python3 python3-dbf python3-dbfread mandoc bash-completion util-linux strace \
                 cups-daemon cups-client locales python3-pil fonts-dejavu-core curl systemd chromium chromium-driver python3-selenium
PACKAGES := $(RUN_PACKAGES) $(TEST_PACKAGES)
BENCH_PACKAGES := libbenchmark-dev libsqlite3-dev sqlite3 coreutils grep time python3 wrk
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: all build browser-deps deps run-deps programs run demo test run-tests install deb package-test bench bench-large bench-concurrent bench-overlap bench-build fuzz clean

all: build

deps:
	@tools/ensure-packages $(PACKAGES)

run-deps:
	@tools/ensure-packages $(RUN_PACKAGES)

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DVORELIS_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@$(MAKE) --no-print-directory browser-deps

# The browser tests inject axe-core into the page: from npm, at the version
# tests/browser/package-lock.json pins, into the build directory.
AXE := $(BUILD)/browser/node_modules/axe-core/axe.min.js
browser-deps: $(AXE)
$(AXE): tests/browser/package.json tests/browser/package-lock.json
	@command -v npm >/dev/null || tools/ensure-packages nodejs npm
	@mkdir -p $(BUILD)/browser
	@cp tests/browser/package.json tests/browser/package-lock.json $(BUILD)/browser/
	@cd $(BUILD)/browser && npm ci --no-audit --no-fund --loglevel=error >/dev/null
	@touch $@

# A new build directory is set up without the tests (so that their packages
# are not needed); one that `make test` has set up keeps them, and only the
# programs are built.
programs: run-deps
	@test -f $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -G Ninja -DVORELIS_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vorelis-programs

run: programs
	@$(MAKE) --no-print-directory -s demo
	@cd $(BUILD)/demo && exec ../vorelis

demo:
	@$(BUILD)/tools/vorelis-import --dir $(BUILD)/demo demo/substances.csv demo/names.csv

# A skipped test counts as failed: every test must run wherever make test runs.
# `make run-tests` runs the tests of a tree already built (so that another
# user can run them on it). CTEST_FLAGS choose among them (-L threads).
test: build
	@$(MAKE) --no-print-directory run-tests

run-tests:
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS) --output-junit $(abspath $(BUILD))/test-results.xml
	@if grep -q 'status="notrun"' $(BUILD)/test-results.xml; then \
	  echo "These tests were skipped, which counts as failed:" >&2; \
	  sed -n 's/.*<testcase name="\([^"]*\)".*status="notrun".*/  \1/p' $(BUILD)/test-results.xml >&2; \
	  exit 1; fi

# make bench: the real program in a terminal and the layers' benchmarks, on
# 1,000,000 names, vorelis-check, the queries from scripts and vorelis serve
# under wrk on as many; make bench-large: the real program on 10,000,000 names and
# the import's memory on as many.
bench: bench-build
	@bench/run build-bench
	@bench/check_speed.sh build-bench
	@bench/query_figures.py build-bench
	@bench/serve_figures.py build-bench

bench-large: bench-build
	@bench/run --large build-bench
	@bench/import_memory.sh build-bench

# make bench-concurrent: two programs started together on a database of
# 1,000,000 names without index files, ROUNDS times (default 20).
ROUNDS ?= 20
bench-concurrent: bench-build
	@bench/concurrent_starts.sh build-bench $(ROUNDS)

# make bench-overlap: an import loop beside four query loops and screen starts
# for OVERLAP_SECONDS (default 60); no halt, no answer from a mixed pair.
OVERLAP_SECONDS ?= 60
bench-overlap: bench-build
	@bench/import_overlap.sh build-bench $(OVERLAP_SECONDS)

bench-build:
	@tools/ensure-packages $(PACKAGES) $(BENCH_PACKAGES)
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON \
	       -DVORELIS_BENCH=ON -DVORELIS_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-bench -j $(JOBS)

# libFuzzer targets (clang): seed corpora written by fuzz-seeds, each target
# run for FUZZ_SECONDS; findings are left in build-fuzz/fuzz-findings.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/ensure-packages $(PACKAGES) $(FUZZ_PACKAGES)
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVORELIS_FUZZ=ON -DVORELIS_TESTS=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target vorelis-fuzz
	@fuzz/run build-fuzz $(FUZZ_SECONDS)

# A release build, installed stripped under PREFIX (DESTDIR is honoured);
# configured with PREFIX, which the program's messages name.
PREFIX ?= /usr/local
install:
	@tools/ensure-packages $(RUN_PACKAGES)
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORELIS_TESTS=OFF \
	       -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build build-release -j $(JOBS)
	@cmake --install build-release --strip --prefix $(PREFIX)

# make deb: the Debian package build-package/vorelis_<version>_<arch>.deb,
# a release build for /usr with Debian's hardening flags, made by CPack;
# make package-test installs it into a freshly bootstrapped Debian 12 root
# and tries it there.
DEB_PACKAGES := dpkg-dev file
PACKAGE_TEST_PACKAGES := debootstrap lintian util-linux tar
deb:
	@tools/ensure-packages $(RUN_PACKAGES) $(DEB_PACKAGES)
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all && \
	 cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORELIS_TESTS=OFF \
	       -DCMAKE_INSTALL_PREFIX=/usr \
	       -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	       -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-package -j $(JOBS)
	@cd build-package && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
	@ls build-package/vorelis_*.deb

package-test: deb
	@tools/ensure-packages $(PACKAGE_TEST_PACKAGES)
	@tools/package-test

clean:
	rm -rf $(BUILD) build-*
