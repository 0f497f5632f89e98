// The filter's two pins as the filter mapper is told about them, each listing the two
// registered media types. The input pin proposes the subtypes of rows 0 and 1 of
// sudPinTypes first.
#pragma once

#include "platform/win32.h"
#include "baseclasses/registration.h"

inline const AMOVIESETUP_MEDIATYPE sudPinTypes[2] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
};

inline const AMOVIESETUP_PIN sudPins[2] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 2, sudPinTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 2, sudPinTypes},
};
