#include "formats.hpp"

#include <algorithm>
#include <vector>

#include "parsers.hpp"

namespace torvek::records {
namespace detail {
namespace {

// Detection order: each test is tried only after every test above it has failed.
const FormatEntry kFormats[] = {
    {Format::cosmos_v2, "cosmos", "cosmos_v2 v2c", "COSMOS V2/V2c", parse_cosmos,
     looks_like_cosmos},
    {Format::knet, "knet", "k-net kik-net kiknet", "K-NET/KiK-net ASCII", parse_knet,
     looks_like_knet},
    {Format::esm, "esm", "esm_ascii", "ESM ASCII", parse_esm, looks_like_esm},
    {Format::usgs_smc, "smc", "usgs_smc usgs", "USGS SMC", parse_smc, looks_like_smc},
    {Format::csmip_v2, "csmip", "csmip_v2 cdmg dmg", "CSMIP V2", parse_csmip, looks_like_csmip},
    {Format::peer_at2, "peer", "at2 peer_at2 nga", "PEER NGA .AT2", parse_peer, looks_like_peer},
    {Format::columns, "columns", "column txt plain",
     "plain columns (time and acceleration, or one acceleration column with its time step)",
     parse_columns, looks_like_columns},
};

}  // namespace

std::span<const FormatEntry> format_registry() { return kFormats; }

const FormatEntry* format_entry(Format format) {
  for (const FormatEntry& entry : kFormats)
    if (entry.format == format) return &entry;
  return nullptr;
}

const std::string& supported_formats_text() {
  static const std::string text = [] {
    const std::span<const FormatInfo> formats = record_formats();
    std::string out;
    for (std::size_t i = 0; i < formats.size(); ++i) {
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
    std::vector<FormatInfo> out;
    for (const detail::FormatEntry& entry : detail::kFormats)
      out.push_back({entry.format, entry.name, entry.description});
    std::sort(out.begin(), out.end(),
              [](const FormatInfo& a, const FormatInfo& b) { return a.format < b.format; });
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
