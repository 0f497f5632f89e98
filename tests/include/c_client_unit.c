/* The second translation unit of the C client: <windows.h> alone first, then the header. */
#include <windows.h>

#include "ZMFramerateConverter.h"

const GUID* OtherUnitFilterIid(void) { return &IID_IZMFramerateConverter; }
const GUID* OtherUnitFillIid(void) { return &IID_IZMFillFrame; }
