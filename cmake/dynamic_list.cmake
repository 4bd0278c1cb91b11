# cmake -DNM=nm -DMODULE=torva-window.so -DOUT=list -P dynamic_list.cmake
# Writes a linker dynamic list of what MODULE takes from the program (its
# undefined symbols of no versioned library): the program exports those
# and nothing else.
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(text "{\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^ *[Uw] ([^ @]+)$")
    string(APPEND text "  ${CMAKE_MATCH_1};\n")
  endif()
endforeach()
string(APPEND text "};\n")
file(WRITE ${OUT}.new "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})
