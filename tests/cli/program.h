// Runs the built orvanta-run as a child process and collects what it says.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace orv::test {

struct Outcome {
  int status = -1;  // exit status, or 128 + signal number when killed
  std::string out;
  std::string err;
};

inline std::string FileText(const std::filesystem::path& path) {
  return ReadBytes(path.string());
}

// A started orvanta-run whose standard output and error go to files in
// `dir`, or to `stderr_fd` and `stdout_fd` when those are given; `inChild`
// runs in the child just before the program starts (to set a limit, close a
// descriptor).
class Program {
 public:
  Program(const std::filesystem::path& dir, const std::vector<std::string>& args,
          int stderr_fd = -1, int stdout_fd = -1, const std::function<void()>& inChild = {})
      : out_(dir / "child.out"), err_(dir / "child.err") {
    std::vector<char*> argv;
    std::string path = ORVANTA_RUN_PATH;
    argv.push_back(path.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (stdout_fd >= 0) {
        dup2(stdout_fd, STDOUT_FILENO);
      } else {
        Redirect(out_, STDOUT_FILENO);
      }
      if (stderr_fd >= 0) {
        dup2(stderr_fd, STDERR_FILENO);
      } else {
        Redirect(err_, STDERR_FILENO);
      }
      if (inChild) inChild();
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  pid_t pid() const { return pid_; }
  void Signal(int sig) const { kill(pid_, sig); }

  Outcome Wait() {
    Outcome o;
    int raw = 0;
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    o.out = FileText(out_);
    o.err = FileText(err_);
    return o;
  }

 private:
  static void Redirect(const std::filesystem::path& file, int fd) {
    const int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(to, fd);
    close(to);
  }

  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
};

inline Outcome RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  return Program(dir, args).Wait();
}

}  // namespace orv::test
