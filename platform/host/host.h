// Win32, COM and DirectShow declarations for non-Windows hosts. Names, values,
// layouts and method orders are the Windows SDK's; functions named ZmHost...
// exist on this host only.
#pragma once

#include "platform/host/types.h"
#include "platform/host/results.h"
#include "platform/host/text.h"
#include "platform/host/sync.h"
#include "platform/host/memory.h"
#include "platform/host/module.h"
#include "platform/host/registry.h"
#include "platform/host/com.h"
#include "platform/host/stream.h"
#include "platform/host/mediatypes.h"
#include "platform/host/window.h"
#include "platform/host/directshow.h"
#include "platform/host/seeking.h"
#include "platform/host/filter_mapper.h"
#include "platform/host/property_pages.h"
#include "platform/host/dialog.h"
