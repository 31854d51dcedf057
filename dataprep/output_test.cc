// SPDX-License-Identifier: MIT
#include "dataprep/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace dataprep {
namespace {
namespace fs = std::filesystem;

constexpr char kText[] = "1 2\n3 4\n";

class Folder {
 public:
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "dataprep-output-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~Folder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder that a write leaves behind beside the output.
  int temporaries() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(path_))
      n += e.path().filename().string().rfind(".dataprep-", 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  std::string path_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

// A link is written through, and the file it leads to keeps its mode (and,
// for root, its owner); the link stays a link.
TEST(OutputTest, ThroughALinkTheTargetIsReplacedAndKeepsItsModeAndOwner) {
  Folder dir;
  ::mkdir((dir / "sub").c_str(), 0755);
  put(dir / "sub/target", "old\n", 0640);
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown((dir / "sub/target").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::symlink("sub/target", (dir / "link").c_str()), 0);
  std::string error;
  EXPECT_FALSE(write_file(dir / "link", kText, Replace::kNo, &error));
  EXPECT_EQ(error, dir / "link" + " exists; --force replaces it");
  ASSERT_TRUE(write_file(dir / "link", kText, Replace::kYes, &error)) << error;
  struct stat link {
  }, target{};
  ASSERT_EQ(::lstat((dir / "link").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(::stat((dir / "sub/target").c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 07777, 0640u);
  if (root) EXPECT_EQ(target.st_uid, 65534u);
  EXPECT_EQ(slurp(dir / "sub/target"), kText);
  EXPECT_EQ(dir.temporaries(), 0);

  // A dangling link makes the file it names.
  ASSERT_EQ(::symlink("sub/new", (dir / "dangling").c_str()), 0);
  ASSERT_TRUE(write_file(dir / "dangling", kText, Replace::kNo, &error)) << error;
  EXPECT_EQ(slurp(dir / "sub/new"), kText);
}

// A FIFO and a device are written on, never replaced, with or without
// --force; a folder is refused either way.
TEST(OutputTest, FifoAndDeviceAreWrittenOnAndAFolderIsRefused) {
  Folder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::string got;
  std::thread reader([&] { got = slurp(dir / "fifo"); });
  std::string error;
  EXPECT_TRUE(write_file(dir / "fifo", kText, Replace::kNo, &error)) << error;
  reader.join();
  EXPECT_EQ(got, kText);
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  ASSERT_EQ(::symlink("/dev/null", (dir / "null").c_str()), 0);
  EXPECT_TRUE(write_file(dir / "null", kText, Replace::kYes, &error)) << error;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  ::mkdir((dir / "adir").c_str(), 0755);
  for (Replace r : {Replace::kNo, Replace::kYes}) {
    EXPECT_EQ(output_problem(dir / "adir", r),
              dir / "adir" + " is a folder; --force does not replace a folder: name the point " +
                  "file to write, such as " + dir / "adir/TRENDLN.INP");
    EXPECT_FALSE(write_file(dir / "adir", kText, r, &error));
  }
  EXPECT_TRUE(fs::is_directory(dir / "adir"));
  EXPECT_EQ(dir.temporaries(), 0);
}

// The system's refusals: no folder to make the temporary file in, a write
// beyond the file-size limit, a device that is full. Each is a message, and
// nothing is left behind.
TEST(OutputTest, RefusalsAreMessagesAndLeaveNothing) {
  Folder dir;
  std::string error;
  EXPECT_FALSE(write_file(dir / "no/TRENDLN.INP", kText, Replace::kNo, &error));
  EXPECT_EQ(error, dir / "no/TRENDLN.INP" + ": cannot create a file beside it: No such file or " +
                       "directory");

  ASSERT_EQ(::symlink("/dev/full", (dir / "full").c_str()), 0);
  EXPECT_FALSE(write_file(dir / "full", kText, Replace::kYes, &error));
  EXPECT_EQ(error, dir / "full" + ": cannot write: No space left on device");

  // In a child, which alone takes the limit.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
    std::string why;
    const bool ok = write_file(dir / "big", kText, Replace::kNo, &why);
    _exit(!ok && why == dir / "big" + ": cannot write: File too large" ? 0 : 1);
  }
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  EXPECT_FALSE(fs::exists(dir / "big"));
  EXPECT_EQ(dir.temporaries(), 0);
}

// A signal that ends the program at any moment of a write leaves no
// temporary file: the output is whole or not there.
TEST(OutputTest, EndSignalAtAnyMomentLeavesNoTemporaryFile) {
  const std::string big(std::size_t{64} << 20, '7');
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (int delay_us : {0, 2000, 10000, 40000}) {
      Folder dir;
      const pid_t pid = ::fork();
      if (pid == 0) {
        std::string error;
        _exit(write_file(dir / "out", big, Replace::kNo, &error) ? 0 : 1);
      }
      ::usleep(static_cast<useconds_t>(delay_us));
      ::kill(pid, sig);
      int ws = 0;
      ::waitpid(pid, &ws, 0);
      EXPECT_EQ(dir.temporaries(), 0) << sig << " after " << delay_us << " us";
      if (WIFSIGNALED(ws)) {
        EXPECT_EQ(WTERMSIG(ws), sig);
        EXPECT_FALSE(fs::exists(dir / "out") && fs::file_size(dir / "out") != big.size());
      }
    }
  }
}

}  // namespace
}  // namespace dataprep
