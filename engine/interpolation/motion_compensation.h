// Motion-compensated pictures between two inputs.
//
// The picture to make is cut into the blocks of the full-size motion fields. Each block picks
// the vector that best matches the earlier picture, seen from the block back along the vector,
// against the later one, seen forward along it; candidates are the forward and the turned-round
// backward vectors of the block and its four neighbours. Where the two sides do not match
// (an occlusion), the side whose own field found a match along the vector is taken alone, and
// a side that falls outside the picture is left out; where neither explains the block, its
// confidence drops and it fades to the blend of the two inputs. Every output sample mixes the
// predictions of the four blocks around it, weighted by its distance to their centres (overlapped
// blocks), so block edges do not show.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/interpolation/interpolation_picture.h"
#include "engine/interpolation/motion_search.h"

// Mean absolute difference (8-bit luma) up to which a match is trusted fully, and from which
// it is not trusted at all.
inline constexpr int kGoodMatch = 5;
inline constexpr int kBadMatch = 24;
// Mean absolute difference up to which a side's own match along the vector lets it be taken
// alone (an occlusion); above it the vector may be a guess (fresh detail, noise).
inline constexpr int kSideMatch = 20;

// How one block of the made picture is built.
struct BlockPlan {
  MotionVector vector;         // full-size quarter samples, from the earlier to the later picture
  int32_t earlierShare = 128;  // of 256: the earlier picture's part of the compensated prediction
  int32_t confidence = 256;    // of 256: the compensated part; the rest is the plain blend
};

struct PlanGrid {
  int cols = 0;
  int rows = 0;
  std::vector<BlockPlan> plans;
};

struct PicturePair {
  const LumaPyramid* earlierLuma = nullptr;
  const LumaPyramid* laterLuma = nullptr;
  const MotionField* forward = nullptr;   // full-size field from earlier to later
  const MotionField* backward = nullptr;  // from later to earlier
};

// The plans of the picture at phase / 256 (0..256) between the pair.
void PlanBlocks(const PicturePair& pair, int phase, PlanGrid& grid, BandPool& pool,
                const PixelKernels& kernels);

// The roads a run of output samples between two block centres may take, fastest first. A run
// whose four blocks move alike fetches each side once for the run (kSharedRun); a run whose
// sides all lie inside the picture fetches each block's sides once (kBlockRun); the general
// road predicts every sample on its own, edges repeated. All give the same values: a narrower
// choice forces the slower roads, to show that they agree.
enum class CompensationRoad : int32_t { kSharedRun = 0, kBlockRun = 1, kPerSample = 2 };

// Renders the picture at phase / 256 from the plans, every component of the layout, taking no
// road faster than `fastest`.
void CompensatePicture(const PictureLayout& layout, const PictureView& earlier,
                       const PictureView& later, const PlanGrid& grid, int phase,
                       const PictureTarget& out, BandPool& pool, const PixelKernels& kernels,
                       CompensationRoad fastest = CompensationRoad::kSharedRun);
