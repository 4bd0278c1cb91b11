# The headless front-end: virtual time, scripted input, nothing shown. Its
# host is the tests' and the fuzzers' too, so it is of torva_frontend.
target_sources(torva_frontend PRIVATE ${CMAKE_CURRENT_LIST_DIR}/headless.cpp)
# The PC-98's own key names: a script's words.
torva_frontend(headless
  FACTORY make_headless_host
  KEYS "Cursor|SPACE|KP0|RETURN|HELP|HOME|ESC|SHIFT+ESC")
