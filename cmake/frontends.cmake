# The front-ends --frontend chooses from: each folder src/frontend/NAME/ with
# a frontend.cmake is one, which builds what it needs and states its row with
# torva_frontend(). torva_frontend_table() then writes the host's table from
# the rows (src/host/frontend_table.h), so that --frontend, --help, the
# settings file and the help screen's key names all follow it.
#
#   torva_frontend(NAME
#     FACTORY function   frontend::function(const FrontendOptions&, ScriptFeed*,
#                        StartError*) makes its host (frontend/factory.h)
#     KEYS "a|b|..."     what the help screen calls the keys: move, select,
#                        cancel, mix, help, shell, abandon, quit
#     [TRIED N]          tried N-th when --frontend is not given (else only
#                        when named)
#     [LIBRARIES lib...] what the host links for it
#     [HOST_SOURCES f...] sources compiled into the host for it
#     [HOST_DEFINES d...]
#     [BUILT bool]       whether its factory is built (default ON); if not,
#     [MISSING "why"]    the factory says this (status 2: not in this build)
#   )

function(torva_frontend name)
  cmake_parse_arguments(F "" "BUILT;FACTORY;KEYS;TRIED;MISSING" "LIBRARIES;HOST_SOURCES;HOST_DEFINES" ${ARGN})
  if(NOT name MATCHES "^[a-z][a-z0-9-]*$")
    message(FATAL_ERROR "front-end ${name}: a name is lower-case letters, digits and -")
  endif()
  if(NOT F_FACTORY MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "front-end ${name}: FACTORY names a C++ function")
  endif()
  string(REPLACE "|" ";" keys "${F_KEYS}")
  list(LENGTH keys key_count)
  if(NOT key_count EQUAL 8)
    message(FATAL_ERROR "front-end ${name}: KEYS has ${key_count} names, not 8")
  endif()
  if(NOT F_TRIED)
    set(F_TRIED 0)
  endif()
  if(NOT DEFINED F_BUILT)
    set(F_BUILT ON)
  endif()
  if(F_BUILT)
    set(F_BUILT ON)
  else()
    set(F_BUILT OFF)
  endif()
  if(NOT F_MISSING)
    set(F_MISSING "this torva was built without the ${name} front-end")
  endif()
  get_property(rows GLOBAL PROPERTY TORVA_FRONTEND_NAMES)
  if(name IN_LIST rows)
    message(FATAL_ERROR "front-end ${name}: two rows of that name")
  endif()
  set_property(GLOBAL APPEND PROPERTY TORVA_FRONTEND_NAMES ${name})
  foreach(field FACTORY KEYS TRIED MISSING BUILT)
    set_property(GLOBAL PROPERTY TORVA_FRONTEND_${field}_${name} "${F_${field}}")
  endforeach()
  if(F_BUILT)
    set_property(GLOBAL APPEND PROPERTY TORVA_FRONTEND_LIBRARIES ${F_LIBRARIES})
    set_property(GLOBAL APPEND PROPERTY TORVA_FRONTEND_HOST_SOURCES ${F_HOST_SOURCES})
    set_property(GLOBAL APPEND PROPERTY TORVA_FRONTEND_HOST_DEFINES ${F_HOST_DEFINES})
  endif()
endfunction()

