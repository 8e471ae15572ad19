// One parser per format. Each takes the split text and the caller's options and returns the record
// with `time`, `accel`, `unit`, `unit_from_file`, `format` and `description` set; the caller fills
// in the name and path. Each `looks_like_*` is the cheap content test used by detect_format. The
// registry (formats.hpp) pairs them with their format's name.
#pragma once

#include "text.hpp"
#include "torvek/records.hpp"

namespace torvek::records::detail {

Record parse_peer(const Text& text, const ReadOptions& options);
Record parse_cosmos(const Text& text, const ReadOptions& options);
Record parse_csmip(const Text& text, const ReadOptions& options);
Record parse_smc(const Text& text, const ReadOptions& options);
Record parse_knet(const Text& text, const ReadOptions& options);
Record parse_esm(const Text& text, const ReadOptions& options);
Record parse_columns(const Text& text, const ReadOptions& options);

bool looks_like_peer(const Text& text);
bool looks_like_cosmos(const Text& text);
bool looks_like_csmip(const Text& text);
bool looks_like_smc(const Text& text);
bool looks_like_knet(const Text& text);
bool looks_like_esm(const Text& text);
bool looks_like_columns(const Text& text);

// The unit named in free header text, e.g. "G", "(g)", "cm/sec2", "CM/SEC/SEC". Trailing
// punctuation is ignored.
std::optional<Unit> unit_from_text(std::string_view s);

}  // namespace torvek::records::detail
