// The one header that selects the platform: the Windows SDK headers that
// mingw-w64 ships, or our own layer for other hosts. No other file tests _WIN32.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <strmif.h>
#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <control.h>
#include <evcode.h>
#define ZM_HOST_PLATFORM 0
#else
#include "platform/host/host.h"
#define ZM_HOST_PLATFORM 1
#endif
