// Our PNG files decode in ImageMagick to the pixels we wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/zmfrc/scratch_dir.h"
#include "tools/zmfrc/demo/png_writer.h"

namespace {

namespace fs = std::filesystem;

using PngInterop = ScratchDirTest;

TEST_F(PngInterop, ImageMagickDecodesOurPixels) {
  // A non-zero status, whether from a missing program or a timeout, skips the test instead of
  // failing it.
  if (std::system("timeout 30 convert -version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no ImageMagick";
  const fs::path& dir = dir_;
  // 1 × 1, and a picture whose data spans several stored blocks.
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{300, 100}}) {
    SCOPED_TRACE(w);
    RgbImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 3))};
    // The cast wraps at 256: byte 36 is 252 + 12 = 264, stored as 8.
    for (size_t i = 0; i < image.pixels.size(); ++i)
      image.pixels[i] = static_cast<uint8_t>(i * 7 + i / 3);
    const std::vector<uint8_t> png = EncodePng(image);
    {
      // The unnamed stream is closed at the end of this statement, so the file is fully written
      // before convert opens it.
      std::ofstream(dir / "p.png", std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()),
                 static_cast<std::streamsize>(png.size()));
    }
    const std::string command = "timeout 30 convert '" + (dir / "p.png").string() +
                                "' -depth 8 'rgb:" + (dir / "p.rgb").string() + "' >/dev/null 2>&1";
    // Stops here on failure, because p.rgb may still hold the picture from the pass before.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string decoded = ReadText(dir / "p.rgb");
    EXPECT_TRUE(std::vector<uint8_t>(decoded.begin(), decoded.end()) == image.pixels);
  }
}

}  // namespace
