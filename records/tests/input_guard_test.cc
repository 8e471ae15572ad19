// Bytes that are not a text record, and files that are not regular files: each is refused with a
// message saying what it is (and the line, where there is one), and no read hangs or takes all
// memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "test_util.hpp"

namespace torvek::records::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Drives parse_record with byte strings and read_record with paths, and checks for either the
// expected samples or a ReadError whose message names the cause. The in-memory cases are two
// parameter tables, one of contents to refuse and one of contents to accept, many of them
// variations of the same three rows. Cases that need a real path make it inside a Scratch
// directory, which removes itself when the test ends. They fetch the error through read_error,
// which turns the exception into a value to inspect. The pipe and device cases depend on the wait
// and size limits in ReadOptions to end the read.
constexpr const char* kRows = "0.00 0.1\n0.01 0.2\n0.02 -0.3\n";

struct BadBytes {
  const char* label;
  // A std::string and not a C string, because several cases hold NUL bytes and a C string would
  // end at the first one.
  std::string content;
  // Expected 1-based line of the fault, or 0 where the content as a whole is refused, as with
  // gzip.
  std::size_t line;
  const char* message_part;
};

// GoogleTest prints the parameter when a case fails; this gives it the label instead of a dump of
// the object's bytes. Lookup is by argument type, so it has to stay in the namespace of BadBytes.
std::ostream& operator<<(std::ostream& os, const BadBytes& b) { return os << b.label; }

class RefusedContent : public ::testing::TestWithParam<BadBytes> {};

TEST_P(RefusedContent, NamesWhatTheFileIs) {
  const BadBytes& c = GetParam();
  try {
    parse_record(c.content, "rec.txt", {});
    // FAIL records the failure and returns from the test, so an accepted content does not reach
    // the checks in the handler.
    FAIL() << "accepted";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(e.message().find(c.message_part), std::string::npos) << e.what();
    EXPECT_EQ(e.file(), "rec.txt");
  }
}

// Follows each character with a zero high byte, so "0." becomes 30 00 2E 00. This is right for
// ASCII input only.
std::string utf16le(std::string_view ascii) {
  std::string out;
  for (char ch : ascii) {
    out += ch;
    out += '\0';
  }
  return out;
}

// Literals with embedded NULs need the s suffix to keep their full length, and a literal is split
// after \x1a because a hex escape would swallow the digits that follow. Dropping the first byte of
// the little-endian text leaves 00 2E 00 30, which reads as big-endian from the second character
// on. The UTF-32 mark starts with the same FF FE as the UTF-16 one, so that case fails if the
// shorter mark is matched first. Labels become test names: keep them unique, with letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RefusedContent,
    ::testing::Values(
        // A 0x1A in the middle used to end the record there without a word.
        BadBytes{"eof_byte_in_the_middle",
                 "0.00 0.1\n0.01 0.2\n\x1a"
                 "0.02 -0.3\n0.03 0.4\n",
                 3, "0x1A"},
        BadBytes{"eof_byte_then_text_after_padding", std::string(kRows) + "\x1a\x1a\n0.03 1\n", 4,
                 "0x1A"},
        BadBytes{"gzip", "\x1f\x8b\x08\x00\x00\x00\x00\x00"s, 0, "gzip"},
        BadBytes{"zip", "PK\x03\x04\x14\x00"s, 0, "zip archive"},
        // The first bytes of `bzip2` and `xz` output; they used to be "a NUL byte" alone.
        BadBytes{"bzip2", "BZh91AY&SY0K\x93\xaa\x00\x00\x04\xd8\x00\x00\x10@"s, 0,
                 "bzip2-compressed"},
        BadBytes{"xz",
                 "\xfd"
                 "7zXZ\x00\x00\x04\xe6\xd6\xb4\x46\x02\x00!\x01"s,
                 0, "xz-compressed"},
        // Digits grouped by commas in a blank-separated file: read at the commas they became
        // other numbers (the times 1 and 1 of "1,234.5" and "1,235.0", "time 1 does not increase").
        BadBytes{"thousands_separator_in_time", "1,234.5 0.1\n1,235.0 0.2\n", 1,
                 "thousands separator in '1,234.5'"},
        BadBytes{"thousands_separator_in_a_later_row",
                 "Time Accel\n0.00 12.5\n0.01 1,234.5\n0.02 7.5\n", 3,
                 "thousands separator in '1,234.5'"},
        BadBytes{"thousands_separator_semicolons", "0.00;2,500,000\n0.01;1\n", 1,
                 "thousands separator in '2,500,000'"},
        BadBytes{"utf16_le_with_mark", "\xff\xfe"s + utf16le(kRows), 0, "UTF-16"},
        BadBytes{"utf16_be_with_mark", "\xfe\xff"s + utf16le(kRows).substr(1), 0, "UTF-16"},
        BadBytes{"utf16_without_mark", utf16le(kRows), 0, "UTF-16"},
        BadBytes{"utf32_with_mark", "\xff\xfe\0\0"s + "0\0\0\0"s, 0, "UTF-32"},
        BadBytes{"nul_byte", "0.00 0.1\n0.01 0.2\n0.02 \0-0.3\n"s, 3, "NUL byte"},
        BadBytes{"bare_cr_among_lf_lines", "0.00 0.1\n0.01 0.2\r0.02 -0.3\n0.03 0.4\n", 2,
                 "mixed line endings"},
        BadBytes{"decimal_comma_blank_separated", "Time Accel\n0,00 0,1\n0,01 0,2\n", 2,
                 "decimal comma"},
        BadBytes{"decimal_comma_semicolon_separated", "0,00;0,1\n0,01;0,2\n", 1, "decimal comma"},
        BadBytes{"decimal_comma_with_exponent", "0,00 1,5E-02\n0,01 2,5E-02\n", 1,
                 "decimal comma"}),
    [](const auto& info) { return std::string(info.param.label); });

