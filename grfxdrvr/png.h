// The graphics screen as a PNG image: the exact 640 x 350 raster, each pixel
// the RGB of its palette index (8-bit RGB, no scaling to the 4:3 shape), so a
// saved picture can be compared pixel for pixel with the raster.
#ifndef GRFXDRVR_PNG_H_
#define GRFXDRVR_PNG_H_

#include <string>
#include <vector>

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

// The file a window saves on the key S, in the current folder.
constexpr const char* kPictureFile = "TRENDLN.PNG";

// The raster encoded as a PNG file's bytes; empty if libpng fails.
//   a cleared screen -> a 640 x 350 black PNG
std::string png_bytes(const Screen& screen);

// Writes png_bytes(screen) to `path`, replacing it; false when the file cannot
// be written (errno tells why).
bool save_png(const Screen& screen, const std::string& path);

// Any PNG file's bytes as RGB pixels row by row, for reading pictures back.
// False when the bytes are no PNG image.
//   decode_png(png_bytes(screen)) -> 640 x 350, pixel i = kPalette[screen.pixels[i]]
bool decode_png(const std::string& bytes, std::vector<Rgb>* pixels, int* width, int* height);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_PNG_H_
