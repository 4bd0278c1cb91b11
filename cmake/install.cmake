# Installing: the programs, the desktop entry, icons, AppStream metadata, man
# pages, bash completion and documents, laid out as Debian's games are
# (programs in PREFIX/games). docs/building.md, "Installing", lists every file.
include(GNUInstallDirs)
set(TORVA_GAMESDIR games CACHE STRING "Directory of the programs, relative to the prefix")
set(TORVA_INSTALL_LICENSE ON CACHE BOOL "Install LICENSE with the documents (a Debian package has its copyright file instead)")
set(TORVA_DIST ${PROJECT_SOURCE_DIR}/dist)

# --version says what project() says; debian/changelog is checked against it.
target_compile_definitions(torva_host PRIVATE TORVA_VERSION="${PROJECT_VERSION}")
# A browser build has nothing to install.
if(EMSCRIPTEN)
  return()
endif()

# The icon is drawn at build time from the game's own picture and blocks.
add_executable(mkicon ${PROJECT_SOURCE_DIR}/tools/mkicon.cpp)
target_link_libraries(mkicon PRIVATE torva_game)
set(TORVA_ICON_SIZES 16 32 48 64 128 256)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files ${icon_dir}/torva.svg)
foreach(size IN LISTS TORVA_ICON_SIZES)
  list(APPEND icon_files ${icon_dir}/torva-${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND mkicon ${icon_dir}
  DEPENDS mkicon
  COMMENT "Drawing the icon")
add_custom_target(torva_icons ALL DEPENDS ${icon_files})

install(TARGETS torva RUNTIME DESTINATION ${TORVA_GAMESDIR})
install(FILES ${TORVA_DIST}/torva.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TORVA_DIST}/org.torva.torva.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS TORVA_ICON_SIZES)
  install(FILES ${icon_dir}/torva-${size}.png RENAME torva.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${icon_dir}/torva.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TORVA_DIST}/man/torva.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${TORVA_DIST}/completion/torva DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# The README's links name docs/FILE.md: the documents keep that layout.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/building.md ${PROJECT_SOURCE_DIR}/docs/headless.md
  ${PROJECT_SOURCE_DIR}/docs/pictures.md ${PROJECT_SOURCE_DIR}/docs/playing.md ${PROJECT_SOURCE_DIR}/docs/web.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
if(TORVA_INSTALL_LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# torva-pack may be defined after this file is read, in any directory: its
# rules are added once the whole project is known.
function(torva_install_pack)
  if(TARGET torva-pack)
    install(TARGETS torva-pack RUNTIME DESTINATION ${TORVA_GAMESDIR})
    install(FILES ${TORVA_DIST}/man/torva-pack.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES ${TORVA_DIST}/completion/torva-pack DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL torva_install_pack)

# The libretro core where the system's front-ends look for cores, as
# Debian's libretro packages lay them out: the package's own (debian/rules);
# RetroArch does not look under /usr/local.
set(TORVA_INSTALL_LIBRETRO OFF CACHE BOOL "Install the libretro core in LIBDIR/libretro and its info file in DATADIR/libretro/info")
function(torva_install_libretro)
  if(TORVA_INSTALL_LIBRETRO AND TARGET torva_libretro)
    install(TARGETS torva_libretro LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/libretro)
    install(FILES ${PROJECT_BINARY_DIR}/torva_libretro.info DESTINATION ${CMAKE_INSTALL_DATADIR}/libretro/info)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL torva_install_libretro)

# Tests of what is installed: docs/building.md's list against a real install, the
# man pages against --help, the desktop entry's command as a menu starts it.
add_test(NAME install_layout
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_layout.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    $<TARGET_EXISTS:torva-pack>)
add_test(NAME install_man_pages
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/man_pages.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    $<TARGET_FILE:torva> $<$<TARGET_EXISTS:torva-pack>:$<TARGET_FILE:torva-pack>>)
add_test(NAME install_desktop_launch
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/desktop_launch.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:torva>)
# Named install_* as well, so that a package build (debian/rules) leaves
# them to make test: they run make, CMake and apt-cache of this machine.
# The package test's refusal to touch a torva the player installed (with
# dpkg stand-ins; the package test itself runs from make test-package).
add_test(NAME install_package_guard COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/package_guard.sh ${PROJECT_SOURCE_DIR})
# make play builds the game and its modules only.
add_test(NAME install_make_play COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/make_play.sh ${PROJECT_SOURCE_DIR})
# Every tool a test runs is installed by make test's own step.
add_test(NAME install_tools_audit COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/install/tools_audit.py ${PROJECT_SOURCE_DIR})
set_tests_properties(install_layout install_man_pages install_desktop_launch PROPERTIES SKIP_RETURN_CODE 77)
