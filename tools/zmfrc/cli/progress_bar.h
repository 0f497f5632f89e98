// The progress line drawn on a terminal while a conversion runs.
#pragma once

#include <cstdint>
#include <string>

// "[#######.............]  120/300 frames  452.1 fps  0:02 left" for `done` of `total` input
// frames after `elapsed` seconds; total -1 (unknown) leaves out the bar and the time left.
std::string ProgressLine(int64_t done, int64_t total, double elapsed);

// Redraws the line on standard error at most a few times a second, and only when standard
// error is a terminal; Finish clears it.
class ProgressBar {
 public:
  explicit ProgressBar(int64_t total);
  void Update(int64_t done, double elapsed);
  void Finish();

 private:
  bool enabled_ = false;
  int64_t total_ = -1;
  double lastDrawn_ = -1.0;
  size_t lastWidth_ = 0;
};

// Clears the progress line when one is drawn, so that a message can start on a clean line.
// Safe in a signal handler.
void ClearProgressLine();
