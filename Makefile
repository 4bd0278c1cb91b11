# The two commands of the README: `make play` and `make test`. Both install
# the Debian packages they need when they are missing.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

BUILD_PKGS := cmake g++ make pkg-config libgtest-dev libbenchmark-dev \
              libfreetype-dev libpng-dev xfonts-shinonome libsdl2-dev
TEST_PKGS  := xvfb xauth xdotool tmux python3 imagemagick openbox
# The page: Debian's Emscripten (it links with Debian's acorn), and the
# browser and npm its tests use (npm from Debian unless a Node.js that
# brings its own is installed).
WEB_PKGS   := emscripten node-acorn nodejs chromium python3 libfreetype-dev xfonts-shinonome \
              $(if $(shell command -v npm 2>/dev/null),,npm)
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8098

.PHONY: all play test test-asan bench deps-build deps-test build clean web web-serve test-web bench-web deps-web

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

build: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

play: build
	./$(BUILD)/torva $(ARGS)

test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) test-web
	$(MAKE) test-asan

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTORVA_SANITIZE=ON -DTORVA_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; \
	for s in bench/*.sh; do [ -f "$$s" ] && echo "== $$s" && bash "$$s" $(BUILD)/torva; done; true
	$(MAKE) bench-web

# ---- the page: one static folder, $(WEB_BUILD)/ (index.html, the script, the wasm)
deps-web:
	$(call install_missing,$(WEB_PKGS))

web: deps-web
	$(MAKE) -f web/web.mk WEB=$(WEB_BUILD) -j$(JOBS)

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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
