// Wide text to and from UTF-8 strings, for the host's calls into the system.
// Internal to platform/host.
#pragma once

#include <string>

#include "platform/host/types.h"

namespace zm_host {

std::string ToUtf8(LPCWSTR text);
std::wstring FromUtf8(const std::string& text);

}  // namespace zm_host
