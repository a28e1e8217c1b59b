# The two commands of README.md: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
# The second build: clang with AddressSanitizer, UndefinedBehaviorSanitizer
# and the libFuzzer targets.
SAN_BUILD ?= build-asan
# How long each fuzz target runs: in make fuzz, and in make test's short run.
FUZZ_SECONDS ?= 300
TEST_FUZZ_SECONDS ?= 20
# What the package holds, built by make package.
PACKAGE_TARGETS = tolvern tolvern-icons tolvern-docs

.PHONY: deps configure build run test package bench clean sanitize-configure sanitize-build fuzz format format-check

deps:
	@scripts/install-deps.sh

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)/app/tolvern

sanitize-configure: deps
	@[ -f $(SAN_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVERN_SANITIZE=ON -DTOLVERN_FUZZ=ON

sanitize-build: sanitize-configure
	@cmake --build $(SAN_BUILD) -j $(JOBS)

# The suite in both builds (the torture test among it), then a short run of
# every fuzz target. An unformatted C++ file fails it first.
test: format-check build sanitize-build
	@scripts/test.sh $(BUILD)
	@scripts/test.sh $(SAN_BUILD)
	@scripts/fuzz.sh $(SAN_BUILD) $(TEST_FUZZ_SECONDS)

# Each fuzz target for FUZZ_SECONDS; new inputs join fuzz/corpus/<target>.
fuzz: sanitize-build
	@scripts/fuzz.sh $(SAN_BUILD) $(FUZZ_SECONDS) --keep

# The Debian package $(BUILD)/tolvern_<version>_<arch>.deb: builds only what
# the package holds (the program, its icons, its man page and changelog).
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PACKAGE_TARGETS)
	@cd $(BUILD) && cpack -G DEB

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tolvern-bench
	@$(BUILD)/bench/tolvern-bench $(BENCH_ARGS)

# Every tracked C++ file through the project's .clang-format.
CXX_FILES = git ls-files -z -- '*.cpp' '*.h'

format: deps
	@$(CXX_FILES) | xargs -0 clang-format -i

format-check: deps
	@$(CXX_FILES) | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
