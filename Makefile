# The two commands of README.md: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)/app/tolvern

test: build
	@scripts/test.sh $(BUILD)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tolvern-bench
	@$(BUILD)/bench/tolvern-bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD)
