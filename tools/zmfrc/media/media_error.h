// The one error type of the media code: a message that names what is wrong.
#pragma once

#include <stdexcept>
#include <string>

// Thrown by readers, writers and parsers; the command prefixes the file name and prints it.
class MediaError : public std::runtime_error {
 public:
  explicit MediaError(const std::string& what) : std::runtime_error(what) {}
};
