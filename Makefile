# Front door of the project: `make demo` and `make test` do all the set-up they need.
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= /usr/local
# The machine is shared: at most 8 jobs unless asked for more.
JOBS ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)
# Tests at once: most of them wait (on a timeout, a child program, a software TNC), so two to a
# job, at most 16. (Four to a job was faster still on two idle cores, but on two cores that other
# work also used, the software TNCs and the tests that time the host missed their marks.)
TEST_JOBS ?= $(shell n=$$(( $(JOBS) * 2 )); [ $$n -gt 16 ] && n=16; echo $$n)
# A suite that finds no test has failed (a tree configured without them, say).
CTEST = ctest --output-on-failure --no-tests=error -j $(TEST_JOBS)
CMAKE_FLAGS ?=
# The project's own builds treat warnings as errors; a plain cmake build does not.
DEV_FLAGS = -DHOP_WERROR=ON

.PHONY: all setup build demo test test-air test-asan release test-release sanitize install package clean bench fuzz fuzz-long

all: build

setup:
	@sh scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@sh scripts/demo.sh $(BUILD)

test: build
	cd $(BUILD) && $(CTEST)

# The air test alone (two software TNCs on software audio; label air). `make test` runs it too;
# the Release and sanitizer suites leave it out, as its code paths are the same.
test-air: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -L air

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DHOP_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

sanitize: setup $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-asan: sanitize
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 $(CTEST) -LE air

# The optimised build a packager makes: Release (-O3) with Debian's hardening flags. The whole
# suite runs against it (test-release), and the Debian package is packed from the same tree
# (package), so that what is tested is what is shipped, and CI builds it once. The flags are
# given at every configure, so a tree set up with others is brought to them. Without -g: the
# package's programs are stripped, and debug information makes the build half as long again.
RELEASE_BUILD ?= build-release
RELEASE_CONFIGURE = export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g; \
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

release:
	@HOP_SETUP_EXTRA=dpkg-dev sh scripts/setup.sh
	@$(RELEASE_CONFIGURE)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

test-release: release
	cd $(RELEASE_BUILD) && $(CTEST) -LE air

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package, $(RELEASE_BUILD)/hopwatch_<version>_<arch>.deb, packed by CPack
# (dependencies from dpkg-shlibdeps) and checked by lintian. After test-release nothing is left
# to build.
package:
	@HOP_SETUP_EXTRA="dpkg-dev lintian systemd" sh scripts/setup.sh
	@$(MAKE) --no-print-directory release
	rm -f $(RELEASE_BUILD)/hopwatch_*.deb
	cd $(RELEASE_BUILD) && cpack -G DEB
	lintian --fail-on error --no-cfg $(RELEASE_BUILD)/hopwatch_*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD)

# Fuzzing: every fuzz/*_fuzz.cc target, FUZZ_SECONDS each, seeds from fuzz/corpus/<target>/;
# FUZZ_JOBS targets side by side, each on a core of its own.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)

$(FUZZ_BUILD)/build.ninja:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DHOP_FUZZ=ON -DHOP_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) >/dev/null

fuzz: setup $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@sh scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# A long run: every target until FUZZ_GOAL executions, on FUZZ_JOBS cores (scripts/fuzz_campaign.py).
FUZZ_GOAL ?= 10000000

fuzz-long: setup $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	python3 scripts/fuzz_campaign.py --build $(FUZZ_BUILD) --goal $(FUZZ_GOAL) --jobs $(FUZZ_JOBS)

# Benchmarks: every bench/*_bench.sh, one table of ratios to their floors (bench/run_all.sh).
bench: build
	@HOP_SETUP_EXTRA=hyperfine sh scripts/setup.sh || echo "hyperfine not installed; timing loops in the shell"
	@sh bench/run_all.sh $(BUILD)
