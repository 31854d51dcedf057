// SPDX-License-Identifier: MIT
// The property that the point file exists for: what dataprep writes, the
// program's own reader reads back as exactly the doubles of the table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dataprep/check.h"
#include "dataprep/convert.h"
#include "dataprep/testing.h"

namespace dataprep {
namespace {

// A random number in the forms tables hold: signs, long mantissas, exponents
// near the ends of the double range (but none that is not 0 and becomes 0,
// which dataprep refuses).
std::string any_number(std::mt19937_64& r) {
  auto pick = [&](int n) { return static_cast<int>(r() % static_cast<uint64_t>(n)); };
  std::string s;
  if (pick(3) == 0) s += pick(2) == 0 ? "-" : "+";
  const int before = pick(4) == 0 ? 0 : 1 + pick(20);
  for (int i = 0; i < before; ++i) s += static_cast<char>('0' + pick(10));
  if (before == 0 || pick(2) == 0) {
    s += '.';
    const int after = (before == 0 ? 1 : 0) + pick(20);
    for (int i = 0; i < after; ++i) s += static_cast<char>('0' + pick(10));
  }
  if (pick(2) == 0) {
    s += pick(2) == 0 ? 'e' : 'E';
    s += std::to_string(pick(640) - 340);
  }
  return s;
}

std::string random_number(std::mt19937_64& r) {
  for (;;) {
    std::string s = any_number(r);
    const size_t e = s.find_first_of("eE");
    const bool nonzero = s.substr(0, e).find_first_of("123456789") != std::string::npos;
    if (!nonzero || std::strtod(s.c_str(), nullptr) != 0) return s;
  }
}

// The independent reading of a cell: the C library's own conversion.
double oracle(std::string cell) {
  for (char& c : cell) {
    if (c == ',') c = '.';
  }
  return std::strtod(cell.c_str(), nullptr);
}

TEST(RoundTripTest, TrendlnReadsBackTheTablesDoubles) {
  std::mt19937_64 r(4180);
  const char delimiters[] = {',', ';', '\t', ' '};
  for (int table = 0; table < 300; ++table) {
    const char d = delimiters[table % 4];
    std::string text = table % 2 == 0 ? "x" + std::string(1, d) + "y\r\n" : "";
    std::vector<double> want;
    for (int row = 0; row < 50; ++row) {
      std::string cells[2];
      for (std::string& cell : cells) {
        do {
          cell = random_number(r);
        } while (std::isinf(oracle(cell)));
        want.push_back(oracle(cell));
        const size_t mark = cell.find('.');
        if (d == ';' && mark != std::string::npos) cell[mark] = ',';
        if (r() % 4 == 0) cell.insert(0, 1, '"').push_back('"');
      }
      text.append(cells[0]).append(1, d).append(cells[1]).append(row % 2 == 0 ? "\n" : "\r\n");
    }
    Conversion c;
    Error err;
    ASSERT_TRUE(convert(text, "t", Options{}, &c, &err)) << err.message << "\n" << text;
    const Checked back = check_bytes(points_text(c.points));
    ASSERT_TRUE(back.ok) << back.message;
    ASSERT_EQ(back.points.size() * 2, want.size());
    for (size_t i = 0; i < back.points.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint64_t>(back.points[i].x), std::bit_cast<uint64_t>(want[2 * i]))
          << "table " << table << " point " << i;
      ASSERT_EQ(std::bit_cast<uint64_t>(back.points[i].y), std::bit_cast<uint64_t>(want[2 * i + 1]))
          << "table " << table << " point " << i;
    }
  }
}

}  // namespace
}  // namespace dataprep
