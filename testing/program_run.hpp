// Test support for running a program (the torvek command line) as a user does: in a scratch
// directory of the test's own, through the shell, with an empty standard input and standard output
// and error captured in files there.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace torvek::testing {

// A file's bytes ("" for a file that cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One shell word that stands for s whatever it holds.
inline std::string shell_quote(const std::string& s) {
  std::string q(1, '\'');
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + '\'';
}

struct ProgramOutcome {
  int status = -1;  // the exit status; -1 when the program did not exit (a signal)
  std::string out, err;
};

// A fixture whose every test has a scratch directory of its own, removed after it.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvek-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs program with args in the scratch directory.
  ProgramOutcome run_program(const std::filesystem::path& program,
                             const std::vector<std::string>& args) const {
    std::string command =
        "cd " + shell_quote(dir_.string()) + " && : >.stdin && " + shell_quote(program.string());
    for (const std::string& a : args) command += ' ' + shell_quote(a);
    command += " <.stdin >.stdout 2>.stderr";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / ".stdout"),
            slurp(dir_ / ".stderr")};
  }

  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  // Writes text to a file of the scratch directory (its folders made), and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

  std::filesystem::path dir_;
};

}  // namespace torvek::testing
