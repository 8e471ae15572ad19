// Notes and errors on standard error that can never stop the work.
//
// fmt::print throws std::system_error when the stream cannot be written (stderr on a full disk,
// a closed pipe), and an uncaught one used to abort the run before the table was written. A
// diagnostic is a help to the user, not part of the result: when it cannot be written it is lost,
// the run goes on, and its exit status is what the work earns. A closed pipe on stderr does not
// raise SIGPIPE here either (which would end the process just the same).
#pragma once

#include <string_view>

namespace torvek::cli {

// Writes "torvek: MESSAGE\n" to stderr. Never throws; a failed write is only counted.
void diagnose(std::string_view message) noexcept;
// Writes the bytes as they are (the progress line's control sequences). Never throws.
void write_to_stderr(std::string_view bytes) noexcept;
// True once any write to stderr failed.
bool diagnostics_lost() noexcept;

}  // namespace torvek::cli
