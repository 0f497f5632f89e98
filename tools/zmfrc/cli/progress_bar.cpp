/*
 * Redraws one terminal line over itself, starting with a carriage return and padding with spaces
 * to cover a longer line before it. Update and Finish draw through stdio, while ClearProgressLine
 * can run in a signal handler and so uses only write and an atomic. The two sides share the drawn
 * width: the bar keeps its own copy and publishes it in shownWidth.
 */
#include "tools/zmfrc/cli/progress_bar.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// The width of the line on the terminal now (0: none), for ClearProgressLine.
std::atomic<size_t> shownWidth{0};
static_assert(std::atomic<size_t>::is_always_lock_free, "read in a signal handler");

}  // namespace

std::string ProgressLine(int64_t done, int64_t total, double elapsed) {
  constexpr int kBar = 20;
  const double fps = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
  char text[160];
  if (total > 0) {
    const int64_t clamped = done < total ? done : total;
    // Rounds down, so the bar fills only when done reaches total: 120 of 300 gives 120 * 20 / 300
    // = 8 marks.
    const int filled = static_cast<int>(clamped * kBar / total);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBar - filled), '.');
    const double left = fps > 0 ? static_cast<double>(total - clamped) / fps : 0.0;
    const auto seconds = static_cast<long long>(left + 0.5);
    std::snprintf(text, sizeof text, "[%s] %lld/%lld frames  %.1f fps  %lld:%02lld left",
                  bar.c_str(), static_cast<long long>(done), static_cast<long long>(total), fps,
                  seconds / 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld frames  %.1f fps", static_cast<long long>(done), fps);
  }
  return text;
}

ProgressBar::ProgressBar(int64_t total) : enabled_(isatty(2) != 0), total_(total) {}

void ProgressBar::Update(int64_t done, double elapsed) {
  // lastDrawn_ starts negative, so the first call draws at once; later ones wait until 0.2 s have
  // passed.
  if (!enabled_ || (lastDrawn_ >= 0 && elapsed - lastDrawn_ < 0.2)) return;
  lastDrawn_ = elapsed;
  const std::string line = ProgressLine(done, total_, elapsed);
  std::fprintf(stderr, "\r%s%*s", line.c_str(),
               static_cast<int>(lastWidth_ > line.size() ? lastWidth_ - line.size() : 0), "");
  std::fflush(stderr);
  lastWidth_ = line.size();
  shownWidth = lastWidth_;
}

void ProgressBar::Finish() {
  if (!enabled_ || lastWidth_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(lastWidth_), "");
  std::fflush(stderr);
  lastWidth_ = 0;
  shownWidth = 0;
}

void ClearProgressLine() {
  size_t width = shownWidth.exchange(0);
  if (width == 0) return;
  char spaces[64];
  std::memset(spaces, ' ', sizeof spaces);
  ssize_t ignored = write(2, "\r", 1);
  // Blanks go out in chunks of at most 64: a width of 100 takes 64, then 36.
  for (; width > 0; width -= width < sizeof spaces ? width : sizeof spaces)
    ignored = write(2, spaces, width < sizeof spaces ? width : sizeof spaces);
  ignored = write(2, "\r", 1);
  (void)ignored;
}
