// Getting a record file's bytes safely, and refusing bytes that are not a text record before any
// parser sees them, with a message that says what the file is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "torvek/records.hpp"

namespace torvek::records::detail {

// The whole content of `path`. A regular file larger than options.max_bytes is refused before it
// is read. Anything else (a FIFO, a character device, a socket) is read as a stream, up to
// options.max_bytes, waiting at most options.wait_seconds for each piece of data (or for a FIFO's
// writer to appear), so that an endless device cannot exhaust memory and a silent one cannot hang
// the program. Throws ReadError (line 0) naming the file.
std::string read_input(const std::filesystem::path& path, const ReadOptions& options);

// Throws ReadError for content that is not text a record parser should see: a compressed file
// (gzip, bzip2, xz, zstd), a zip archive, UTF-16 or UTF-32 text, a NUL byte, DOS end-of-file bytes
// (0x1A) followed by anything but more of them or blanks, a line break made of CR alone in a file
// whose lines end in LF.
void check_content(std::string_view content, std::string_view name);

// The content without its trailing DOS end-of-file padding: everything from the first 0x1A on, when
// only 0x1A bytes and blanks follow it; the content unchanged otherwise.
std::string_view without_eof_padding(std::string_view content);

}  // namespace torvek::records::detail
