# Front door of the TRV_LK70 console.
#   make demo   - install what is missing, build, run the console against the simulator
#   make test   - build and run every test (plain build and sanitizer build)
#   make build  - build/trv_lk70 and build/lk70sim
#   make bench  - benchmarks, printed as a table
#   make fuzz   - the fuzz targets, for a bounded time

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60

# Debian packages the build, the tests and the tools need.
PACKAGES = g++ cmake make pkg-config libncurses-dev libpng-dev zlib1g-dev libgtest-dev \
           tmux psf-unifont clang python3 libsnmp-dev snmpd snmp snmptrapd smitools
# Each package is checked by a file it installs.
CHECK_FILES = /usr/bin/g++ /usr/bin/cmake /usr/bin/pkg-config /usr/include/ncurses.h \
              /usr/include/png.h /usr/include/zlib.h /usr/include/gtest/gtest.h \
              /usr/bin/tmux /usr/share/consolefonts/Unifont-APL8x16.psf.gz /usr/bin/clang++ \
              /usr/bin/python3 /usr/include/net-snmp/net-snmp-config.h /usr/sbin/snmpd \
              /usr/bin/snmpwalk /usr/sbin/snmptrapd /usr/bin/smilint

# The benchmarks compare the console with picocom on the same line bytes.
BENCH_PACKAGES = picocom
BENCH_CHECK_FILES = /usr/bin/picocom

.PHONY: all install bench-install build test unit-tests asan-tests demo bench fuzz clean

all: build

install:
	@missing=""; for f in $(CHECK_FILES); do [ -e $$f ] || missing="$$missing $$f"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing build packages (missing:$$missing)"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(PACKAGES) >/dev/null; \
	  else \
	    echo "Missing:$$missing"; echo "Please install: sudo apt-get install $(PACKAGES)"; exit 1; \
	  fi; \
	fi

bench-install:
	@missing=""; for f in $(BENCH_CHECK_FILES); do [ -e $$f ] || missing="$$missing $$f"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing benchmark packages (missing:$$missing)"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(BENCH_PACKAGES) >/dev/null; \
	  else \
	    echo "Missing:$$missing"; echo "Please install: sudo apt-get install $(BENCH_PACKAGES)"; exit 1; \
	  fi; \
	fi

$(BUILD)/Makefile: CMakeLists.txt | install
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: install $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

unit-tests: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-tests: install
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTRV_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE e2e

test: unit-tests asan-tests

# The demo needs only the console and the simulator.
demo: install $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target trv_lk70 lk70sim
	bash tools/demo.sh

bench: build bench-install
	bash bench/run.sh

fuzz: install
	bash fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
