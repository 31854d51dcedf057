// SPDX-License-Identifier: MIT
// The graphics screen as a PNG image, each pixel the RGB of its palette index
// (8-bit RGB): the exact 640 x 350 raster, or the picture at another size as a
// window shows it (scale.h), with text chunks that say what it shows.
#ifndef GRFXDRVR_PNG_H_
#define GRFXDRVR_PNG_H_

#include <string>
#include <vector>

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

// The first name a window saves to on the key S, in the current folder; the
// next saves take kPictureStem + "-2" + kPictureExtension and so on.
constexpr const char* kPictureFile = "TRENDLN.PNG";
constexpr const char* kPictureStem = "TRENDLN";
constexpr const char* kPictureExtension = ".PNG";
// A vector picture's (SVG) names: TRENDLN.SVG, TRENDLN-2.SVG, ...
constexpr const char* kVectorExtension = ".SVG";
// How many names a save tries before it gives up.
constexpr int kMaxPictureNumber = 9999;

// A tEXt chunk: a keyword of 1 to 79 Latin-1 characters and its text.
struct PngText {
  std::string key, text;
};

// The raster encoded as a PNG file's bytes; empty if libpng fails.
//   a cleared screen -> a 640 x 350 black PNG
std::string png_bytes(const Screen& screen);
// The picture at w x h (scaled_rgb()) with the text chunks.
//   1280, 960, {{"Title", "trendln - order 2 fit"}} -> a 1280 x 960 PNG titled so
std::string png_bytes(const Screen& screen, int w, int h, const std::vector<PngText>& texts);

// The n-th name of a saved picture: 1 -> "TRENDLN.PNG", 2 -> "TRENDLN-2.PNG";
// with kVectorExtension 2 -> "TRENDLN-2.SVG".
std::string picture_name(int n, const char* extension = kPictureExtension);

// Writes `bytes` to the first of picture_name(1), (2), ... in `folder` that
// does not exist (created exclusively, so nothing is ever overwritten), and
// sets *name to the name taken. False when the file cannot be written or all
// kMaxPictureNumber names are taken (errno tells why; EEXIST for the last).
bool save_new_file(const std::string& folder, const std::string& bytes, std::string* name,
                   const char* extension = kPictureExtension);

// Any PNG file's bytes as RGB pixels row by row, for reading pictures back.
// False when the bytes are no PNG image.
//   decode_png(png_bytes(screen)) -> 640 x 350, pixel i = kPalette[screen.pixels[i]]
bool decode_png(const std::string& bytes, std::vector<Rgb>* pixels, int* width, int* height);
// The text chunks of a PNG file's bytes, in order; empty for no PNG.
std::vector<PngText> png_texts(const std::string& bytes);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_PNG_H_
