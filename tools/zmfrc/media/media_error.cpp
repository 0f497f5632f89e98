/*
 * Turns errno values into phrases that fit inside a longer message, with fixed wording for the
 * listed errors and strerror's text for the rest.
 */
#include "tools/zmfrc/media/media_error.h"

#include <cctype>
#include <cerrno>
#include <cstring>

std::string SystemReason(int err) {
  switch (err) {
    case EPIPE:
      return "the reader of the pipe went away";
    case ENOSPC:
      return "no space left on the device";
#ifdef EDQUOT
    case EDQUOT:
      return "the disk quota is used up";
#endif
    case EFBIG:
      return "the file size limit is reached";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "the file system is read-only";
    case EIO:
      return "an input/output error on the device";
    default:
      break;
  }
  std::string text = std::strerror(err);
  // tolower is undefined for negative values, which a plain char gives for bytes above 127.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}
