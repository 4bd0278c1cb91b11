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
TEST_PKGS  := xvfb xauth xdotool tmux python3 imagemagick openbox clang libclang-rt-14-dev \
              libx11-dev procps bsdextrautils desktop-file-utils appstream man-db bash-completion
PACKAGE_PKGS := debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream \
                man-db bash-completion git imagemagick bsdextrautils
# Real photographs and drawings for the picture-pack quality bench.
BENCH_PKGS := imagemagick mate-backgrounds desktop-base hyperfine

# The page: Debian's Emscripten (it links with Debian's acorn), CMake and
# the host's compiler for the build's tools, and the browser and npm its
# tests use (npm from Debian unless a Node.js that brings its own is installed).
WEB_PKGS   := emscripten node-acorn nodejs chromium python3 cmake g++ pkg-config libfreetype-dev xfonts-shinonome \
              $(if $(shell command -v npm 2>/dev/null),,npm)
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8098

.PHONY: all play test test-asan bench deps-build deps-test deps-bench configure build clean fuzz fuzz-build test-fuzz soak \
        web web-serve test-web bench-web deps-web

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

configure: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The game and the modules it loads, not the tests.
play: configure
	cmake --build $(BUILD) -j$(JOBS) --target game
	./$(BUILD)/torva $(ARGS)

test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) test-web
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) test-package

# The same tests built by Clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, leaks checked at exit.
test-asan: deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DTORVA_SANITIZE=ON -DTORVA_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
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

# ---- the page: one static folder, $(WEB_BUILD)/ (index.html, the script, the wasm)
deps-web:
	$(call install_missing,$(WEB_PKGS))

# The same CMake build as the others, by Emscripten's toolchain; the site
# (index.html, torva-page.js, torva-options.js, torva.js, torva.wasm) is $(WEB_BUILD)'s top folder.
web: deps-web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD)
	cmake --build $(WEB_BUILD) -j$(JOBS)

web-serve: web
	@echo "TORVA is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)

# puppeteer-core as the lock file pins it; it drives Debian's chromium.
tests/web/node_modules: tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund
	@touch $@

test-web: web build tests/web/node_modules
	node tests/web/browser_test.mjs $(BUILD)/torva $(WEB_BUILD)

bench-web: web tests/web/node_modules
	node tests/web/bench.mjs $(WEB_BUILD)

# The libFuzzer targets of fuzz/, built by Clang with ASan + UBSan. `make
# fuzz` runs each for FUZZ_SECONDS on every core; `make test` for 10 s each.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz-build: deps-test
	ASAN_OPTIONS=detect_leaks=0 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVA_FUZZ=ON -DTORVA_BENCH=OFF
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(FUZZ_BUILD) -j$(JOBS)

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(shell nproc 2>/dev/null || echo 2)

test-fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) 10 $(JOBS)

# Random play over SOAK_SEEDS seeds, the invariants after every turn; `make
# test` runs a short one (soak_short).
SOAK_SEEDS ?= 2000
soak: build
	./$(BUILD)/fuzz/torva_soak $(SOAK_SEEDS)


clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(DEB_DIR) $(WEB_BUILD)

# ---- Installing (README: "Installing") and the Debian package.
PREFIX  ?= /usr/local
DEB_DIR ?= build-deb
VERSION := $(shell sed -n 's/^project.torva VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DEB      = $(DEB_DIR)/torva_$(VERSION)_$(shell dpkg --print-architecture).deb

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
	cd $(DEB_DIR)/torva-$(VERSION) && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -b -us -uc
	lintian --fail-on error,warning --info $(DEB)
	@echo "Built $(DEB)"

# Installs the package on this machine, plays from it, and removes it again.
test-package: deb
	bash tests/package/package_test.sh $(DEB) "$(SUDO)"
