// Win32, COM and DirectShow declarations for non-Windows hosts.
#pragma once

#include "platform/host/types.h"
#include "platform/host/mediatypes.h"
#include "platform/host/dialog.h"
