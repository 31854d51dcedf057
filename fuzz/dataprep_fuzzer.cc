// SPDX-License-Identifier: MIT
// Fuzz target: dataprep's conversion of a table into a point file.
//
// Input: a flags byte (bits 0 to 2: the delimiter, detected or one of , ; tab
// blank |; bits 3 and 4: the decimal mark, detected, point or comma; bit 5:
// --skip-bad; bit 6: --x-offset 1990; bit 7: no header), then the table.
// The conversion must either fail with a message and the status of bad data
// or bad usage, or give points whose point file the program's own reader
// reads back as written, point for point and bit for bit.
#include <bit>
#include <cstdint>
#include <string>

#include "dataprep/check.h"
#include "dataprep/convert.h"
#include "dataprep/testing.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t flags = in.byte();
  const char delimiters[] = {0, ',', ';', '\t', ' ', '|', 0, 0};
  dataprep::Options o;
  o.delimiter = delimiters[flags & 7];
  if ((flags >> 3 & 3) == 1) o.mark = dataprep::Mark::kPoint;
  if ((flags >> 3 & 3) == 2) o.mark = dataprep::Mark::kComma;
  o.skip_bad = (flags & 0x20) != 0;
  if ((flags & 0x40) != 0) o.x_offset = 1990;
  if ((flags & 0x80) != 0) o.header = false;
  const std::string_view table = in.rest();

  dataprep::Conversion c;
  dataprep::Error err;
  if (!dataprep::convert(table, "fuzz.csv", o, &c, &err)) {
    if (err.message.empty()) fuzz::fault("a failed conversion without a message");
    if (err.status != dataprep::kBadData && err.status != dataprep::kBadUsage) {
      fuzz::fault("a failed conversion with status " + std::to_string(err.status));
    }
    return 0;
  }
  if (c.points.empty()) fuzz::fault("a conversion to no points");
  const std::string text = dataprep::points_text(c.points);
  const dataprep::Checked back = dataprep::check_bytes(text);
  if (!back.ok)
    fuzz::fault("the point file fails its check: " + back.message + "\n" + fuzz::visible(text));
  if (back.points.size() != c.points.size()) fuzz::fault("the check reads another count of points");
  for (size_t i = 0; i < c.points.size(); ++i) {
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    if (bits(back.points[i].x) != bits(c.points[i].x) ||
        bits(back.points[i].y) != bits(c.points[i].y)) {
      fuzz::fault("point " + std::to_string(i + 1) +
                  " reads back otherwise: " + fuzz::visible(text));
    }
  }
  return 0;
}
