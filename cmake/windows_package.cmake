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

# The Windows installer beside the zip: orvane-<version>-<arch>.msi, made with wixl (Debian's
# msitools) by `cmake --build … --target orvane-msi`, which scripts/build-windows.sh runs. The
# uninstall entry's publisher is a build-time text with a placeholder default, its link the
# program's homepage.
set(ORVANE_PUBLISHER "Orvane Maintainers" CACHE STRING "Publisher in the Windows installer's uninstall entry")
if(ORVANE_PUBLISHER STREQUAL "" OR ORVANE_PUBLISHER MATCHES "[\n\t]")
  message(FATAL_ERROR "ORVANE_PUBLISHER must be one line of text")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(orvane_msi_arch x64)
else()
  set(orvane_msi_arch x86)
endif()
set(orvane_msi ${PROJECT_BINARY_DIR}/orvane-${PROJECT_VERSION}-${orvane_windows_arch}.msi)
# The program goes in stripped, as into the zip.
set(orvane_msi_exe ${PROJECT_BINARY_DIR}/msi/orvane.exe)
add_custom_command(OUTPUT ${orvane_msi}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/msi
  COMMAND ${CMAKE_STRIP} -o ${orvane_msi_exe} $<TARGET_FILE:orvane>
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/windows/make-msi.sh ${orvane_msi_arch} ${PROJECT_VERSION}
          ${ORVANE_PUBLISHER} ${ORVANE_HOMEPAGE_URL} ${orvane_msi_exe}
          ${PROJECT_SOURCE_DIR}/resources/orvane.ico ${orvane_msi}
  DEPENDS orvane ${PROJECT_SOURCE_DIR}/packaging/windows/orvane.wxs
          ${PROJECT_SOURCE_DIR}/packaging/windows/make-msi.sh ${PROJECT_SOURCE_DIR}/resources/orvane.ico
  COMMENT "Making the Windows installer ${orvane_msi}"
  VERBATIM)
add_custom_target(orvane-msi DEPENDS ${orvane_msi})
