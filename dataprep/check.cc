// SPDX-License-Identifier: MIT
#include "dataprep/check.h"

#include "dataprep/quoted.h"
#include "textio/failure.h"
#include "textio/guard.h"
#include "textio/reader.h"
#include "textio/source.h"
#include "trendln/pointfile.h"
#include "trendln/storage.h"

namespace dataprep {
namespace {

// The point file's lines as the reader takes them, counted, the last one kept.
class CountedLines : public textio::LineSource {
 public:
  explicit CountedLines(textio::LineSource& in) : in_(in) {}
  const std::string& name() const override { return in_.name(); }
  int number() const { return number_; }
  const std::string& current() const { return current_; }

 protected:
  bool read_line(std::string& line, textio::Where where) override {
    if (!in_.next_line(line, where)) return false;
    ++number_;
    current_ = line;
    return true;
  }

 private:
  textio::LineSource& in_;
  int number_ = 0;
  std::string current_;
};

struct Place {
  int line = 0;
  size_t column = 0;  // from 0
  std::string text;
};

// What one point's read took, and from where.
class Watch : public textio::ReadObserver {
 public:
  explicit Watch(const CountedLines& lines) : lines_(lines) {}
  void token(size_t column, std::string_view text) override { last = place(column, text); }
  void null_comma(size_t column) override { last = place(column, ","); }
  void slash(size_t column) override {
    slashed = true;
    slash_at = place(column, "/");
  }
  void item(bool null) override {
    items.push_back(last);
    nulls.push_back(null);
  }

  Place last, slash_at;
  bool slashed = false;
  std::vector<Place> items;  // x, then y
  std::vector<bool> nulls;

 private:
  Place place(size_t column, std::string_view text) const {
    return Place{lines_.number(), column, std::string(text)};
  }
  const CountedLines& lines_;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

class Checker {
 public:
  Checker(textio::LineSource& file, const std::string& name) : lines_(file), name_(name) {}

  Checked run() {
    Checked c;
    for (;;) {
      Watch w(lines_);
      Point p;
      bool read = false;
      const int n = static_cast<int>(c.points.size()) + 1;
      // trendln reads one point more than it takes, to learn that there are
      // more; what stands after that is never read.
      const std::string unread = n > trendln::kMaxPoints + 1
                                     ? ", but trendln never reads this far (it reads " +
                                           std::to_string(trendln::kMaxPoints + 1) + " points)"
                                     : "";
      // Flags left by arithmetic elsewhere are no failure of this read.
      textio::fpclear();
      try {
        read = trendln::read_point(lines_, p.x, p.y, &w);
      } catch (const textio::Failure& f) {
        c.message = rejected(f, w) + unread;
        return c;
      }
      if (!read) {
        if (!w.items.empty()) {
          c.message =
              at(w.items[0], "point " + std::to_string(n) + ": only x " + quoted(w.items[0].text) +
                                 " before the end of the file; trendln drops it") +
              unread;
          return c;
        }
        break;
      }
      c.points.push_back(p);
      std::string problem = not_as_written(w, n, p);
      if (!problem.empty()) {
        c.message = problem + unread;
        return c;
      }
    }
    if (c.points.empty()) {
      c.message = name_ + ": no points";
      return c;
    }
    c.ok = true;
    c.message = name_ + ": " + std::to_string(c.points.size()) + " points, all read as written";
    return c;
  }

 private:
  // Every message about a place in the file is made here.
  std::string at(const Place& p, const std::string& text) const {
    return name_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column + 1) + ": " + text;
  }

  std::string rejected(const textio::Failure& f, const Watch& w) const {
    if (f.kind() != textio::Failure::Kind::kFile || f.code() == textio::kNotReadable) {
      return name_ + ": cannot be read";
    }
    const std::string code =
        "F" + std::to_string(f.code()) + " (" + std::string(textio::message(f.code())) + ")";
    if (f.code() == textio::kEndOfFile) return name_ + ": trendln stops with " + code;
    return at(w.last, quoted(w.last.text) + ": trendln stops here with " + code);
  }

  // The first way in which the point read is not what its line shows; "" when
  // it is.
  std::string not_as_written(const Watch& w, int n, const Point& p) const {
    const std::string point = "point " + std::to_string(n);
    const char* names[] = {"x", "y"};
    if (w.items.size() < 2) {
      return at(w.slash_at, point + ": a slash ends it before " + names[w.items.size()] +
                                "; trendln reads " + names[w.items.size()] + " as 0");
    }
    for (size_t k = 0; k < 2; ++k) {
      if (w.nulls[k]) {
        return at(w.items[k], point + ": " + names[k] + " is empty; trendln reads it as 0");
      }
    }
    if (w.items[1].line != w.items[0].line) {
      return at(w.items[0], point + ": only x " + quoted(w.items[0].text) +
                                " on the line; trendln takes y " + quoted(w.items[1].text) +
                                " from line " + std::to_string(w.items[1].line));
    }
    if (w.slashed) return "";  // what stands after a slash is no data
    // Whatever stands after y on its line is skipped; a trailing comma or
    // blanks lose nothing.
    const std::string& line = lines_.current();
    size_t i = w.items[1].column + w.items[1].text.size();
    while (i < line.size() && (is_blank(line[i]) || line[i] == ',')) ++i;
    if (i == line.size()) return "";
    size_t end = line.size();
    while (end > i && is_blank(line[end - 1])) --end;
    Place rest{w.items[1].line, i, line.substr(i, end - i)};
    return at(rest, point + " is (" + format_number(p.x) + ", " + format_number(p.y) +
                        "): " + quoted(rest.text) + " after y is never read");
  }

  CountedLines lines_;
  const std::string& name_;
};

}  // namespace

Checked check_points(int fd, const std::string& name) {
  textio::FileSource file(fd, name);
  Checked c = Checker(file, name).run();
  file.close();
  return c;
}

}  // namespace dataprep