// Each content must spell the same three samples, the last at time 0.02 with value -0.3, since the
// test checks those numbers for every row of the table.
struct GoodBytes {
  const char* label;
  std::string content;
};

std::ostream& operator<<(std::ostream& os, const GoodBytes& g) { return os << g.label; }

class AcceptedContent : public ::testing::TestWithParam<GoodBytes> {};

TEST_P(AcceptedContent, ReadsAllThreeSamples) {
  const Record r = parse_record(GetParam().content, "rec.txt", {});
  // Stops the test on a wrong count, because the next lines index the third sample.
  ASSERT_EQ(r.accel.size(), 3u);
  // Exact comparison: "-0.3" and "-3.0e-01" must both convert to the double nearest to -0.3.
  EXPECT_EQ(r.accel[2], -0.3);
  EXPECT_EQ(r.time[2], 0.02);
}

// Several rows are the permitted neighbours of refused ones. 0x1A passes when nothing but more of
// it, blanks or line ends follow, and a lone CR passes when it ends every line. In "0.01,0.2,234"
// the commas separate three fields, and the third does not disturb the acceleration read from the
// second.
INSTANTIATE_TEST_SUITE_P(
    Bytes, AcceptedContent,
    ::testing::Values(GoodBytes{"lf", kRows},
                      GoodBytes{"crlf", "0.00 0.1\r\n0.01 0.2\r\n0.02 -0.3\r\n"},
                      GoodBytes{"crlf_and_lf", "0.00 0.1\r\n0.01 0.2\n0.02 -0.3\r\n"},
                      GoodBytes{"cr_only", "0.00 0.1\r0.01 0.2\r0.02 -0.3\r"},
                      GoodBytes{"eof_padding", std::string(kRows) + "\x1a\x1a\x1a"},
                      GoodBytes{"eof_padding_and_blanks", std::string(kRows) + "\x1a\r\n\x1a \n"},
                      GoodBytes{"utf8_mark", "\xef\xbb\xbf" + std::string(kRows)},
                      GoodBytes{"comma_separated_points", "0.00,0.1\n0.01,0.2\n0.02,-0.3\n"},
                      GoodBytes{"one_sign_each", "+0.00 +.1\n+0.01 2E-1\n0.02 -3.0e-01\n"},
                      // A comma-separated row is not a thousands separator.
                      GoodBytes{"comma_separated_three_digit_fields",
                                "0.00,0.1,1\n0.01,0.2,234\n0.02,-0.3,567\n"},
                      GoodBytes{"comma_and_blank_separated", "0.00, 0.1\n0.01, 0.2\n0.02, -0.3\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// A scratch directory for files, FIFOs and device nodes made by the test itself.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "torvek-records-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer. Throwing on failure keeps a test from working in an empty path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the whole test program.
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Returns the error that reading the path raises. If the read succeeds, the test is marked as
// failed and an empty error comes back, so the caller's message check fails too. ADD_FAILURE is
// used because FAIL cannot return from a function that yields a value.
ReadError read_error(const fs::path& path, const ReadOptions& options = {}) {
  try {
    read_record(path, options);
  } catch (const ReadError& e) {
    return e;
  }
  ADD_FAILURE() << path << " was accepted";
  return ReadError("", 0, "");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ReadInput, ADirectoryIsNamedAsOne) {
  Scratch dir;
  // The directory has a text file's name, so the refusal has to come from what the path is and not
  // from its extension.
  fs::create_directory(dir / "records.txt");
  const ReadError e = read_error(dir / "records.txt");
  EXPECT_NE(e.message().find("is a directory"), std::string::npos) << e.what();
}

TEST(ReadInput, AFileBeyondTheSizeLimitIsRefusedAndTheLimitCanBeRaised) {
  Scratch dir;
  { std::ofstream(dir / "big.txt") << kRows; }
  ReadOptions small;
  // kRows is 28 bytes: over this limit of 10, and under the 1000 set below for the same file.
  small.max_bytes = 10;
  const ReadError e = read_error(dir / "big.txt", small);
  EXPECT_NE(e.message().find("input size limit of 10 bytes"), std::string::npos) << e.what();
  small.max_bytes = 1000;
  EXPECT_EQ(read_record(dir / "big.txt", small).accel.size(), 3u);
}

TEST(ReadInput, AFifoWithoutAWriterGivesUpAfterTheWait) {
  Scratch dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ReadOptions options;
  // Opening a FIFO for reading normally blocks until a writer opens it. The 10 second bound below
  // is far above this wait, so a slow machine does not fail the test.
  options.wait_seconds = 0.3;
  const auto start = std::chrono::steady_clock::now();
  const ReadError e = read_error(dir / "pipe", options);
  EXPECT_LT(seconds_since(start), 10.0);
  EXPECT_NE(e.message().find("no program is writing to it"), std::string::npos) << e.what();
}

TEST(ReadInput, AFifoIsReadAsAStreamWhenAWriterComes) {
  // Declared before the jthread, so it is destroyed after it: the writer is joined before the
  // directory and its pipe are removed.
  Scratch dir;
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The writer appears only after the reader has started waiting.
  std::jthread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Blocks until the reader has the pipe open.
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    if (fd < 0) return;
    // The split falls inside the second row, so the reader has to join the pieces before it parses
    // lines.
    for (const char* part : {"0.00 0.1\n0.01 ", "0.2\n0.02 -0.3\n"}) {
      if (::write(fd, part, std::strlen(part)) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::close(fd);
  });
  ReadOptions options;
  options.wait_seconds = 20;
  const Record r = read_record(pipe, options);
  EXPECT_EQ(r.accel.size(), 3u);
}

// Endless character devices, made here with the numbers of the system's zero and random devices.
class EndlessDevice : public ::testing::TestWithParam<int> {};

TEST_P(EndlessDevice, StopsAtTheSizeLimit) {
  Scratch dir;
  const fs::path node = dir / "endless";
  // Making a device node usually needs privileges, so a refusal skips the test instead of failing
  // it.
  if (::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, GetParam())) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  ReadOptions options;
  // 1 << 20 is 1,048,576 bytes, which the message is expected to give as 1 MiB.
  options.max_bytes = 1 << 20;
  const auto start = std::chrono::steady_clock::now();
  const ReadError e = read_error(node, options);
  EXPECT_LT(seconds_since(start), 10.0);
  EXPECT_NE(e.message().find("input size limit of 1 MiB"), std::string::npos) << e.what();
}

// The name function calls every value other than 5 "urandom", so a third device needs a name of
// its own here or the test names would clash.
INSTANTIATE_TEST_SUITE_P(Devices, EndlessDevice, ::testing::Values(5, 9),
                         [](const auto& info) { return info.param == 5 ? "zero" : "urandom"; });

TEST(ReadInput, TheDefaultLimitStopsAnEndlessDevice) {
  Scratch dir;
  const fs::path node = dir / "zero";
  if (::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0)
    GTEST_SKIP() << std::strerror(errno);
  // No options are given, so the built-in limit has to end the read. The message must be about
  // size although the device supplies nothing but NUL bytes.
  const ReadError e = read_error(node);
  EXPECT_NE(e.message().find("256 MiB"), std::string::npos) << e.what();
}

}  // namespace
}  // namespace torvek::records::testing
