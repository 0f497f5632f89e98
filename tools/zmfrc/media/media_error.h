// The one error type of the media code: a message that names what is wrong.
#pragma once

#include <stdexcept>
#include <string>

// Thrown by readers, writers and parsers; the command prefixes the file name and prints it.
class MediaError : public std::runtime_error {
 public:
  explicit MediaError(const std::string& what) : std::runtime_error(what) {}
};

// An input, output or setting that cannot be used at all, found before the conversion runs
// (the command exits with status 2 for it, as for a bad command line).
class UnusableError : public MediaError {
 public:
  explicit UnusableError(const std::string& what) : MediaError(what) {}
};

// The system's reason for the errno err, in words for a message: "no space left on the device",
// "permission denied"; for an errno without words of its own, strerror's, lower case.
std::string SystemReason(int err);
