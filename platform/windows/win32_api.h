#pragma once
// <windows.h> for the files of this folder, included after the program's own headers. Its
// macros that would rename or replace names of ours are taken back here.
#include <windows.h>

#undef GlobalMemoryStatus
#undef RGB