# A C++ string literal of text (the rows' words are plain ASCII).
function(torva_cxx_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Writes the table of the rows stated into OUT (a C++ source), their names
# into frontend_names.cpp beside it and, for tools/layers.py, the
# front-ends' libraries into frontend_libraries.txt of the build.
function(torva_frontend_table out)
  get_property(names GLOBAL PROPERTY TORVA_FRONTEND_NAMES)
  # In the order tried unnamed, then those only named, by name.
  set(tried)
  set(named)
  foreach(name IN LISTS names)
    get_property(n GLOBAL PROPERTY TORVA_FRONTEND_TRIED_${name})
    if(n GREATER 0)
      # Zero-padded, so that the sort is by number.
      string(LENGTH "${n}" digits)
      string(SUBSTRING "000000${n}" ${digits} 6 key)
      list(APPEND tried "${key}:${name}")
    else()
      list(APPEND named ${name})
    endif()
  endforeach()
  list(SORT tried)
  list(SORT named)
  set(order)
  foreach(t IN LISTS tried)
    string(REGEX REPLACE "^[0-9]+:" "" name "${t}")
    list(APPEND order ${name})
  endforeach()
  list(APPEND order ${named})

  set(decls "")
  set(fallbacks "")
  set(table "")
  foreach(name IN LISTS order)
    foreach(field FACTORY KEYS TRIED MISSING BUILT)
      get_property(${field} GLOBAL PROPERTY TORVA_FRONTEND_${field}_${name})
    endforeach()
    string(APPEND decls "HostFactoryFunction ${FACTORY};\n")
    if(NOT BUILT)
      torva_cxx_string(why "${MISSING}")
      string(APPEND fallbacks "std::unique_ptr<machine::Host> ${FACTORY}(const FrontendOptions&, ScriptFeed*, StartError* error) {\n"
        "  error->why = ${why};\n  error->missing = true;\n  return nullptr;\n}\n")
    endif()
    set(key_list "")
    string(REPLACE "|" ";" keys "${KEYS}")
    foreach(k IN LISTS keys)
      torva_cxx_string(k "${k}")
      string(APPEND key_list "${k}, ")
    endforeach()
    string(REGEX REPLACE ", $" "" key_list "${key_list}")
    if(TRIED GREATER 0)
      set(unnamed true)
    else()
      set(unnamed false)
    endif()
    string(APPEND table "      {\"${name}\", ${FACTORY}, ${unnamed}, {${key_list}}},\n")
  endforeach()
  string(CONCAT text "// Written by CMake (cmake/frontends.cmake) from src/frontend/*/frontend.cmake.\n"
    "#include \"host/frontend_table.h\"\n\nnamespace frontend {\n\n${decls}\n${fallbacks}\n"
    "const std::vector<FrontEndRow>& frontend_table() {\n"
    "  static const std::vector<FrontEndRow> table = {\n${table}  };\n  return table;\n}\n\n}  // namespace frontend\n")
  # Written only when it changes, so that a new configure rebuilds nothing.
  file(WRITE ${out}.new "${text}")
  configure_file(${out}.new ${out} COPYONLY)

  # The names alone, for the build's tools of a cross build too.
  set(name_list "")
  foreach(name IN LISTS order)
    string(APPEND name_list "\"${name}\", ")
  endforeach()
  string(CONCAT text "// Written by CMake (cmake/frontends.cmake) from src/frontend/*/frontend.cmake.\n"
    "#include \"host/frontend_names.h\"\n\nnamespace frontend {\n\n"
    "std::string frontend_names(const std::string& between, const std::string& last) {\n"
    "  static const char* const names[] = {${name_list}};\n"
    "  constexpr size_t count = sizeof names / sizeof names[0];\n"
    "  std::string s;\n"
    "  for (size_t i = 0; i < count; ++i) s += (i == 0 ? \"\" : i + 1 == count ? last : between) + names[i];\n"
    "  return s;\n}\n\n}  // namespace frontend\n")
  get_filename_component(dir ${out} DIRECTORY)
  file(WRITE ${dir}/frontend_names.cpp.new "${text}")
  configure_file(${dir}/frontend_names.cpp.new ${dir}/frontend_names.cpp COPYONLY)

  get_property(libs GLOBAL PROPERTY TORVA_FRONTEND_LIBRARIES)
  set(lines "")
  foreach(lib IN LISTS libs)
    string(APPEND lines "${lib}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/frontend_libraries.txt.new "${lines}")
  configure_file(${CMAKE_BINARY_DIR}/frontend_libraries.txt.new ${CMAKE_BINARY_DIR}/frontend_libraries.txt COPYONLY)
endfunction()
