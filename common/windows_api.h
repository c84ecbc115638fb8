// <windows.h> as the Windows-only sources include it: without its rarely
// used parts and without the min and max macros, which would rewrite
// std::min and std::max. It defines REG_SZ and its kin as macros, so it
// comes after key_store.h, whose constants have those names.
#pragma once

#ifndef _WIN32
#error "windows_api.h is for Windows builds only"
#endif

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
