# The SDL2 window front-end, built as the module torva-window.so that the
# program opens only when a window is wanted (beside the program, or in
# ../lib/torva from it when installed): headless and terminal runs never load
# SDL. The window's own tests link torva_window directly. In the page the
# canvas is the window (src/frontend/web).
set(window_built OFF)
set(window_host)
set(window_defines)
set(window_libraries)
if(TORVA_WINDOW AND NOT EMSCRIPTEN)
  pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
endif()
file(GLOB WINDOW_SRCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(TORVA_WINDOW AND SDL2_FOUND AND WINDOW_SRCS AND NOT EMSCRIPTEN)
  # Compiled once, position-independent, for the module and for the
  # window's own tests.
  add_library(torva_window_objects OBJECT ${WINDOW_SRCS})
  # Hidden: the module shows its door alone (module/entry.cpp).
  set_target_properties(torva_window_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(torva_window_objects PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(torva_window_objects PUBLIC torva_frontend PkgConfig::SDL2)
  add_library(torva_window STATIC)
  target_link_libraries(torva_window PUBLIC torva_window_objects)
  set(window_built ON)
  set(window_host ${PROJECT_SOURCE_DIR}/src/host/window_loader.cpp)
endif()
option(TORVA_WINDOW_MODULE "Open the window front-end at run time" ON)
if(TARGET torva_window AND TORVA_WINDOW_MODULE)
  # The module keeps its own copies of the little plain code it shares with
  # the program (hidden like the rest); the game it reaches through its door.
  add_library(torva-window MODULE $<TARGET_OBJECTS:torva_window_objects> ${PROJECT_SOURCE_DIR}/src/machine/keys.cpp
    ${PROJECT_SOURCE_DIR}/src/machine/host_names.cpp ${PROJECT_SOURCE_DIR}/src/frontend/sleep_on.cpp
    ${PROJECT_SOURCE_DIR}/src/frontend/frontend_options.cpp ${PROJECT_SOURCE_DIR}/src/frontend/pad_keys.cpp
    ${PROJECT_SOURCE_DIR}/src/frontend/bell_tone.cpp)
  target_include_directories(torva-window PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(torva-window PRIVATE PkgConfig::SDL2 Threads::Threads)
  target_link_options(torva-window PRIVATE -Wl,-Bsymbolic
    -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/module/exports.map)
  # Nothing of the program; a sanitizer's runtime is the program's, so only
  # then may it leave names open.
  if(NOT TORVA_SANITIZE)
    target_link_options(torva-window PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET torva-window APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/module/exports.map)
  set_target_properties(torva-window PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Its own libstdc++ as well, hidden like the program's: the shared
  # library's pages were a megabyte of the window's resident memory.
  if(TORVA_STATIC_LIBSTDCXX AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(torva-window PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,libstdc++.a)
  endif()
  install(TARGETS torva-window LIBRARY DESTINATION lib/torva)
elseif(TARGET torva_window)
  set(window_libraries torva_window)
  set(window_defines TORVA_WINDOW_LINKED=1)
endif()
# The page's canvas (src/frontend/web, linked into its program).
if(EMSCRIPTEN)
  set(window_built ON)
endif()
# Each key name fits the help screen's line: eight cells, six for the
# abandon key, nine for the quit key.
torva_frontend(window BUILT ${window_built}
  FACTORY make_window_host
  TRIED 1
  KEYS "Arrows|Space|0 / Ins|Enter|F1 / End|Home|Esc|Shift+Esc"
  LIBRARIES ${window_libraries}
  HOST_SOURCES ${window_host}
  HOST_DEFINES ${window_defines}
  MISSING "this torva was built without the window front-end (libsdl2-dev)")
