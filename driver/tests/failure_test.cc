// Memory failures end the host process with a fixed status and message. Each case runs a small C
// host in a child process and watches its exit status and standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ChildResult {
  int exit_status = -1;
  std::string stderr_text;
};

ChildResult run(const std::string& args) {
  // One file per test: ctest runs the cases in parallel processes.
  const std::string err = ::testing::TempDir() + "/failure_host_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  const std::string out = ::testing::TempDir() + "/failure_host_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".out";
  const std::string cmd = std::string(TORVEK_FAILURE_HOST) + " " + args + " >" + out + " 2>" + err;
  const int status = std::system(cmd.c_str());
  ChildResult r;
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  std::ifstream in(err);
  std::stringstream ss;
  ss << in.rdbuf();
  r.stderr_text = ss.str();
  return r;
}

TEST(FatalFailures, ArraySizeThatDoesNotFit32BitsEndsTheProcessWith179) {
  const ChildResult r = run("overflow");
  EXPECT_EQ(r.exit_status, 179);
  EXPECT_NE(r.stderr_text.find("Cannot allocate array - overflow on array size calculation."),
            std::string::npos)
      << r.stderr_text;
}

TEST(FatalFailures, MemoryThatCannotBeObtainedEndsTheProcessWith41) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
  const ChildResult r = run("nomem 256");
  EXPECT_EQ(r.exit_status, 41);
  EXPECT_NE(r.stderr_text.find("insufficient virtual memory"), std::string::npos) << r.stderr_text;
#endif
}

}  // namespace
