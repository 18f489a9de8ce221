#pragma once
// Win32: the platform's own records and handles.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#if defined(DIB_BUILDING)
#define DIB_API __declspec(dllexport)
#else
#define DIB_API __declspec(dllimport)
#endif
