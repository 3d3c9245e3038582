# Configures the project in WORK with VARIABLE set to the bytes TEXT_HEX spells, and checks the
# outcome: with EXPECT empty the configure step must succeed; otherwise it must fail and its
# error output must contain EXPECT.
#   cmake -DSOURCE=<dir> -DWORK=<dir> -DGENERATOR=<name> -DVARIABLE=<name> -DTEXT_HEX=<hex>
#         -DEXPECT=<text> [-DTOOLCHAIN=<file>] -P configure_with_text.cmake
# TOOLCHAIN is the cross build's toolchain file, so the project is configured as it is built.
cmake_minimum_required(VERSION 3.25)

set(text "")
string(LENGTH "${TEXT_HEX}" size)
set(i 0)
while(i LESS size)
  string(SUBSTRING "${TEXT_HEX}" ${i} 2 byte)
  math(EXPR value "0x${byte}")
  string(ASCII ${value} char)
  string(APPEND text "${char}")
  math(EXPR i "${i} + 2")
endwhile()

set(toolchain)
if(TOOLCHAIN)
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
file(REMOVE_RECURSE "${WORK}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -G "${GENERATOR}" -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF
          ${toolchain} "-D${VARIABLE}=${text}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
# Error messages are wrapped at spaces; join the lines again before looking for EXPECT.
string(REGEX REPLACE "\n +" " " joined "${errors}")
file(REMOVE_RECURSE "${WORK}")

if(EXPECT STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring with ${VARIABLE}=\"${text}\" failed:\n${errors}")
  endif()
  message("configuring with ${VARIABLE}=\"${text}\" succeeds")
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "configuring with ${VARIABLE}=\"${text}\" succeeded; it should have stopped with: ${EXPECT}")
endif()
string(FIND "${joined}" "${EXPECT}" at)
if(at LESS 0)
  message(FATAL_ERROR "configuring with ${VARIABLE} failed, but without \"${EXPECT}\":\n${errors}")
endif()
message("configuring with ${VARIABLE} stops as it should:\n${errors}")
