// SPDX-License-Identifier: MIT
#include "grfxdrvr/png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <vector>

#include "grfxdrvr/scale.h"
#include "textio/files.h"

namespace grfxdrvr {
namespace {

// Turns a screen into PNG bytes, saves bytes under the first free numbered name, and reads PNGs
// back. Both png_bytes() overloads build RGB pixels for encode_rgb(), which prepares row pointers
// and text copies and lets encode() run libpng; the output arrives piece by piece in append(). A
// failed encoding travels on as an empty string, which save_new_file() reports through errno.
// Reading back takes two separate paths: decode_png() leaves the pixels to libpng, while
// png_texts() walks the chunks itself.
void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

void no_flush(png_structp) {}

// Kept apart from png_bytes so that libpng's longjmp on an error crosses no
// frame holding objects with destructors.
bool encode(png_bytepp rows, int w, int h, png_textp texts, int text_count, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back here with a nonzero value, so this one branch
  // frees everything. png and info are not changed after setjmp(), which keeps their values
  // defined after the jump.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append, no_flush);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (text_count > 0) png_set_text(png, info, texts, text_count);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string encode_rgb(std::vector<Rgb>& rgb, int w, int h, const std::vector<PngText>& texts) {
  static_assert(sizeof(Rgb) == 3, "pixels are written as packed RGB triples");
  std::vector<png_bytep> rows(h);
  for (int row = 0; row < h; ++row)
    rows[row] = reinterpret_cast<png_bytep>(&rgb[static_cast<size_t>(row) * w]);
  // libpng takes the chunks' texts as mutable C strings; these copies live
  // until the encoding is done.
  std::vector<std::string> strings;
  // The chunks keep pointers into these strings, and a short string's characters lie inside the
  // string object itself. Growing the vector would move them, so room for a key and a text per
  // chunk is taken first: 2 texts need 4 strings.
  strings.reserve(texts.size() * 2);
  std::vector<png_text> chunks(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    strings.push_back(texts[i].key);
    chunks[i].key = strings.back().data();
    strings.push_back(texts[i].text);
    chunks[i].text = strings.back().data();
    // Uncompressed text is written as a tEXt chunk, the one type png_texts() looks for.
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
  }
  std::string out;
  // After a failure `out` may hold the start of a file, so it is dropped for an empty string.
  if (!encode(rows.data(), w, h, chunks.data(), static_cast<int>(chunks.size()), &out)) return {};
  return out;
}

uint32_t big_endian32(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  // Bytes 00 00 05 00 give 5 << 8 = 1280. The caller must have made sure that four bytes follow
  // `at`.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

std::string png_bytes(const Screen& screen) {
  std::vector<Rgb> rgb(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = kPalette[screen.pixels[i]];
  return encode_rgb(rgb, kWidth, kHeight, {});
}

std::string png_bytes(const Screen& screen, int w, int h, const std::vector<PngText>& texts) {
  std::vector<Rgb> rgb = scaled_rgb(screen, w, h);
  return encode_rgb(rgb, w, h, texts);
}

std::string picture_name(int n, const char* extension) {
  if (n <= 1) return std::string(kPictureStem) + extension;
  return std::string(kPictureStem) + "-" + std::to_string(n) + extension;
}

bool save_new_file(const std::string& folder, const std::string& bytes, std::string* name,
                   const char* extension) {
  if (bytes.empty()) {
    errno = ENOMEM;
    return false;
  }
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (int n = 1; n <= kMaxPictureNumber; ++n) {
    const std::string candidate = picture_name(n, extension);
    const std::string path = prefix + candidate;
    int fd;
    do {
      // O_EXCL makes the test for an existing file and its creation one step, so another process
      // saving at the same time cannot end up with the same name.
      fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) continue;
    // Other errors, such as a missing folder, would meet the next name too, so the search ends
    // with open()'s errno.
    if (fd < 0) return false;
    int err = 0;
    if (!textio::write_all(fd, bytes, &err)) {
      close(fd);
      unlink(path.c_str());  // a cut picture would only mislead
      // close() and unlink() may change errno, so the write's error is put back last.
      errno = err;
      return false;
    }
    if (close(fd) != 0) return false;
    *name = candidate;
    return true;
  }
  errno = EEXIST;
  return false;
}

bool decode_png(const std::string& bytes, std::vector<Rgb>* pixels, int* width, int* height) {
  static_assert(sizeof(Rgb) == 3, "pixels are read as packed RGB triples");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGB;
  pixels->resize(size_t{image.width} * image.height);
  // A row stride of 0 means rows packed without gaps, as the vector holds them.
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

std::vector<PngText> png_texts(const std::string& bytes) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  constexpr size_t kSignatureSize = 8, kChunkHead = 8, kCrcSize = 4;
  std::vector<PngText> texts;
  if (bytes.compare(0, kSignatureSize, kSignature, kSignatureSize) != 0) return texts;
  for (size_t at = kSignatureSize; at + kChunkHead <= bytes.size();) {
    const uint32_t length = big_endian32(bytes, at);
    // Subtracting from the size, which the loop condition keeps from going below zero, avoids a
    // sum with an untrusted length that could wrap.
    if (length > bytes.size() - at - kChunkHead) break;
    const std::string type = bytes.substr(at + 4, 4);
    const std::string data = bytes.substr(at + kChunkHead, length);
    if (type == "tEXt") {
      const size_t nul = data.find('\0');
      if (nul != std::string::npos) texts.push_back({data.substr(0, nul), data.substr(nul + 1)});
    }
    // Steps over head, data and checksum: IHDR's 13 bytes of data take 8 + 13 + 4 = 25, so the
    // chunk after it starts at 8 + 25 = 33.
    at += kChunkHead + length + kCrcSize;
  }
  return texts;
}

}  // namespace grfxdrvr
