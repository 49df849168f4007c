// GoogleTest for Win32 tests. wineg++ defines the Windows platform macros, which would make
// GoogleTest configure itself for Windows; the Linux build of the library is what we link, so
// hide the macros while its headers are read.
#pragma once

#pragma push_macro("_WIN32")
#pragma push_macro("_WIN64")
#pragma push_macro("WIN32")
#pragma push_macro("__WIN32__")
#undef _WIN32
#undef _WIN64
#undef WIN32
#undef __WIN32__
#include <gtest/gtest.h>
#pragma pop_macro("__WIN32__")
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN64")
#pragma pop_macro("_WIN32")
