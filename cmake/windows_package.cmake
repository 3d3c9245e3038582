# The Windows package: orvane.exe alone in a zip named for the version and the architecture.
# The program is linked statically and carries its resources, so nothing else goes with it.
install(TARGETS orvane RUNTIME DESTINATION .)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(orvane_windows_arch win64)
else()
  set(orvane_windows_arch win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_FILE_NAME "orvane-${PROJECT_VERSION}-${orvane_windows_arch}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
