# Front door of the project: `make demo` and `make test` do all the set-up they need.
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= /usr/local
# The machine is shared: at most 8 jobs unless asked for more.
JOBS ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)
CMAKE_FLAGS ?=
# The project's own builds treat warnings as errors; a plain cmake build does not.
DEV_FLAGS = -DHOP_WERROR=ON

.PHONY: all setup build demo test test-air test-asan test-release sanitize install package clean bench fuzz fuzz-long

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
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The air test alone (two software TNCs on software audio; label air). `make test` runs it too;
# the Release and sanitizer suites leave it out, as its code paths are the same.
test-air: build
	cd $(BUILD) && ctest --output-on-failure -L air

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DHOP_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

sanitize: setup $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-asan: sanitize
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) -LE air

# The optimised build a packager makes (-O3), with the whole suite run against it.
RELEASE_BUILD ?= build-release

$(RELEASE_BUILD)/build.ninja:
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

test-release: setup $(RELEASE_BUILD)/build.ninja
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS) -LE air

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package, $(PACKAGE_BUILD)/hopwatch_<version>_<arch>.deb: the optimised build with
# Debian's hardening flags, packed by CPack (dependencies from dpkg-shlibdeps), checked by lintian.
PACKAGE_BUILD ?= build-package

$(PACKAGE_BUILD)/build.ninja:
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOP_TESTS=OFF $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

package:
	@HOP_SETUP_EXTRA="dpkg-dev lintian systemd" sh scripts/setup.sh
	@$(MAKE) --no-print-directory $(PACKAGE_BUILD)/build.ninja
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/hopwatch_*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB
	lintian --fail-on error --no-cfg $(PACKAGE_BUILD)/hopwatch_*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(PACKAGE_BUILD)

# Fuzzing: every fuzz/*_fuzz.cc target, FUZZ_SECONDS each, seeds from fuzz/corpus/<target>/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

$(FUZZ_BUILD)/build.ninja:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DHOP_FUZZ=ON -DHOP_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) >/dev/null

fuzz: setup $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@sh scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# A long run: every target until FUZZ_GOAL executions, on FUZZ_JOBS cores (scripts/fuzz_campaign.py).
FUZZ_GOAL ?= 10000000
FUZZ_JOBS ?= $(shell nproc)

fuzz-long: setup $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	python3 scripts/fuzz_campaign.py --build $(FUZZ_BUILD) --goal $(FUZZ_GOAL) --jobs $(FUZZ_JOBS)

# Benchmarks: every bench/*_bench.sh, one table of ratios to their floors (bench/run_all.sh).
bench: build
	@HOP_SETUP_EXTRA=hyperfine sh scripts/setup.sh || echo "hyperfine not installed; timing loops in the shell"
	@sh bench/run_all.sh $(BUILD)
