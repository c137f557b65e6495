# The two set-up commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
SAN_BUILD ?= build-san
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
SECONDS ?= 60
# ccache, where installed, keeps rebuilds of the three builds short.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps configure build run test bench clean san-configure san-build san-test fuzz package tsan-configure tsan-build tsan-test

# The set-up installs what the asked goals need: `make run` neither the test tool chain nor the
# checked builds' compilers.
deps:
	@scripts/install-deps.sh $(MAKECMDGOALS)

# The tests and the benchmarks are built only for the goals that run them.
TESTS := $(if $(filter test bench,$(MAKECMDGOALS)),ON,OFF)
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATHWEND_WERROR=ON \
	  -DPATHWEND_TESTS=$(TESTS) $(LAUNCHER) >/dev/null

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
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^Window(Speech|VoiceMenu|Accessibility|WithoutABus|Screen|FrozenBus)'

# Fuzzes every target for SECONDS each (make fuzz SECONDS=600), its corpus kept in the build folder.
fuzz: san-build
	@for src in tests/fuzz/*_fuzz.cpp; do \
	  t=$$(basename $$src .cpp); \
	  tests/fuzz/run-fuzzer.sh $(SAN_BUILD)/tests/fuzz/$$t $(SECONDS) $(SAN_BUILD)/fuzz/$$t tests/fuzz/corpus/$$t \
	    || exit 1; \
	done

# A quick Debian package of the build, build/pathwend_<version>_<arch>.deb, made by CPack with the
# files of the source package (see "Install" in the README). Its time stamps are the change log's.
package: build
	cd $(BUILD) && SOURCE_DATE_EPOCH=$$(dpkg-parsechangelog -l $(CURDIR)/debian/changelog -S Timestamp) cpack -G DEB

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
