// The second translation unit of the C++ client: a lean <windows.h> alone first, then the header.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "ZMFramerateConverter.h"

const GUID* OtherUnitFilterIid() { return &IID_IZMFramerateConverter; }
const GUID* OtherUnitFillIid() { return &IID_IZMFillFrame; }
