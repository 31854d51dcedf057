#include "grfxdrvr/png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <vector>

#include "textio/files.h"

namespace grfxdrvr {
namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

void no_flush(png_structp) {}

// Kept apart from png_bytes so that libpng's longjmp on an error crosses no
// frame holding objects with destructors.
bool encode(png_bytepp rows, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append, no_flush);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string png_bytes(const Screen& screen) {
  std::vector<uint8_t> rgb(kWidth * kHeight * 3);
  std::vector<png_bytep> rows(kHeight);
  for (int row = 0; row < kHeight; ++row) {
    rows[row] = &rgb[row * kWidth * 3];
    for (int col = 0; col < kWidth; ++col) {
      const Rgb& c = kPalette[screen.at(col, row)];
      png_bytep p = rows[row] + col * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
  std::string out;
  if (!encode(rows.data(), &out)) return {};
  return out;
}

bool save_png(const Screen& screen, const std::string& path) {
  const std::string bytes = png_bytes(screen);
  if (bytes.empty()) {
    errno = ENOMEM;
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  int err = 0;
  if (!textio::write_all(fd, bytes, &err)) {
    close(fd);
    errno = err;
    return false;
  }
  return close(fd) == 0;
}

bool decode_png(const std::string& bytes, std::vector<Rgb>* pixels, int* width, int* height) {
  static_assert(sizeof(Rgb) == 3, "pixels are read as packed RGB triples");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGB;
  pixels->resize(size_t{image.width} * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace grfxdrvr
