/*
 * Keeps one constant table of formats and derives the lookups and listings from it. The table's
 * own order is the detection order, while record_formats() sorts by the listed number, and both
 * the message text and the front ends' choices are built from that sorted list. The derived lists
 * are function-local statics, built on first use and then shared, so the returned spans and
 * references stay valid.
 */
#include "formats.hpp"

#include <algorithm>
#include <vector>

#include "parsers.hpp"

namespace torvek::records {
namespace detail {
namespace {

// Detection order: each test is tried only after every test above it has failed.
const FormatEntry kFormats[] = {
    {2, "cosmos", "cosmos_v2 v2c", "COSMOS V2/V2c", parse_cosmos,
     looks_like_cosmos},
    {5, "knet", "k-net kik-net kiknet", "K-NET/KiK-net ASCII", parse_knet,
     looks_like_knet},
    {6, "esm", "esm_ascii", "ESM ASCII", parse_esm, looks_like_esm},
    {4, "smc", "usgs_smc usgs", "USGS SMC", parse_smc, looks_like_smc},
    {3, "csmip", "csmip_v2 cdmg dmg", "CSMIP V2", parse_csmip, looks_like_csmip},
    {1, "peer", "at2 peer_at2 nga", "PEER NGA .AT2", parse_peer, looks_like_peer},
    {7, "columns", "column txt plain",
     "plain columns (time and acceleration, or one acceleration column with its time step)",
     parse_columns, looks_like_columns},
};

}  // namespace

std::span<const FormatEntry> format_registry() { return kFormats; }

// Compares canonical names exactly and ignores other_spellings: "csmip" finds its entry, "cdmg"
// gives null.
const FormatEntry* format_entry(std::string_view name) {
  for (const FormatEntry& entry : kFormats)
    if (entry.name == name) return &entry;
  return nullptr;
}

const std::string& supported_formats_text() {
  static const std::string text = [] {
    const std::span<const FormatInfo> formats = record_formats();
    std::string out;
    for (std::size_t i = 0; i < formats.size(); ++i) {
      // With seven formats, items 1 to 5 are preceded by ", " and item 6, the last, by ", or ".
      if (i > 0) out += i + 1 == formats.size() ? ", or " : ", ";
      out += formats[i].description;
    }
    return out;
  }();
  return text;
}

}  // namespace detail

std::span<const FormatInfo> record_formats() {
  static const std::vector<FormatInfo> formats = [] {
    std::vector<const detail::FormatEntry*> entries;
    for (const detail::FormatEntry& entry : detail::kFormats) entries.push_back(&entry);
    // Sorts pointers, leaving the table in detection order: cosmos is tried first but listed
    // second, after peer. The listed numbers must stay distinct, since std::sort does not keep the
    // order of equal items.
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->listed < b->listed; });
    std::vector<FormatInfo> out;
    for (const detail::FormatEntry* entry : entries)
      out.push_back({entry->name, entry->description});
    return out;
  }();
  return formats;
}

std::span<const std::string_view> format_choices() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out{kAutomaticFormat};
    for (const FormatInfo& f : record_formats()) out.push_back(f.name);
    return out;
  }();
  return names;
}

}  // namespace torvek::records
