# The terminal front-end: text cells, 24-bit or 256 colours.
set(terminal_built OFF)
if(NOT EMSCRIPTEN)
  torva_layer(torva_terminal DIRS frontend/terminal)
  target_link_libraries(torva_terminal PUBLIC torva_frontend)
  set(terminal_built ON)
endif()
# Each key name fits the help screen's line (eight cells, six for the
# abandon key, nine for the quit key). Most terminals cannot show SHIFT:
# there ESC twice quickly quits.
torva_frontend(terminal BUILT ${terminal_built}
  FACTORY make_terminal_host
  TRIED 2
  KEYS "Arrows|Space|0 / Ins|Enter|F1 / End|Home|Esc|Esc Esc"
  LIBRARIES torva_terminal)
