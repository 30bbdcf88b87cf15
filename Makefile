# ZelMora: make run | make test | make build | make bench | make fmt
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: deps client build sanitized run test bench fuzz fmt clean

deps:
	@scripts/install-deps

client: deps
	cd client && npm run --silent build

build: client
	cmake -S . -B $(BUILD) -G Ninja >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The C++ tests and the programs they start, built with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (no web engine, no embedded client), with the fuzz targets:
# run by scripts/run-tests.
sanitized: deps
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(ASAN_BUILD) -G Ninja -DZELMORA_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target zelmora_sanitized_tests

run: build
	scripts/run-local

test: build sanitized
	ASAN_BUILD=$(ASAN_BUILD) scripts/run-tests

# Each fuzz target for ten minutes; inputs that reach new code join fuzz/corpus/.
fuzz: sanitized
	ASAN_BUILD=$(ASAN_BUILD) scripts/run-fuzz 600 --keep

bench: build
	scripts/run-bench

fmt: deps
	git ls-files '*.cc' '*.h' | xargs -r clang-format -i
	cd client && npx prettier --write . >/dev/null

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) client/dist
