# The page (make web): the game's libraries as every build has them,
# compiled by Emscripten (emcmake cmake). Included before the options, which
# it sets for a browser: no window, terminal or image readers, no tests.
# src/frontend/web/CMakeLists.txt adds the page itself.
set(TORVA_WINDOW OFF)
set(TORVA_BENCH OFF)
set(TORVA_FUZZ OFF)

# -Oz, and no -g: the debug sections would ship in torva.wasm. -Oz makes
# the program 24 KB smaller in gzip than -O2, and the game asks little of
# the machine. The game throws ProgramExit, so exceptions are on.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
set(CMAKE_CXX_FLAGS_RELEASE -Oz)
add_link_options(-Oz)
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Only torva_play (src/host/run.cpp) catches: ProgramExit, the game's end.
# Every other call that may throw is then a plain call rather than one
# through the runtime's JavaScript wrapper: the program is 31 KB smaller in
# gzip and starts quicker. An exception on its way there runs no destructor
# of the functions it leaves: nothing read after the game's end depends on
# one, and the page drops the instance after its run, with what they would
# have freed.
set(TORVA_CATCHING "SHELL:-sEXCEPTION_CATCHING_ALLOWED=[torva_play]")
add_compile_options(${TORVA_CATCHING})
add_link_options(${TORVA_CATCHING})

# mksjis, mkfont, mkpictures and mkoptions run during the build, so they are the
# host's programs: from TORVA_HOST_TOOLS when it names a folder that holds
# them (a native build tree will do), else built here by the host's compiler.
set(TORVA_HOST_TOOLS "" CACHE PATH "Folder of natively built mksjis, mkfont, mkpictures and mkoptions")
set(TORVA_HOST_CXX c++ CACHE STRING "The host's C++ compiler, for the build's tools")
set(TORVA_TOOLS mksjis mkfont mkpictures mkoptions)
if(TORVA_HOST_TOOLS)
  add_custom_target(torva_host_tools)
  foreach(tool IN LISTS TORVA_TOOLS)
    # A native tree has mkfont in src/machine.
    find_program(TORVA_HOST_${tool} ${tool} PATHS ${TORVA_HOST_TOOLS} ${TORVA_HOST_TOOLS}/src/machine
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  endforeach()
else()
  include(ExternalProject)
  # host/: the browser tests make their packs with host/mkpictures.
  set(tools_dir ${CMAKE_BINARY_DIR}/host)
  set(tool_files)
  foreach(tool IN LISTS TORVA_TOOLS)
    set(TORVA_HOST_${tool} ${tools_dir}/${tool})
    list(APPEND tool_files ${tools_dir}/${tool})
  endforeach()
  ExternalProject_Add(torva_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host_tools
    BINARY_DIR ${tools_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TORVA_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
               -DTORVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}
               -DTORVA_FRONTEND_NAMES=${PROJECT_BINARY_DIR}/generated/frontend_names.cpp
    INSTALL_COMMAND ""
    # Its own make decides what is out of date.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${tool_files})
endif()
foreach(tool IN LISTS TORVA_TOOLS)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${TORVA_HOST_${tool}})
endforeach()
