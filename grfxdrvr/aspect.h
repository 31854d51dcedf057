// SPDX-License-Identifier: MIT
// The 4:3 shape of the 640 x 350 screen on displays of other sizes.
//
// The screen was made for a 4:3 monitor, so its pixels are taller than wide:
// 640 x 350 is shown as 640 x 480 or larger. A window letterboxes the 4:3
// picture; the raster is first enlarged by whole factors (sharp,
// nearest-neighbour) to at least the picture's size and then smoothed down to
// it, so the 1-pixel lines stay crisp at any size.
#ifndef GRFXDRVR_ASPECT_H_
#define GRFXDRVR_ASPECT_H_

namespace grfxdrvr {

constexpr int kAspectWidth = 4, kAspectHeight = 3;

struct Rect {
  int x, y, w, h;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest 4:3 rectangle in an area of w x h, centred (black bars fill the
// rest). Sizes below 1 give an empty rectangle.
//   640 x 480  -> {0, 0, 640, 480}
//   1000 x 480 -> {180, 0, 640, 480}     bars left and right
//   640 x 600  -> {0, 60, 640, 480}      bars above and below
Rect letterbox(int w, int h);

// The whole factor by which `source` pixels are repeated so that they cover
// at least `dest` pixels; at least 1.
//   sharp_factor(480, 350) -> 2    sharp_factor(350, 350) -> 1
//   sharp_factor(1280, 640) -> 2   sharp_factor(100, 640) -> 1
int sharp_factor(int dest, int source);

// The initial window: 640 x 480 times the largest whole factor that fits in
// `fill` (a fraction) of the usable desktop, at least 1.
//   1920 x 1080 usable, fill 0.9 -> 1280 x 960
//   1024 x 768 usable            -> 640 x 480
Rect initial_window(int usable_w, int usable_h, double fill);

// The terminal cells a 4:3 picture takes from the top-left of a terminal of
// cols x rows cells of cell_w x cell_h pixels (use 1 x 2 when the terminal
// does not tell its pixel size); at least 1 x 1.
//   80 x 24, cells 1 x 2  -> 64 x 24     (the width is cut to the shape)
//   80 x 50, cells 1 x 2  -> 80 x 30
Rect terminal_picture(int cols, int rows, int cell_w, int cell_h);

// The pixels of a 4:3 sixel picture from the top-left of a terminal of
// cols x rows cells of cell_w x cell_h pixels; at least 1 x 1. The last row
// is kept free: a sixel image that reaches it scrolls the screen up a line.
//   80 x 24, cells 6 x 13  -> 398 x 299     (23 rows high)
//   71 x 22, cells 9 x 18  -> 504 x 378
Rect sixel_picture(int cols, int rows, int cell_w, int cell_h);

// A 4:3 rectangle shrunk, in its shape, to at most max_w x max_h (a
// terminal's largest image); unchanged when it fits.
//   {0, 0, 1333, 1000}, 1000 x 1000 -> {0, 0, 1000, 750}
//   {0, 0, 773, 580}, 1000 x 1000   -> unchanged
Rect within(const Rect& r, int max_w, int max_h);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_ASPECT_H_
