# ZelMora: make run | make test | make build | make bench | make fmt
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# Update settings of the build: the release feed (given to the client and the host alike) and
# the minisign public-key file of the release packages (none: no package ever verifies).
UPDATE_FEED ?= https://zelmora.app/releases/latest.json
UPDATE_KEY ?=

.PHONY: deps client configure build programs sanitized run test bench fuzz fmt clean package \
  package-check

deps:
	@scripts/install-deps

client: deps
	cd client && VITE_ZELMORA_UPDATE_FEED='$(UPDATE_FEED)' npm run --silent build

configure: client
	cmake -S . -B $(BUILD) -G Ninja -DZELMORA_UPDATE_FEED='$(UPDATE_FEED)' \
	  $(if $(UPDATE_KEY),-DZELMORA_UPDATE_PUBLIC_KEY_FILE='$(abspath $(UPDATE_KEY))') >/dev/null

# Everything: the programs, every C++ test and the benchmarks, built with GCC.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The three programs only: the desktop host, its test variant (driven by the desktop end-to-end
# tests) and the server. The C++ tests run in the sanitized build, so make test builds no more.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target zelmora zelmora-test-host zelmora-server

# The C++ tests and the programs they start, built with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (no web engine, no embedded client), with the fuzz targets:
# run by scripts/run-tests.
sanitized: deps
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(ASAN_BUILD) -G Ninja -DZELMORA_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target zelmora_sanitized_tests

run: programs
	scripts/run-local

test: programs sanitized
	ASAN_BUILD=$(ASAN_BUILD) scripts/run-tests

# Each fuzz target for ten minutes; inputs that reach new code join fuzz/corpus/.
fuzz: sanitized
	ASAN_BUILD=$(ASAN_BUILD) scripts/run-fuzz 600 --keep

bench: build
	scripts/run-bench

# The Debian package of both programs: build/zelmora_<version>_<arch>.deb.
package: programs
	packaging/build-deb $(BUILD)

package-check: package
	scripts/check-package

fmt: deps
	git ls-files '*.cc' '*.h' | xargs -r clang-format -i
	cd client && npx prettier --write . >/dev/null

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) client/dist
