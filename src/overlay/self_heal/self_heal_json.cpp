// The one-object JSON summary of run-time healing: written at exit and answered to the debug
// server's misses query, possibly while the guest runs (the records are copied under their
// lock first).
#include <cstdio>

#include "overlay/loader/overlay_loader.h"
#include "overlay/self_heal/self_heal_records.h"
#include "platform/null_device.h"

namespace gbavantro {
namespace {

using ull = unsigned long long;

constexpr unsigned char kFirstPrintable = 0x20;

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
std::size_t utf8_sequence_length(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return len;
}

// Header texts come from the cartridge: quotes, backslashes and control characters are escaped,
// UTF-8 passes through, and a byte that is not UTF-8 is written as the code point of its value.
std::string json_string(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  char buf[8];
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < kFirstPrintable) {
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t len = utf8_sequence_length(text, i); len != 0) {
      out.append(text, i, len);
      i += len;
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
    }
  }
  return out;
}

const char* json_bool(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string self_heal_misses_json() {
  std::uint64_t healed = 0, native_calls = 0, inflight = 0, failed = 0;
  overlay_counters(&healed, &native_calls, &inflight, &failed);
  const SelfHealSnapshot snap = self_heal_snapshot();
  const std::vector<SelfHealMissRun> runs = self_heal_cluster_misses(snap.misses, kJumpTableMaxGap, kJumpTableMinRun);
  std::vector<bool> candidate(snap.misses.size(), false);
  std::size_t regions = 0;
  for (const SelfHealMissRun& run : runs) {
    if (!run.jump_table_candidate) continue;
    ++regions;
    for (std::uint64_t i = run.begin_index; i < run.end_index; ++i) candidate[i] = true;
  }
  const bool not_static = !snap.misses.empty() || healed != 0;

  std::string out = "{\"ok\":true,\"program\":\"" + json_string(snap.title) + "\",\"code\":\"" +
                    json_string(snap.code) + "\",\"sha1\":\"" + json_string(snap.sha1) + "\"";
  char buf[512];
  std::snprintf(buf, sizeof buf,
                ",\"coverage\":\"%s\",\"enabled\":%s,\"distinct_misses\":%zu,\"interpreted_insns\":%llu,"
                "\"healed_native\":%llu,\"native_calls\":%llu,\"inflight\":%llu,\"failed\":%llu,"
                "\"jump_table_candidate_regions\":%zu,\"misses\":[",
                not_static ? "NOT_STATIC" : "FULLY_STATIC", json_bool(overlay_was_enabled()), snap.misses.size(),
                static_cast<ull>(snap.interpreted_insns), static_cast<ull>(healed), static_cast<ull>(native_calls),
                static_cast<ull>(inflight), static_cast<ull>(failed), regions);
  out += buf;
  for (std::size_t i = 0; i < snap.misses.size(); ++i) {
    const SelfHealMiss& m = snap.misses[i];
    std::uint64_t calls = 0;
    const bool installed = overlay_query(m.pc, m.thumb, &calls);
    std::snprintf(buf, sizeof buf,
                  "%s{\"pc\":\"0x%08X\",\"mode\":\"%s\",\"bridged\":%llu,\"healed\":%s,\"native_calls\":%llu,"
                  "\"jump_table_candidate\":%s}",
                  i == 0 ? "" : ",", m.pc, self_heal_mode_name(m.thumb), static_cast<ull>(m.bridged),
                  json_bool(installed), static_cast<ull>(installed ? calls : 0), json_bool(candidate[i]));
    out += buf;
  }
  out += "]}";
  return out;
}

bool self_heal_write_coverage_json(const char* path) {
  if (path == nullptr) return false;
  std::FILE* f = std::fopen(platform::host_path(path).c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "self_heal: could not open %s for the coverage summary\n", path);
    return false;
  }
  const std::string summary = self_heal_misses_json();
  std::fwrite(summary.data(), 1, summary.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
  return true;
}

}  // namespace gbavantro
