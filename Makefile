# The two set-up commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
SAN_BUILD ?= build-san
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
SECONDS ?= 60
# ccache, where installed, keeps rebuilds of the three builds short.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps configure build run test bench clean san-configure san-build san-test fuzz package tsan-configure tsan-build tsan-test

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATHWEND_WERROR=ON $(LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd resources && ../$(BUILD)/pathwend

test: build san-build tsan-build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory san-test
	@$(MAKE) --no-print-directory tsan-test

# The checked build: clang with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzz targets.
san-configure: deps
	@CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DPATHWEND_SANITIZE=ON -DPATHWEND_FUZZ=ON -DPATHWEND_WERROR=ON $(LAUNCHER) >/dev/null

san-build: san-configure
	@cmake --build $(SAN_BUILD) -j $(JOBS)

# The unit and pipeline tests under the sanitizers, then each fuzz target for 30 seconds. The
# windows on a real X display are left to the normal build: libxkbcommon-x11 hands strndup a
# string without its end, which AddressSanitizer's strndup reports as its own overflow.
san-test: san-build
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^Window(Speech|VoiceMenu|Accessibility|WithoutABus)'

# Fuzzes every target for SECONDS each (make fuzz SECONDS=600), its corpus kept in the build folder.
fuzz: san-build
	@for src in tests/fuzz/*_fuzz.cpp; do \
	  t=$$(basename $$src .cpp); \
	  tests/fuzz/run-fuzzer.sh $(SAN_BUILD)/tests/fuzz/$$t $(SECONDS) $(SAN_BUILD)/fuzz/$$t tests/fuzz/corpus/$$t \
	    || exit 1; \
	done

# The Debian package of the build, build/pathwend_<version>_<arch>.deb (see "Install" in the README).
package: build
	cd $(BUILD) && cpack -G DEB

# The race-checked build: clang with ThreadSanitizer, only the voice's and the window's tests.
TSAN_TESTS = $(basename $(notdir $(wildcard tests/speech/*_test.cpp tests/speech/*/*_test.cpp tests/window/*_test.cpp)))
tsan-configure: deps
	@CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPATHWEND_TSAN=ON $(LAUNCHER) >/dev/null

tsan-build: tsan-configure
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)

tsan-test: tsan-build
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L '^(speech|window)(/|$$)'

bench: build
	bench/run-all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD)
