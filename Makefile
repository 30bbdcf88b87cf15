# ZelMora: make run | make test | make build | make bench | make fmt
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps client build run test bench fmt clean

deps:
	@scripts/install-deps

client: deps
	cd client && npm run --silent build

build: client
	cmake -S . -B $(BUILD) -G Ninja >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-local

test: build
	scripts/run-tests

bench: build
	scripts/run-bench

fmt: deps
	git ls-files '*.cc' '*.h' | xargs -r clang-format -i
	cd client && npx prettier --write . >/dev/null

clean:
	rm -rf $(BUILD) client/dist
