/*
 * Turns FFmpeg error codes into text and silences its log.
 */
#include "tools/zmfrc/media/libav/libav_error.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

std::string AvErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(error, text, sizeof text) < 0) return "error " + std::to_string(error);
  return text;
}

void QuietLibav() {
  // The static's initialiser runs once, even with several threads calling.
  static const bool once = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)once;
}
