# ZelMora: make run | make test | make build | make bench | make fmt
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# Update settings of the build: the release feed (given to the client and the host alike) and
# the minisign public-key file of the release packages (none: no package ever verifies).
UPDATE_FEED ?= https://zelmora.app/releases/latest.json
UPDATE_KEY ?=

.PHONY: deps client build sanitized run test bench fuzz fmt clean package package-check

deps:
	@scripts/install-deps

client: deps
	cd client && VITE_ZELMORA_UPDATE_FEED='$(UPDATE_FEED)' npm run --silent build

build: client
	cmake -S . -B $(BUILD) -G Ninja -DZELMORA_UPDATE_FEED='$(UPDATE_FEED)' \
	  $(if $(UPDATE_KEY),-DZELMORA_UPDATE_PUBLIC_KEY_FILE='$(abspath $(UPDATE_KEY))') >/dev/null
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

# The Debian package of both programs: build/zelmora_<version>_<arch>.deb.
package: build
	packaging/build-deb $(BUILD)

package-check: package
	scripts/check-package

fmt: deps
	git ls-files '*.cc' '*.h' | xargs -r clang-format -i
	cd client && npx prettier --write . >/dev/null

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) client/dist
