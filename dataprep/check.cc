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

struct Place {
  int64_t line = 0;
  size_t column = 0;  // from 0
  std::string text;
  size_t size = 0;  // the whole text's size, which may be more than text holds
};

// Of the rest of a line, how much a message keeps.
constexpr size_t kRestKept = 256;

// What one point's read took, and from where.
class Watch : public textio::ReadObserver {
 public:
  explicit Watch(const textio::LineSource& file) : file_(file) {}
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
    return Place{file_.line_number(), column, std::string(text), text.size()};
  }
  const textio::LineSource& file_;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

class Checker {
 public:
  Checker(textio::FileSource& file, const std::string& name, Keep keep)
      : file_(file), name_(name), keep_(keep) {}

  Checked run() {
    Checked c;
    for (;;) {
      Watch w(file_);
      Point p;
      bool read = false;
      const int n = static_cast<int>(c.count) + 1;
      // trendln reads one point more than it takes, to learn that there are
      // more; what stands after that is never read.
      const std::string unread = n > trendln::kMaxPoints + 1
                                     ? ", but trendln never reads this far (it reads " +
                                           std::to_string(trendln::kMaxPoints + 1) + " points)"
                                     : "";
      // Flags left by arithmetic elsewhere are no failure of this read.
      textio::fpclear();
      try {
        read = trendln::read_point(file_, p.x, p.y, &w);
      } catch (const textio::Failure& f) {
        c.message = (cut_by_cr() ? cut_by_cr_message() : rejected(f, w)) + unread;
        return c;
      }
      if (cut_by_cr()) {
        c.message = cut_by_cr_message() + unread;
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
      if (keep_ == Keep::kPoints) c.points.push_back(p);
      ++c.count;
      std::string problem = not_as_written(w, n, p);
      if (!problem.empty()) {
        c.message = problem + unread;
        return c;
      }
    }
    if (c.count == 0) {
      c.message = name_ + ": no points";
      return c;
    }
    c.ok = true;
    c.message = name_ + ": " + std::to_string(c.count) + " points, all read as written";
    return c;
  }

 private:
  // A CR alone has ended a line's data before something trendln never
  // reads (a file whose lines end in CR alone, as old Mac files do).
  bool cut_by_cr() const { return file_.ignored_after_cr().line != 0; }
  std::string cut_by_cr_message() const {
    const textio::ValuePlace& cr = file_.ignored_after_cr();
    return at(Place{cr.line, cr.column, cr.text, cr.size},
              quoted(cr.text, cr.size) + " after a CR is never read: trendln ends a line's data " +
                  "at a CR and goes on after the next LF; end the lines with LF or CR LF");
  }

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
    // Of a value too long for trendln's token buffer, the read took no more
    // than the buffer and one byte.
    const bool too_long = w.last.text.size() > static_cast<size_t>(textio::kTokenBuffer);
    const std::string shown =
        too_long ? quoted(w.last.text, textio::kTokenBuffer, Whole::kMore) : quoted(w.last.text);
    return at(w.last, shown + ": trendln stops here with " + code);
  }

  // The first way in which the point read is not what its line shows; "" when
  // it is.
  std::string not_as_written(const Watch& w, int n, const Point& p) {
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
    const Place rest = rest_of_line();
    if (rest.size == 0) return "";
    return at(rest, point + " is (" + format_number(p.x) + ", " + format_number(p.y) +
                        "): " + quoted(rest.text, rest.size) + " after y is never read");
  }

  // What stands on the current line after the read, less the blanks and
  // commas in front of it and the blanks after it; its first kRestKept bytes
  // kept. The line is read to its end here (the next read starts on the next
  // line all the same).
  Place rest_of_line() {
    Place rest{file_.line_number(), 0, "", 0};
    bool started = false;
    size_t blanks = 0;  // blanks at the end so far
    for (std::string_view piece = file_.more(); !piece.empty(); piece = file_.more()) {
      for (size_t k = 0; k < piece.size(); ++k) {
        const char c = piece[k];
        if (!started) {
          if (is_blank(c) || c == ',') continue;
          started = true;
          rest.column = file_.column() + k;
        }
        blanks = is_blank(c) ? blanks + 1 : 0;
        ++rest.size;
        if (rest.text.size() < kRestKept) rest.text += c;
      }
      file_.take(piece.size());
    }
    rest.size -= std::min(rest.size, blanks);
    if (rest.text.size() > rest.size) rest.text.resize(rest.size);
    return rest;
  }

  textio::FileSource& file_;
  const std::string& name_;
  Keep keep_;
};

}  // namespace

Checked check_points(int fd, const std::string& name, Keep keep) {
  textio::FileSource file(fd, name);
  file.set_line_limit(kMaxLineBytes);
  Checked c;
  try {
    c = Checker(file, name, keep).run();
  } catch (const textio::FileSource::LineTooLong& l) {
    c = Checked{};
    c.message = name + ":" + std::to_string(l.line) + ": a line longer than " +
                std::to_string(kMaxLineBytes) + " bytes; a point file's lines are short, and " +
                "trendln would read on through this one (is this the point file meant?)";
  }
  file.close();
  return c;
}

}  // namespace dataprep
