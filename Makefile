# The two commands of the README: `make play` and `make test`. Both install
# the Debian packages they need when they are missing.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

BUILD_PKGS := cmake g++ make pkg-config libgtest-dev libbenchmark-dev \
              libfreetype-dev libpng-dev xfonts-shinonome libsdl2-dev \
              libimagequant-dev libjpeg62-turbo-dev
# Every command a test runs that Debian does not always have
# (tests/install/tools_audit.py checks that this list covers them).
TEST_PKGS  := xvfb xauth xdotool tmux python3 imagemagick openbox clang libclang-rt-14-dev ccache \
              libx11-dev x11-utils procps bsdextrautils desktop-file-utils appstream man-db bash-completion \
              retroarch dbus-daemon
PACKAGE_PKGS := debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream \
                man-db bash-completion git imagemagick bsdextrautils
# Real photographs and drawings for the picture-pack quality bench.
BENCH_PKGS := imagemagick pngquant mate-backgrounds gnome-backgrounds desktop-base hyperfine

# The page: Debian's Emscripten (it links with Debian's acorn), CMake and
# the host's compiler for the build's tools, and the browser and npm its
# tests use (npm from Debian unless a Node.js that brings its own is installed).
WEB_PKGS   := emscripten node-acorn nodejs chromium python3 cmake g++ pkg-config libfreetype-dev xfonts-shinonome \
              $(if $(shell command -v npm 2>/dev/null),,npm)
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8098

.PHONY: all play test test-gcc test-asan asan-build bench deps-build deps-test deps-bench configure build clean fuzz \
        fuzz-build test-fuzz soak \
        web web-site web-serve test-web bench-web deps-web

all: build

# Installs whatever of $(1) dpkg does not list as installed.
define install_missing
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(BUILD_PKGS))

deps-test: deps-build
	$(call install_missing,$(TEST_PKGS))

# The GCC tree is built with Debian's flags, as the package is (debian/rules):
# the package's compiles are then this tree's, and ccache has them.
DEB_FLAGS   = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
GCC_CONFIG  = $(if $(shell command -v dpkg-buildflags),-DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$(shell $(DEB_FLAGS) CXXFLAGS) $(shell $(DEB_FLAGS) CPPFLAGS)" \
  $(foreach k,EXE SHARED MODULE,-DCMAKE_$(k)_LINKER_FLAGS="$(shell $(DEB_FLAGS) LDFLAGS)"),-DCMAKE_BUILD_TYPE=RelWithDebInfo)

# Within a make run with jobs (make test's phases), a tree's build takes its
# jobs from that run's pool, so that the trees built at once share JOBS.
BUILD_JOBS = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j$(JOBS))

configure: deps-build
	cmake -S . -B $(BUILD) $(GCC_CONFIG)

build: configure
	+cmake --build $(BUILD) $(BUILD_JOBS)

# The libretro core and its info file: build/torva_libretro.so, .info.
.PHONY: libretro
libretro: configure
	+cmake --build $(BUILD) $(BUILD_JOBS) --target torva_libretro

# The game and the modules it loads, not the tests.
play: configure
	cmake --build $(BUILD) -j$(JOBS) --target game
	./$(BUILD)/torva $(ARGS)

# The phases run side by side, each as its own prerequisites allow: the GCC
# tree, the sanitizer tree (its tests and the fuzzers) and the page build at
# once; the package after the GCC tree, whose compiles it takes from ccache.
# Each phase's output shows as a whole when it ends; every phase runs even
# when another fails. The packages are installed first, one apt at a time.
# The builds share JOBS jobs. On fewer than 4 cores the phases run one after
# another, so that the real-time tests never share the cores with compiles.
TEST_PHASES := test-gcc test-web test-asan test-fuzz test-package
PHASE_JOBS  ?= $(if $(filter 1 2 3,$(JOBS)),1,$(JOBS))
# What the phases start carries TORVA_TEST_SUITE=SUITE_MARK (CTest's own tests
# a mark of their tree); whatever of it still runs at the end fails the run.
SUITE_MARK := $(CURDIR)/make-test
test: deps-test deps-web deps-package
	@status=0; TORVA_TEST_SUITE=$(SUITE_MARK) $(MAKE) --no-print-directory --keep-going --output-sync=target \
	  -j$(PHASE_JOBS) DEB_AFTER=build $(TEST_PHASES) || status=$$?; \
	bash tests/tools/leftovers.sh $(SUITE_MARK) || status=1; \
	exit $$status

test-gcc: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The same tests built by Clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, leaks checked at exit. The tree holds the
# fuzzers too, its code compiled for them (-fsanitize=fuzzer-no-link), and
# at -O1, where the sanitizers are still exact and the runs quicker.
asan-build: deps-test
	ASAN_OPTIONS=detect_leaks=0 cmake -S . -B $(ASAN_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DTORVA_SANITIZE=ON -DTORVA_FUZZ=ON -DTORVA_BENCH=OFF
	+ASAN_OPTIONS=detect_leaks=0 cmake --build $(ASAN_BUILD) $(BUILD_JOBS)

test-asan: asan-build
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)

