// SPDX-License-Identifier: MIT
// The raster at another size, as a window shows it.
//
// A window enlarges the raster by whole factors (each pixel a sharp block) and
// smooths that down to the picture's size; here each output pixel is the
// average of the raster area it covers, which is the same picture computed in
// one step: where the size is a whole multiple of the raster's, every pixel
// is a pure palette colour, and elsewhere a 1-pixel line keeps its full
// colour over most of its width and shades only at its edges.
#ifndef GRFXDRVR_SCALE_H_
#define GRFXDRVR_SCALE_H_

#include <vector>

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

// The raster as w x h RGB pixels, row by row (w, h at least 1).
//   640 x 350   -> the palette colours of the raster, pixel for pixel
//   1280 x 700  -> each raster pixel a 2 x 2 block of its colour
//   1280 x 960  -> columns doubled; each raster row 2.74 rows, shaded where
//                  it shares an output row with its neighbour
std::vector<Rgb> scaled_rgb(const Screen& screen, int w, int h);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_SCALE_H_
