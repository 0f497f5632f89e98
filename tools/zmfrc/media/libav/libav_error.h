// Errors of the code that runs FFmpeg's libraries.
#pragma once

#include <string>

#include "tools/zmfrc/media/media_error.h"

// FFmpeg's text for an error code ("Invalid data found when processing input").
std::string AvErrorText(int error);

// Silences FFmpeg's own logging once: the command reports each problem on one line itself.
void QuietLibav();
