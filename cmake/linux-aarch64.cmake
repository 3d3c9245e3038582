# Cross-building the Linux program for arm64 with Debian's cross compiler
# (crossbuild-essential-arm64) against the arm64 libraries of a multiarch system, the programs
# built here run by qemu-user. qemu is given the system root as its library prefix: arm64's
# loader and libraries sit in their multiarch folders there, and a second root
# (/usr/aarch64-linux-gnu) would mix two loaders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)
# pkg-config reads the arm64 libraries' files (the build machine's own would give its flags).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triple}/pkgconfig:/usr/share/pkgconfig)
