// Whether two paths name one file, so that a run never writes over what it reads or writes.
#pragma once

#include <string>

// True when a and b are one regular file that exists (through another spelling, a symbolic
// link or a hard link), or one path that does not exist yet (spelled differently, or through
// linked directories). Devices, pipes and directories are never the same file here: writing two
// reports to /dev/null loses nothing. "-" is not a path and is never the same file.
bool SameFile(const std::string& a, const std::string& b);
