# Writes a C++ source holding the bytes of each resource file and the table of
# resources/embedded.h. Run as a build step:
#   cmake -DOUTPUT=<file.cpp> "-DENTRIES=<id>=<path>|<id>=<path>|..." -P embed.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT OUTPUT OR NOT ENTRIES)
  message(FATAL_ERROR "embed.cmake needs OUTPUT and ENTRIES")
endif()

string(REPLACE "|" ";" entries "${ENTRIES}")
# Sixteen bytes to a line (CMake's regular expressions have no {n} repeat).
string(REPEAT "0x..," 16 sixteen_bytes)
set(arrays "")
set(table "")
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} id)
  math(EXPR path_start "${eq} + 1")
  string(SUBSTRING "${entry}" ${path_start} -1 path)
  file(READ "${path}" hex HEX)
  if(hex STREQUAL "")
    message(FATAL_ERROR "resource ${id}: ${path} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n    " bytes "${bytes}")
  cmake_path(GET path FILENAME name)
  string(APPEND arrays "// ${name}\nconstexpr std::uint8_t kResource${id}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND table "    {${id}, kResource${id}},\n")
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Generated at build time from the resource files; edit those, not this.
#include \"resources/embedded.h\"

namespace resources::embedded {
namespace {

${arrays}}  // namespace

extern const File kFiles[] = {
${table}};
extern const std::size_t kFileCount = sizeof(kFiles) / sizeof(kFiles[0]);

}  // namespace resources::embedded
")
# Leave an unchanged file alone so that nothing recompiles needlessly.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
