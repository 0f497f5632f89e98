// What the filter mapper is told about the filter: its name, merit and the filter's own
// description of its two pins.
#pragma once

#include "platform/win32.h"
#include "baseclasses/registration.h"
#include "filter/pin_setup.h"
#include "include/ZMFramerateConverter.h"

inline const AMOVIESETUP_FILTER sudFramerateConverter = {
    &CLSID_ZMFramerateConverter, L"Zelmar Frame Rate Converter", MERIT_UNLIKELY, 2, sudPins,
};
