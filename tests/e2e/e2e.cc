// SPDX-License-Identifier: MIT
#include "tests/e2e/e2e.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

namespace e2e {
namespace fs = std::filesystem;
namespace {

// Scans left to right and takes two backslashes as one, so an escaped backslash followed by x41
// stays the text \x41 and does not become A. A backslash that starts neither form is copied as it
// is.
std::string decode_escapes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

bool Section::has(const std::string& f) const {
  for (const auto& x : flags)
    if (x == f) return true;
  return false;
}

// The directory iterator gives entries in no fixed order, so the names are sorted to keep the
// order of the tests the same from run to run.
std::vector<std::string> case_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".case") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// googletest takes only letters, digits and underscores in a parameter's name and wants each name
// once. Two cases such as a-b and a_b would both become a_b and collide.
std::string test_name_of(std::string case_name) {
  for (char& ch : case_name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return case_name;
}

Case parse_case(const std::string& path) {
  Case c;
  std::istringstream in(read_file(path).value_or(""));
  std::string line;
  Section* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("--- ", 0) == 0) {
      std::istringstream h(line.substr(4));
      std::string name, flag;
      h >> name;
      // A header whose name came before goes on with that section, so its flags and text are
      // appended. Lines ahead of the first header belong to no section and are dropped.
      cur = &c[name];
      while (h >> flag) cur->flags.push_back(flag);
      continue;
    }
    // getline strips the line end, so it is put back, even on a last line that had none; the noeol
    // flag takes it off again.
    if (cur != nullptr) cur->text += line + "\n";
  }
  // The order of the flags matters: noeol and crlf work on the decoded bytes, so an escaped \x0a
  // counts as a line end for both. Dropping the last LF before crlf widens the rest leaves no lone
  // CR at the end.
  for (auto& [name, s] : c) {
    if (s.has("esc")) s.text = decode_escapes(s.text);
    if (s.has("noeol") && !s.text.empty() && s.text.back() == '\n') s.text.pop_back();
    if (s.has("crlf")) {
      std::string t;
      for (char ch : s.text) t += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      s.text = t;
    }
  }
  return c;
}

int wait_for_exit(pid_t pid, int timeout_seconds, bool* timed_out, long* max_rss_kb) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int wstatus = 0;
  *timed_out = false;
  rusage usage{};
  // wait4 with WNOHANG returns 0 while the child still runs. After a timeout the second wait4
  // blocks, so the killed child is reaped and its usage and status are filled in.
  while (::wait4(pid, &wstatus, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &wstatus, 0, &usage);
      *timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (max_rss_kb != nullptr) *max_rss_kb = usage.ru_maxrss;
  // A death by signal is told as the shell does it: SIGKILL, 9, gives 137.
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

Outputs run(const Inputs& in) {
  std::string tmpl = (fs::temp_directory_path() / "trendln-e2e-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a null
  // byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  fs::path dir = ::mkdtemp(buf.data());
  if (in.point_file) write_file(dir / "TRENDLN.INP", *in.point_file);
  if (in.old_report) write_file(dir / "TRENDLN.OUT", *in.old_report);
  for (const auto& [name, bytes] : in.files) write_file(dir / name, bytes);
  write_file(dir / ".stdin", in.stdin_bytes);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, (dir / ".stdin").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&fa, 2, (dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The change of folder happens in the child alone; the test process stays where it is. A
  // relative program path would be looked up from the new folder.
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());

  // The child inherits nothing from the caller's environment; entries of in.env replace these
  // defaults.
  std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}, {"TRENDLN_DISPLAY", "none"}};
  for (const auto& [k, v] : in.env) env[k] = v;
  std::vector<std::string> env_strings;
  env_strings.reserve(env.size());
  for (const auto& [k, v] : env) env_strings.push_back(std::string(k).append("=").append(v));
  std::vector<char*> envp;
  envp.reserve(env_strings.size() + 1);
  // Pointers are taken once the vector is complete, since growing it could move the strings they
  // point into.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string prog = in.program.empty() ? TRENDLN_BINARY : in.program;
  std::vector<std::string> args = in.args;
  std::vector<char*> argv = {prog.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Outputs out;
  pid_t pid;
  if (posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    fs::remove_all(dir);
    return out;
  }
  posix_spawn_file_actions_destroy(&fa);

  out.status = wait_for_exit(pid, in.timeout_seconds, &out.timed_out);
  out.stdout_bytes = read_file(dir / ".stdout").value_or("");
  out.stderr_bytes = read_file(dir / ".stderr").value_or("");
  out.report = read_file(dir / "TRENDLN.OUT");
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Only the three stream files are left out, so the inputs and any leftover temporary file show
    // up in out.files.
    if (name != ".stdin" && name != ".stdout" && name != ".stderr") {
      out.files[name] = read_file(e.path()).value_or("");
    }
  }
  fs::remove_all(dir);
  return out;
}

// Lone CRs and LFs are copied but make the result false: "a\r\nb\n" gives "a\nb\n" and false.
bool crlf_to_lf(const std::string& bytes, std::string* out) {
  out->clear();
  bool ok = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      *out += '\n';
      ++i;
    } else {
      if (bytes[i] == '\r' || bytes[i] == '\n') ok = false;
      *out += bytes[i];
    }
  }
  return ok;
}

// Masks numbers that may differ between reports: "(12) : " and "(7) : " both become "(*) : ".
// Without a digit, or without " : " after the bracket, the text is copied unchanged.
std::string loosen_positions(const std::string& report) {
  std::string out;
  size_t i = 0;
  while (i < report.size()) {
    // "(" digits ") : " becomes "(*) : ".
    size_t j = i + 1;
    while (report[i] == '(' && j < report.size() && isdigit(static_cast<unsigned char>(report[j])))
      ++j;
    if (report[i] == '(' && j > i + 1 && report.compare(j, 4, ") : ") == 0) {
      out += "(*) : ";
      i = j + 4;
    } else {
      out += report[i++];
    }
  }
  return out;
}

}  // namespace e2e
