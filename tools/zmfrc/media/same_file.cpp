#include "tools/zmfrc/media/same_file.h"

#include <filesystem>

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty() || a == "-" || b == "-") return false;
  std::error_code ec;
  const fs::file_status sa = fs::status(a, ec);
  const fs::file_status sb = fs::status(b, ec);
  if (fs::exists(sa) != fs::exists(sb)) return false;
  if (fs::exists(sa)) {
    return fs::is_regular_file(sa) && fs::is_regular_file(sb) && fs::equivalent(a, b, ec) && !ec;
  }
  // Neither exists: the same place once made. A dangling symbolic link is followed to where it
  // points, as writing through it would.
  const auto place = [](const std::string& p) {
    std::error_code e;
    fs::path path = fs::absolute(p, e);
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, e)); ++hops) {
      const fs::path target = fs::read_symlink(path, e);
      path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return fs::weakly_canonical(path, e).lexically_normal();
  };
  return place(a) == place(b);
}
