# Runs orvane-glyphgen on the font into WORK and compares what it wrote with the committed
# files in COMMITTED, byte for byte.
#   cmake -DGENERATOR=<orvane-glyphgen> -DFONT=<uming.ttc> -DCOMMITTED=<dir> -DWORK=<dir> -P reproduce_table.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT FONT OR NOT EXISTS "${FONT}")
  message("skipped: the font the glyph table is made from (uming.ttc of fonts-arphic-uming) is not installed")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${GENERATOR}" "${FONT}" "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "orvane-glyphgen failed (${result}):\n${output}")
endif()
foreach(name uming12.glyphs coverage.txt)
  file(SHA256 "${COMMITTED}/${name}" committed)
  file(SHA256 "${WORK}/${name}" made)
  if(NOT committed STREQUAL made)
    message(FATAL_ERROR "${name} made from ${FONT} differs from the committed one; remake it with the "
                        "glyph-table target if the font changed on purpose.\n${output}")
  endif()
endforeach()
message("The glyph table and its coverage list come out of ${FONT} unchanged.\n${output}")
