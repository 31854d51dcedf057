// SPDX-License-Identifier: MIT
// The floor for the output of a session: writes exactly the bytes that a run
// of trendln wrote, the console's to the standard output and the report to
// TRENDLN.OUT in the current folder, each in one go. The bytes are built
// into the program (the files named by FLOOR_CONSOLE_FILE and
// FLOOR_REPORT_FILE when it was compiled), so that it reads nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

#ifndef FLOOR_CONSOLE_FILE
#error "FLOOR_CONSOLE_FILE must name the file of the console bytes"
#endif
#ifndef FLOOR_REPORT_FILE
#error "FLOOR_REPORT_FILE must name the file of the report bytes"
#endif

extern "C" const char floor_console[], floor_console_end[];
extern "C" const char floor_report[], floor_report_end[];

asm(".section .rodata\n"
    ".globl floor_console, floor_console_end, floor_report, floor_report_end\n"
    "floor_console:\n.incbin \"" FLOOR_CONSOLE_FILE
    "\"\nfloor_console_end:\n"
    "floor_report:\n.incbin \"" FLOOR_REPORT_FILE
    "\"\nfloor_report_end:\n"
    ".previous\n");

namespace {

bool write_all(int fd, const char* p, const char* end) {
  while (p < end) {
    const ssize_t n = write(fd, p, static_cast<size_t>(end - p));
    if (n <= 0) return false;
    p += n;
  }
  return true;
}

}  // namespace

int main() {
  const int fd = open("TRENDLN.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  const bool report = write_all(fd, floor_report, floor_report_end);
  if (close(fd) != 0 || !report) return 1;
  return write_all(STDOUT_FILENO, floor_console, floor_console_end) ? 0 : 1;
}
