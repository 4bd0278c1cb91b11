# The built-in picture pack: tools/mkpictures draws the four pictures and
# their rgb.dat and writes them as one source file, embedded in torva_picture.
if(NOT TARGET mkpictures)
  add_executable(mkpictures ${PROJECT_SOURCE_DIR}/tools/mkpictures.cpp)
endif()
set(pack_out ${CMAKE_CURRENT_BINARY_DIR}/picture_pack_data.cpp)
add_custom_command(OUTPUT ${pack_out}
  COMMAND mkpictures --source ${pack_out}
  DEPENDS mkpictures
  COMMENT "Drawing the built-in picture pack")
target_sources(torva_picture PRIVATE ${pack_out})
# The pack is one long literal per file, longer than the 64 KiB the
# standard promises; both compilers take it, Clang says so under -Wpedantic.
set_source_files_properties(${pack_out} PROPERTIES COMPILE_OPTIONS -Wno-overlength-strings)
