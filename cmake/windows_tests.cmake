# The unit tests of the Windows build: every portable unit test, and the tests of the Windows
# layer, in one orvane_unit_tests.exe that the test command runs under Wine. GoogleTest is
# built here from the sources Debian ships with libgtest-dev, for the cross compiler.
set(gtest_source /usr/src/googletest)
if(NOT EXISTS ${gtest_source}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${gtest_source} (package libgtest-dev)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Tests that read /proc, start Linux processes, check GBK with iconv or drive the X11 backend (its
# AT-SPI bridge included) stay on Linux; tests/windows checks the Windows side of the same.
set(linux_only endurance_test.cpp linux_memory_status_test.cpp linux_system_information_test.cpp
               linux_trim_test.cpp linux_space_block_test.cpp shell_open_test.cpp proc_readers_test.cpp
               links_test.cpp
               browser_command_test.cpp x11_pointer_test.cpp trim_faults_test.cpp gbk_iconv_test.cpp
               cgroup_limit_faults_test.cpp child_reaper_test.cpp standard_descriptors_test.cpp
               proc_faults_test.cpp atspi_mapping_test.cpp)
file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
foreach(name IN LISTS linux_only)
  list(REMOVE_ITEM unit_sources ${CMAKE_CURRENT_SOURCE_DIR}/unit/${name})
endforeach()
file(GLOB windows_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)

add_executable(orvane_unit_tests ${unit_sources} ${windows_sources})
target_include_directories(orvane_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(orvane_unit_tests SYSTEM PRIVATE ${STB_INCLUDE_DIR})  # to read PNGs back
target_link_libraries(orvane_unit_tests PRIVATE orvane_core orvane_windows_headers gtest gmock gtest_main psapi version
                                        oleacc)
target_compile_definitions(orvane_unit_tests PRIVATE ORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
  ORVANE_GLYPH_COVERAGE="${PROJECT_SOURCE_DIR}/resources/glyphs/coverage.txt"
  ORVANE_EXE="$<TARGET_FILE:orvane>" ORVANE_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  ORVANE_VERSION_MINOR=${PROJECT_VERSION_MINOR} ORVANE_VERSION_STRING="${PROJECT_VERSION}")
# The resource tests read the built program.
add_dependencies(orvane_unit_tests orvane)

# The screen reader's side of the accessibility tests under Wine (tests/wine): a client that
# reads orvane.exe's window through MSAA from another process. -luuid goes before -loleacc:
# the other order defines IID_IAccessible twice on x86-64.
add_executable(orvane_msaa_client ${CMAKE_CURRENT_SOURCE_DIR}/wine/windows/msaa_client.cpp)
target_link_libraries(orvane_msaa_client PRIVATE orvane_windows_headers uuid oleacc ole32 oleaut32)
