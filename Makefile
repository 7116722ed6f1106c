# Quick start: `make run` opens the window, `make test` runs every test.
# Both install whatever Debian packages are missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/halvarine

test: deps
	bash scripts/test.sh

clean:
	rm -rf build build-*
