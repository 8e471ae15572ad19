// Ending the host process when the prepared record cannot be held: the exported routine has no
// status to return, so a memory failure is reported and the process exits with the error's code.
#pragma once

namespace torvek {

inline constexpr int kInsufficientMemoryCode = 41;
inline constexpr const char* kInsufficientMemoryText = "insufficient virtual memory";
inline constexpr int kArraySizeOverflowCode = 179;
inline constexpr const char* kArraySizeOverflowText =
    "Cannot allocate array - overflow on array size calculation.";

[[noreturn]] void fatal_error(int code, const char* text);

// A failure that is a defect of this library: "torvek: internal error: WHAT" on standard error (a
// message window for a Windows host without one), then std::abort().
[[noreturn]] void internal_error(const char* what);

}  // namespace torvek
