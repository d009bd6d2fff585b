# The two set-up commands: `make demo` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz

.PHONY: all demo test test-fast test-asan test-fuzz test-as-user package bench soak kill-runs deps clean

all: $(BUILD)/torva

deps:
	@sh tools/install-deps

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/torva: deps $(BUILD)/Makefile FORCE
	cmake --build $(BUILD) -j $(JOBS)

# Builds everything quietly and plays the bundled story; the build's output
# goes to a log, shown only when the build fails. DEMO_DIR=folder keeps the
# story's board there; otherwise a scratch folder is made and removed.
DEMO_DIR ?=
DEMO_LOG = $(BUILD)/demo-build.log
demo: deps
	@mkdir -p $(BUILD)
	@echo "demo: building torva and sfhost (the build's output goes to $(DEMO_LOG))"
	@{ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build $(BUILD) -j $(JOBS); } \
	  >$(DEMO_LOG) 2>&1 || { tail -n 40 $(DEMO_LOG); echo "demo: the build failed; its whole output is in $(DEMO_LOG)" >&2; exit 1; }
	@sh examples/demo.sh $(BUILD) $(DEMO_DIR)

# Every test, once in the normal build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzz target for a few seconds. Each
# stage prints one line; its whole output goes to a log under its build
# folder, and the log's last lines are shown when it fails.
STAGE = sh tools/stage
test: deps
	@echo "make test: 5 stages; each one's output goes to a log under its build folder"
	@$(STAGE) build "1/5 the normal build" $(BUILD)/test-logs/build.log \
	  sh -c 'cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build $(BUILD) -j $(JOBS)'
	@$(STAGE) ctest "2/5 its tests" $(BUILD)/test-logs/ctest.log \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(STAGE) build "3/5 the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)" $(ASAN_BUILD)/test-logs/build.log \
	  sh -c 'cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTORVA_SANITIZE=ON && cmake --build $(ASAN_BUILD) -j $(JOBS)'
	@$(STAGE) ctest "4/5 its tests" $(ASAN_BUILD)/test-logs/ctest.log \
	  env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	@$(STAGE) fuzz "5/5 each fuzz target for 3 seconds" $(FUZZ_BUILD)/test-logs/fuzz.log \
	  env FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_JOBS=4 sh fuzz/run.sh all 3
	@echo "make test: all 5 stages passed"

# The stages one at a time, with all their output on the terminal.
test-fast: $(BUILD)/torva
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTORVA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Each fuzz target (clang, libFuzzer) over its seeds and 3 seconds beyond;
# fuzz/run.sh TARGET SECONDS runs one for as long as wanted.
test-fuzz: deps
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_JOBS=4 sh fuzz/run.sh all 3

# The whole ctest suite built and run as the user nobody in a copy of the
# tree, as a board's unprivileged user would meet it; needs root.
test-as-user: deps
	@JOBS=$(JOBS) sh tools/test-as-user

# The Debian package of the normal build: $(BUILD)/torva_VERSION_ARCH.deb.
package: $(BUILD)/torva
	cd $(BUILD) && cpack -G DEB

# Every speed target beside its figure, met or missed, from one run (see docs/benchmarks.md).
bench: $(BUILD)/torva
	$(BUILD)/door_bench $(BUILD)/torva
	$(BUILD)/face_bench
	$(BUILD)/report_bench $(BUILD)/torva

# Sixteen nodes at once on one user file: counts, records and logs checked.
soak: $(BUILD)/torva
	$(BUILD)/soak $(BUILD)/torva

# A thousand door runs and installations killed at random moments.
kill-runs: $(BUILD)/torva
	$(BUILD)/kill_runs $(BUILD)/torva

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

FORCE:
