# The two set-up commands: `make demo` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all demo test test-fast test-asan bench deps clean

all: $(BUILD)/torva

deps:
	@sh tools/install-deps

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/torva: deps $(BUILD)/Makefile FORCE
	cmake --build $(BUILD) -j $(JOBS)

# Builds everything and plays the bundled example.
demo: $(BUILD)/torva
	@sh examples/demo.sh $(BUILD)

# Every test, once in the normal build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: test-fast test-asan

test-fast: $(BUILD)/torva
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTORVA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Door-run timings beside a plain copy of the user file (see the README).
bench: $(BUILD)/torva
	$(BUILD)/door_bench $(BUILD)/torva
	$(BUILD)/face_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

FORCE:
