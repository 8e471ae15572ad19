// The record-format registry: every format the readers know, one entry each, in the order
// detect_format tries them (the most distinctive headers first, plain columns, which nearly any
// numeric text passes, last). An entry names its format, lists the other spellings parse_format
// takes, describes it for messages, and gives its parser and its content test. The public list
// (torvek::records::record_formats()), parse_format, detection, the parsers' dispatch, the messages
// that list the supported formats and the front ends' choices all read this table.
//
// Adding a format: its parser file (records/NAME.cc with parse_NAME and looks_like_NAME, declared
// in parsers.hpp) and one entry in formats.cc.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "text.hpp"
#include "torvek/records.hpp"

namespace torvek::records::detail {

struct FormatEntry {
  int listed;                        // its place in listings and messages (1 first)
  std::string_view name;             // the canonical name, as parse_format gives it
  std::string_view other_spellings;  // blank-separated, folded as parse_format folds its argument
  std::string_view description;      // for messages: "PEER NGA .AT2"
  Record (*parse)(const Text& text, const ReadOptions& options);
  bool (*looks_like)(const Text& text);
};

// Every format, in detection order.
std::span<const FormatEntry> format_registry();

// The entry of a canonical format name, or null ("auto" included).
const FormatEntry* format_entry(std::string_view name);

// The formats the readers know, for messages about a file that is none of them: "PEER NGA .AT2,
// ..., or plain columns (...)", in listing order.
const std::string& supported_formats_text();

}  // namespace torvek::records::detail
