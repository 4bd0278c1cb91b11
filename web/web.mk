# The page: the game and the web front-end cross-compiled with Emscripten;
# the build's host tools (glyph tables, built-in pictures, texts) run
# natively and their outputs are compiled in. Called from the top Makefile:
#   make -f web/web.mk WEB=build-web
WEB       ?= build-web
FONT_DIR  ?= /usr/share/fonts/X11/misc
EMXX      ?= em++
HOSTCXX   ?= c++
# Debian's Emscripten links only with Debian's acorn on this path.
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

OBJ  := $(WEB)/obj
GEN  := $(WEB)/gen
HOST := $(WEB)/host

# The game as every build has it; the native front-ends and libpng stay out.
GAME_SRCS := $(filter-out src/frontend/window/% src/frontend/terminal/% src/machine/png.cpp src/pack/%, \
               $(shell find src -name '*.cpp' | LC_ALL=C sort)) \
             src/frontend/window/keymap.cpp
TEXT_SRCS := $(filter %_texts.cpp,$(GAME_SRCS))
WEB_SRCS  := $(wildcard web/*.cpp)

OBJS := $(patsubst %.cpp,$(OBJ)/%.o,$(filter-out $(TEXT_SRCS),$(GAME_SRCS)) $(WEB_SRCS)) \
        $(patsubst %.cpp,$(OBJ)/gen/%.o,$(TEXT_SRCS)) \
        $(OBJ)/gen/font_data.o $(OBJ)/gen/picture_pack_data.o

CXXFLAGS := -std=c++20 -O2 -Wall -Wextra -fexceptions -Isrc -I. -DTORVA_HAVE_WINDOW=1
LDFLAGS  := -O2 -fexceptions -sASYNCIFY -sMODULARIZE=1 -sEXPORT_NAME=TorvaModule \
            -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sINVOKE_RUN=1 \
            -sEXPORTED_FUNCTIONS=_main,_torva_pad,_torva_release_keys,_torva_stop,_torva_state,_torva_screen,_torva_frame,_torva_set_marks,_torva_load_keys,_torva_present,_torva_text_buffer,_torva_text_mask \
            -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8

PAGE := $(WEB)/index.html $(WEB)/torva-page.js $(WEB)/torva.js

.PHONY: all
all: $(PAGE)

$(WEB)/index.html: web/index.html
	@mkdir -p $(@D)
	cp $< $@

$(WEB)/torva-page.js: web/torva-page.js
	@mkdir -p $(@D)
	cp $< $@

$(WEB)/torva.js: $(OBJS)
	$(EMXX) $(LDFLAGS) -o $@ $(OBJS)

# The program's entry is web/web_main.cpp's, which calls this one. Its
# version (--version, a recording's first line) is project()'s.
VERSION := $(shell awk '/^project/ && $$2 == "VERSION" { print $$3; exit }' CMakeLists.txt)
$(OBJ)/src/main.o: CXXFLAGS += -Dmain=torva_host_main -DTORVA_VERSION='"$(VERSION)"'
$(OBJ)/src/main.o: CMakeLists.txt

$(OBJ)/%.o: %.cpp
	@mkdir -p $(@D)
	$(EMXX) $(CXXFLAGS) -MMD -MP -c $< -o $@

$(OBJ)/gen/%.o: $(GEN)/%.cpp
	@mkdir -p $(@D)
	$(EMXX) $(CXXFLAGS) -MMD -MP -c $< -o $@

# ---- host tools, run natively

$(GEN)/src/%_texts.cpp: src/%_texts.cpp $(HOST)/mksjis
	@mkdir -p $(@D)
	$(HOST)/mksjis $< $@

$(HOST)/mksjis: tools/mksjis.cpp
	@mkdir -p $(@D)
	$(HOSTCXX) -std=c++20 -O2 $< -o $@

$(HOST)/mkfont: tools/mkfont.cpp
	@mkdir -p $(@D)
	$(HOSTCXX) -std=c++20 -O2 $< -o $@ $$(pkg-config --cflags --libs freetype2)

$(HOST)/mkpictures: tools/mkpictures.cpp src/pack/pack_core.cpp src/pack/glass.cpp
	@mkdir -p $(@D)
	$(HOSTCXX) -std=c++20 -O2 -Isrc $^ -o $@

$(GEN)/font_data.cpp: $(HOST)/mkfont
	@mkdir -p $(@D)
	$(HOST)/mkfont $(FONT_DIR)/shnmk16.pcf.gz $(FONT_DIR)/shnm8x16r.pcf.gz $@

$(GEN)/picture_pack_data.cpp: $(HOST)/mkpictures
	@mkdir -p $(@D)
	$(HOST)/mkpictures --source $@

# The generated sources are kept, so that a second make rebuilds nothing.
.SECONDARY:

# A change of flags here builds everything again.
$(OBJS): web/web.mk

-include $(OBJS:.o=.d)
