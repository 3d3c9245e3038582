# Runs orvane-skingen into WORK and compares every file it wrote with the committed one under
# COMMITTED (the resources folder), byte for byte; a file it no longer writes fails too.
#   cmake -DGENERATOR=<orvane-skingen> -DCOMMITTED=<resources> -DWORK=<dir> [-DEMULATOR=<command>]
#         -P reproduce_skin.cmake
# EMULATOR runs a cross build's generator (its words separated by spaces).
cmake_minimum_required(VERSION 3.25)

set(files bitmaps/101_close.bmp bitmaps/102_corner.bmp bitmaps/103_strip.bmp bitmaps/104_button.bmp
          bitmaps/separator.bmp icon.bmp orvane.ico)
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${emulator} "${GENERATOR}" "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "orvane-skingen failed (${result}):\n${output}")
endif()
file(GLOB_RECURSE written RELATIVE "${WORK}" "${WORK}/*")
list(SORT written)
set(expected ${files})
list(SORT expected)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "orvane-skingen wrote ${written}, not the embedded files ${expected}")
endif()
set(differing)
foreach(name IN LISTS files)
  file(SHA256 "${COMMITTED}/${name}" committed)
  file(SHA256 "${WORK}/${name}" made)
  if(NOT committed STREQUAL made)
    list(APPEND differing ${name})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "orvane-skingen draws ${differing} otherwise than committed; redraw them with the "
                      "skin-images target if the drawing changed on purpose.\n${output}")
endif()
message("The skin bitmaps and the icon come out of orvane-skingen unchanged.\n${output}")
