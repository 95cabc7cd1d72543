# Front door of the TRV_LK70 console. Its output is meant to be read in 80
# columns: the compiler's per-file messages are off, and the test report is
# condensed by tools/ctest80.py (a count, the skips with their reasons, the
# failures in full).
#   make demo   - install what is missing, build, run the console against the simulator
#   make demo-network - the same through a network serial server (ser2net, RFC 2217)
#   make test   - build and run every test (plain build and sanitizer build)
#   make build  - build/trv_lk70 and build/lk70sim
#   make install - the programs in PREFIX/bin, the AgentX module in
#                 PREFIX/lib/trv_lk70, manual pages, MIB files, the systemd
#                 units (PREFIX/lib/systemd/system) and the shared unit's
#                 script, the operator account (sysusers.d, tmpfiles.d),
#                 bash completion and the documentation with its examples
#                 (PREFIX/share/doc/trv-lk70); PREFIX default /usr/local,
#                 DESTDIR honoured
#   make deb    - the Debian package (debhelper), in build/deb/, checked by lintian
#   make packages - the Debian packages the build and the tests need
#   make bench  - benchmarks, printed as a table
#   make fuzz   - the fuzz targets, for a bounded time
#   make lint   - the changed lines' format (.clang-format) and clang-tidy's
#                 checks (.clang-tidy) over the build's translation units
#   make format-check - the format of the C++ lines changed since main

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PREFIX     ?= /usr/local

# Debian packages the build, the tests and the tools need.
PACKAGES = g++ cmake make pkg-config libncurses-dev libpng-dev zlib1g-dev libgtest-dev \
           tmux psf-unifont clang python3 libsnmp-dev snmpd snmp snmptrapd smitools libtermkey-dev \
           ser2net debhelper lintian dpkg-dev clang-format clang-tidy bash-completion systemd \
           libmicrohttpd-dev prometheus chromium chromium-driver python3-selenium python3-jsonschema
# Each package is checked by a file it installs.
CHECK_FILES = /usr/bin/g++ /usr/bin/cmake /usr/bin/pkg-config /usr/include/ncurses.h \
              /usr/include/png.h /usr/include/zlib.h /usr/include/gtest/gtest.h \
              /usr/bin/tmux /usr/share/consolefonts/Unifont-APL8x16.psf.gz /usr/bin/clang++ \
              /usr/bin/python3 /usr/include/net-snmp/net-snmp-config.h /usr/sbin/snmpd \
              /usr/bin/snmpwalk /usr/sbin/snmptrapd /usr/bin/smilint /usr/include/termkey.h \
              /usr/sbin/ser2net /usr/bin/dh /usr/bin/lintian /usr/bin/dpkg-buildpackage \
              /usr/bin/clang-format-diff /usr/bin/run-clang-tidy \
              /usr/share/bash-completion/bash_completion /usr/bin/systemd-analyze \
              /usr/include/microhttpd.h /usr/bin/prometheus /usr/bin/promtool /usr/bin/chromium \
              /usr/bin/chromedriver /usr/lib/python3/dist-packages/selenium \
              /usr/lib/python3/dist-packages/jsonschema

# The benchmarks compare the console with picocom on the same line bytes,
# time the history against awk with GNU time, and count system calls with perf.
BENCH_PACKAGES = picocom time linux-perf
BENCH_CHECK_FILES = /usr/bin/picocom /usr/bin/time /usr/bin/perf

.PHONY: all packages bench-packages install deb build test unit-tests asan-tests demo demo-network bench fuzz \
        lint format-check clean

all: build

packages:
	@missing=""; for f in $(CHECK_FILES); do [ -e $$f ] || missing="$$missing $$f"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing build packages (missing:$$missing)"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(PACKAGES) >/dev/null; \
	  else \
	    echo "Missing:$$missing"; echo "Please install: sudo apt-get install $(PACKAGES)"; exit 1; \
	  fi; \
	fi

bench-packages:
	@missing=""; for f in $(BENCH_CHECK_FILES); do [ -e $$f ] || missing="$$missing $$f"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing benchmark packages (missing:$$missing)"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(BENCH_PACKAGES) >/dev/null; \
	  else \
	    echo "Missing:$$missing"; echo "Please install: sudo apt-get install $(BENCH_PACKAGES)"; exit 1; \
	  fi; \
	fi

$(BUILD)/Makefile: CMakeLists.txt | packages
	@echo "cmake: configuring $(BUILD)"
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=OFF >/dev/null

build: packages $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

unit-tests: build
	@echo "ctest in $(BUILD)"
	@cd $(BUILD) && python3 $(CURDIR)/tools/ctest80.py --output-on-failure -j $(JOBS)

asan-tests: packages
	@echo "cmake: configuring $(ASAN_BUILD) (sanitizers)"
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTRV_SANITIZE=ON -DCMAKE_RULE_MESSAGES=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests lk70sim -- --no-print-directory
	@echo "ctest in $(ASAN_BUILD), without the e2e and install checks"
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  python3 $(CURDIR)/tools/ctest80.py --output-on-failure -j $(JOBS) -LE 'e2e|install'

test: unit-tests asan-tests

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The package is built from a copy of the tree's files (dpkg-buildpackage
# writes beside the tree it builds), the log kept in build/deb/build.log.
DEB_DIR = $(BUILD)/deb
deb: packages
	@rm -rf $(DEB_DIR) && mkdir -p $(DEB_DIR)/trv-lk70
	@git ls-files -z --cached --others --exclude-standard | \
	  tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C $(DEB_DIR)/trv-lk70
	@echo "dpkg-buildpackage: building the package (log in $(DEB_DIR)/build.log)"
	@cd $(DEB_DIR)/trv-lk70 && dpkg-buildpackage -b -us -uc -j$(JOBS) >../build.log 2>&1 || \
	  { tail -30 ../build.log; exit 1; }
	@lintian --fail-on error $(DEB_DIR)/*.changes >$(DEB_DIR)/lintian.txt 2>&1; status=$$?; \
	  grep -v '^running with root privileges' $(DEB_DIR)/lintian.txt; \
	  echo "lintian: $$(grep -c '^E:' $(DEB_DIR)/lintian.txt) errors, $$(grep -c '^W:' $(DEB_DIR)/lintian.txt) warnings"; \
	  exit $$status
	@ls $(DEB_DIR)/*.deb

# The demo needs only the console and the simulator.
demo: packages $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target trv_lk70 lk70sim -- --no-print-directory
	bash tools/demo.sh

# The demo with ser2net on 127.0.0.1 between the console and the simulator:
# the console on rfc2217://127.0.0.1:PORT (DEMO_PROTOCOL=socket for raw TCP).
demo-network: packages $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target trv_lk70 lk70sim -- --no-print-directory
	bash tools/demo_network.sh

bench: build bench-packages
	bash bench/run.sh

fuzz: packages
	bash fuzz/run.sh $(FUZZ_SECONDS)

# Only the lines changed since the branch left main (the tree is not
# reformatted as a whole); FORMAT_BASE=COMMIT for another base.
format-check: packages
	@bash tools/check_format.sh

# compile_commands.json comes with the build's configuration.
lint: format-check $(BUILD)/Makefile
	@echo "clang-tidy: every translation unit of $(BUILD) (a few minutes)"
	@bash tools/run_tidy.sh $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