# The benchmarks time runs with hyperfine and the front-ends under Xvfb and
# tmux, and measure torva-pack on real photographs and drawings.
deps-bench: deps-test
	$(call install_missing,$(BENCH_PKGS))

bench: deps-bench build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; \
	for s in bench/*.sh; do [ -f "$$s" ] && echo "== $$s" && bash "$$s" $(BUILD)/torva; done; true
	$(MAKE) bench-web

# ---- the page: built in $(WEB_BUILD)/, served from $(WEB_SITE)/
deps-web:
	$(call install_missing,$(WEB_PKGS))

# The same CMake build as the others, by Emscripten's toolchain; the site
# (index.html, torva-page.js, torva.js, torva.wasm) is $(WEB_BUILD)'s top folder.
web: deps-web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD)
	+cmake --build $(WEB_BUILD) $(BUILD_JOBS)

# The site: the page's files alone, hashed names, manifest, icons, worker.
WEB_SITE   ?= $(WEB_BUILD)/site
web-site: web build
	python3 tools/mksite.py $(WEB_BUILD) $(BUILD)/icons $(WEB_SITE)

web-serve: web-site
	@echo "TORVA is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	python3 tools/webserve.py $(WEB_SITE) $(WEB_PORT)

# puppeteer-core as the lock file pins it; it drives Debian's chromium.
tests/web/node_modules: tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund
	@touch $@

# The browser tests share out among WEB_WORKERS browsers (half the jobs, at
# most 7), beside the other phases: most of their time is the game's own
# clock, not work.
WEB_WORKERS ?= $(shell j=$(JOBS); w=$$((j / 2)); [ $$w -gt 7 ] && w=7; [ $$w -lt 1 ] && w=1; echo $$w)
test-web: web-site tests/web/node_modules
	TORVA_WEB_WORKERS=$(WEB_WORKERS) node tests/web/browser_test.mjs $(BUILD)/torva $(WEB_BUILD) $(WEB_SITE)

bench-web: web-site tests/web/node_modules
	node tests/web/bench.mjs $(WEB_SITE)

# The libFuzzer targets of fuzz/, in the sanitizer tree. `make fuzz` runs
# each for FUZZ_SECONDS on every core; `make test` for 10 s each, all side by
# side, sharing the jobs.
FUZZ_BUILD   ?= $(ASAN_BUILD)
FUZZ_SECONDS ?= 60
fuzz-build: asan-build

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(shell nproc 2>/dev/null || echo 2)

test-fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) 10 $(JOBS) together

# Random play over SOAK_SEEDS seeds, the invariants after every turn; `make
# test` runs a short one (soak_short).
SOAK_SEEDS ?= 2000
soak: build
	./$(BUILD)/fuzz/torva_soak $(SOAK_SEEDS)


clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(DEB_DIR) $(WEB_BUILD)

# ---- Installing (docs/building.md: "Installing") and the Debian package.
PREFIX  ?= /usr/local
DEB_DIR ?= build-deb
VERSION := $(shell sed -n 's/^project.torva VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DEB      = $(DEB_DIR)/torva_$(VERSION)_$(shell dpkg --print-architecture).deb
CORE_DEB = $(DEB_DIR)/libretro-torva_$(VERSION)_$(shell dpkg --print-architecture).deb

.PHONY: install uninstall deps-package deb test-package

install: build
	bash dist/install.sh install "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

uninstall:
	bash dist/install.sh uninstall "$(BUILD)"

deps-package: deps-build
	$(call install_missing,$(PACKAGE_PKGS))

# Built from a copy of the tree's files (as git knows them), outside it.
deb: deps-package
	rm -rf $(DEB_DIR) && mkdir -p $(DEB_DIR)/torva-$(VERSION)
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	  git ls-files -z --cached --others --exclude-standard | xargs -0 sh -c 'for f; do [ -e "$$f" ] && printf "%s\0" "$$f"; done' sh \
	    | tar --null -T - -cf - | tar -C $(DEB_DIR)/torva-$(VERSION) -xf -; \
	else \
	  tar --exclude='./build*' --exclude='./out' -cf - . | tar -C $(DEB_DIR)/torva-$(VERSION) -xf -; \
	fi
	cd $(DEB_DIR)/torva-$(VERSION) && DEB_BUILD_OPTIONS="parallel=$(JOBS)" $(DEB_CCACHE) dpkg-buildpackage -b -us -uc
	lintian --fail-on error,warning --info $(DEB) $(CORE_DEB)
	@echo "Built $(DEB) and $(CORE_DEB)"

# In `make test`, after the GCC tree, so that ccache has its compiles; the
# cache named, since debhelper gives the build a HOME of its own.
deb: | $(DEB_AFTER)
DEB_CCACHE = $(if $(shell command -v ccache),CCACHE_DIR="$(shell ccache -k cache_dir)")

# Installs the package on this machine, plays from it, and removes it again.
test-package: deb
	bash tests/package/package_test.sh $(DEB) "$(SUDO)" $(CORE_DEB)
