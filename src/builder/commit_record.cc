/*
 * Turns the entries of a commit record into its text and reads such text back, refusing whatever
 * departs from the form the encoder writes or its version 1 counterpart. The decoder moves one
 * position through the bytes: header, entries, end mark, check sum. The encoder checks nothing, so
 * an unfit name or a wrong order of entries is found only on decoding.
 */
#include "builder/commit_record.h"

#include <cstdint>
#include <cstdio>

#include "common/atomic_file.h"

namespace hop {
namespace {

constexpr std::string_view kRecordHeader = "HOPBUILD COMMIT 2\n";
constexpr std::string_view kOldRecordHeader = "HOPBUILD COMMIT 1\n";  // absolute paths
constexpr std::string_view kRecordEnd = "END ";
constexpr size_t kCheckSumSize = 16;
constexpr size_t kMaxPathSize = 4096;

// The buffer holds the 16 digits and the NUL that snprintf adds. Padding with zeros gives the sum
// the fixed width that the decoder's size check counts on.
std::string CheckSum(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[kCheckSumSize + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string_view KindName(ListKind kind) { return kind == ListKind::kStations ? "STN" : "LNK"; }

// Reads "<digits> " at pos: a length of 1 to kMaxPathSize without leading zeros.
std::optional<size_t> ReadLength(std::string_view bytes, size_t& pos) {
  size_t value = 0, digits = 0;
  // Five digits at most keep value below 100000, so it cannot overflow: of "123456" it reads
  // 12345, which is over 4096 and refused. In "012" the second digit meets a value of 0 and is
  // refused.
  while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && digits < 5) {
    if (digits > 0 && value == 0) return std::nullopt;
    value = value * 10 + static_cast<size_t>(bytes[pos] - '0');
    ++pos;
    ++digits;
  }
  if (digits == 0 || value == 0 || value > kMaxPathSize) return std::nullopt;
  if (pos >= bytes.size() || bytes[pos] != ' ') return std::nullopt;
  ++pos;
  return value;
}

}  // namespace

std::string EncodeCommitRecord(const std::vector<CommitEntry>& entries) {
  std::string body(kRecordHeader);
  for (const CommitEntry& e : entries) {
    body += std::string(KindName(e.kind)) + " " + e.suffix + " " + std::to_string(e.name.size()) +
            " " + e.name + "\n";
  }
  return body + std::string(kRecordEnd) + CheckSum(body) + "\n";
}

std::optional<CommitRecord> DecodeCommitRecord(std::string_view bytes) {
  // The bytes from p on, at most n of them; none beyond the end.
  auto take = [&](size_t p, size_t n) {
    return p <= bytes.size() ? bytes.substr(p, n) : std::string_view();
  };
  CommitRecord record;
  if (take(0, kOldRecordHeader.size()) == kOldRecordHeader)
    record.version = 1;
  else if (take(0, kRecordHeader.size()) != kRecordHeader)
    return std::nullopt;
  std::vector<CommitEntry>& entries = record.entries;
  // Both headers are 18 bytes long, so one start position fits either version.
  size_t pos = kRecordHeader.size();
  // Names are passed over by their length, so a name that holds a line end and "END " does not end
  // the loop. Input cut short gives no valid kind and is refused inside.
  while (take(pos, kRecordEnd.size()) != kRecordEnd) {
    CommitEntry e;
    std::string_view kind = take(pos, 4);
    if (kind == "STN ")
      e.kind = ListKind::kStations;
    else if (kind == "LNK ")
      e.kind = ListKind::kLinks;
    else
      return std::nullopt;
    if (!entries.empty() &&
        (entries.back().kind == ListKind::kLinks || e.kind == ListKind::kStations))
      return std::nullopt;  // the station list first, each list once
    pos += 4;
    std::string_view suffix = take(pos, kTemporarySuffixSize);
    pos += kTemporarySuffixSize;
    if (!IsTemporarySuffix(suffix) || take(pos, 1) != " ") return std::nullopt;
    ++pos;
    std::optional<size_t> length = ReadLength(bytes, pos);
    // The one byte more is the line end, which is read below as bytes[pos] without take(), so this
    // check has to come first.
    if (!length || bytes.size() < pos + *length + 1) return std::nullopt;
    std::string_view name = bytes.substr(pos, *length);
    pos += *length;
    if (name.find('\0') != std::string_view::npos || bytes[pos] != '\n') return std::nullopt;
    // A name in the directory itself, or (version 1) an absolute path.
    bool named = record.version == 1
                     ? name[0] == '/'
                     : name.find('/') == std::string_view::npos && name != "." && name != "..";
    if (!named) return std::nullopt;
    ++pos;
    e.suffix = suffix;
    e.name = name;
    entries.push_back(std::move(e));
  }
  size_t sumAt = pos + kRecordEnd.size();
  // The exact size leaves no room for anything after the 16 digits and their line end.
  if (entries.empty() || bytes.size() != sumAt + kCheckSumSize + 1 || bytes.back() != '\n')
    return std::nullopt;
  if (take(sumAt, kCheckSumSize) != CheckSum(bytes.substr(0, pos))) return std::nullopt;
  return record;
}

}  // namespace hop
