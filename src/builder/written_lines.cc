#include "builder/written_lines.h"

#include <cstdint>
#include <cstring>

#include "common/byte_scan.h"
#include "common/codes.h"
#include "common/numbers.h"
#include "common/records.h"

namespace hop {
namespace {

// The commas, blanks and changing bytes (ByteKinds) of the first n bytes of a line, n from 16
// to 64, one bit per byte: read 16 bytes at a time, the last 16 from the line's end.
struct LineBits {
  uint64_t commas = 0, blanks = 0, changing = 0;
};

[[gnu::always_inline]] inline LineBits BitsOf(std::string_view line) {
  LineBits b;
  const size_t n = line.size();
  for (size_t at = 0; at < n; at += 16) {
    // The last 16 bytes from the line's end: their bits stand where they were already.
    const size_t from = at + 16 <= n ? at : n - 16;
    const ByteKinds k = KindsOf16(line.data() + from);
    b.commas |= uint64_t{k.commas} << from;
    b.blanks |= uint64_t{k.blanks} << from;
    b.changing |= uint64_t{k.changing} << from;
  }
  return b;
}

// The bits of the bytes begin..end.
constexpr uint64_t Span(size_t begin, size_t end) {
  return ((end - begin >= 64 ? 0 : uint64_t{1} << (end - begin)) - 1) << begin;
}

// A comment line is never a list entry, whatever its form.
bool IsComment(std::string_view line) {
  return !line.empty() && (line[0] == '#' || line[0] == ';');
}

// Blanks of a field only at its end (a text filled with blanks to its width), or only at its
// beginning (a text right-aligned in its width).
constexpr bool BlanksOnlyAtEnd(uint64_t blanks, size_t begin, size_t end) {
  uint64_t b = (blanks & Span(begin, end)) >> begin;
  return b == 0 || b + (b & (~b + 1)) == uint64_t{1} << (end - begin);
}
constexpr bool BlanksOnlyAtBeginning(uint64_t blanks, size_t begin, size_t end) {
  uint64_t b = (blanks & Span(begin, end)) >> begin;
  return (b & (b + 1)) == 0;
}
// A code field: two letters, or two blanks (a code that has no letters).
constexpr bool AllOrNoBlanks(uint64_t blanks, size_t begin, size_t end) {
  uint64_t b = blanks & Span(begin, end);
  return b == 0 || b == Span(begin, end);
}

// The letters a code field of the written form is read from: its two letters, or the comma
// after it when it is blank (the cleaned field is then empty).
std::string_view CodeLetters(std::string_view line, size_t at) {
  const char* p = line.data() + at;
  return *p == ' ' ? std::string_view(p + 2, 1) : std::string_view(p, 2);
}

// The text of a right-aligned field without its blanks in front.
std::string_view RightAligned(std::string_view line, size_t begin, size_t end) {
  while (begin < end && line[begin] == ' ') ++begin;
  return std::string_view(line.data() + begin, end - begin);
}

// A whole number of one to nine decimal digits, the common case of the number fields; false for
// any other text, which is left to the number scanners.
bool Digits(std::string_view text, int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  bool other = false;
  for (char c : text) {
    unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    other |= digit > 9;
    v = v * 10 + digit;
  }
  value = static_cast<int32_t>(v);
  return !other;
}

int32_t WholeNumber(std::string_view text, int32_t otherwise) {
  int32_t value;
  return Digits(text, value) ? value : ParseWholeNumber(text).value_or(otherwise);
}

}  // namespace

bool ReadWrittenLinkLine(std::string_view line, ListedLink& link) {
  // CALLA    ,CALLB    ,SS,YYMM,BBBBBB
  constexpr size_t kSize = 34;
  if (line.size() != kSize || IsComment(line)) return false;
  const LineBits b = BitsOf(line);
  constexpr uint64_t kCommas =
      uint64_t{1} << 9 | uint64_t{1} << 19 | uint64_t{1} << 22 | uint64_t{1} << 27;
  if (b.commas != kCommas || b.changing != 0) return false;
  if (!BlanksOnlyAtEnd(b.blanks, 0, 9) || !BlanksOnlyAtEnd(b.blanks, 10, 19) ||
      (b.blanks & Span(20, 22)) != 0 || !BlanksOnlyAtEnd(b.blanks, 23, 27) ||
      !BlanksOnlyAtBeginning(b.blanks, 28, 34))
    return false;
  std::memcpy(link.callA, line.data(), 9);
  std::memcpy(link.callB, line.data() + 10, 9);
  link.status = LinkStatusFromLetters(line.substr(20, 2));
  std::memcpy(link.stand, line.data() + 23, 4);
  const std::string_view baud = RightAligned(line, 28, kSize);
  int32_t value;
  link.x = Digits(baud, value) ? value : ParseLinkBaud(baud);
  return true;
}

bool ReadWrittenStationLine(std::string_view line, ListedStation& entry) {
  // CALL     ,E,SS,YYMM,TT,SS,HH,QQQQQQQQQ,BBBBBB,SSSSSS,LLLLLL,Qth,Infos: the fields after the
  // entry number stand at fixed places from b on, the first 48 bytes from b on up to the comma
  // before the Qth; all of it within the first 62 bytes.
  if (line.size() < 16 || IsComment(line)) return false;
  const LineBits bits = BitsOf(line.substr(0, line.size() < 64 ? line.size() : 64));
  const uint64_t commas = bits.commas & ~Span(0, 10);
  if (commas == 0) return false;
  const size_t entryEnd = static_cast<size_t>(__builtin_ctzll(commas));
  if (entryEnd < 11 || entryEnd > 13) return false;
  const size_t b = entryEnd + 1;
  if (line.size() < b + 49) return false;
  constexpr uint64_t kFieldCommas = uint64_t{1} << 2 | uint64_t{1} << 7 | uint64_t{1} << 10 |
                                    uint64_t{1} << 13 | uint64_t{1} << 16 | uint64_t{1} << 26 |
                                    uint64_t{1} << 33 | uint64_t{1} << 40 | uint64_t{1} << 47;
  const uint64_t fixed = Span(0, b + 48);
  if ((bits.commas & fixed) != (uint64_t{1} << 9 | uint64_t{1} << entryEnd | kFieldCommas << b) ||
      (bits.changing & fixed) != 0 || (bits.blanks & Span(10, entryEnd)) != 0)
    return false;
  // The blanks of the fields from b on, counted from b: their places are known in advance.
  const uint64_t blanks = bits.blanks >> b;
  if (!BlanksOnlyAtEnd(bits.blanks, 0, 9) || !AllOrNoBlanks(blanks, 0, 2) ||
      !BlanksOnlyAtEnd(blanks, 3, 7) || !AllOrNoBlanks(blanks, 8, 10) ||
      !AllOrNoBlanks(blanks, 11, 13) || !AllOrNoBlanks(blanks, 14, 16) ||
      !BlanksOnlyAtBeginning(blanks, 17, 26) || !BlanksOnlyAtBeginning(blanks, 27, 33) ||
      !BlanksOnlyAtEnd(blanks, 34, 40) || !AllOrNoBlanks(blanks, 41, 47))
    return false;
  // Exactly one comma more: the one between Qth and Infos.
  const char* qth = line.data() + b + 48;
  const char* end = line.data() + line.size();
  const char* comma =
      static_cast<const char*>(std::memchr(qth, ',', static_cast<size_t>(end - qth)));
  if (comma == nullptr ||
      std::memchr(comma + 1, ',', static_cast<size_t>(end - comma - 1)) != nullptr)
    return false;
  const size_t qthLength = static_cast<size_t>(comma - qth);
  const size_t infosLength = static_cast<size_t>(end - comma - 1);
  entry.qth = std::string_view(qth, qthLength < 36 ? qthLength : 36);
  entry.infos = std::string_view(comma + 1, infosLength < 48 ? infosLength : 48);

  PackedStationRecord& r = entry.record;
  r.CallLength = sizeof r.Call;
  std::memcpy(r.Call, line.data(), sizeof r.Call);
  r.EntryNo =
      static_cast<uint8_t>(ParseWholeNumber(line.substr(10, entryEnd - 10)).value_or(0) & 0xFF);
  r.Status = StationStatusFromLetters(CodeLetters(line, b));
  r.StandLength = sizeof r.Stand;
  std::memcpy(r.Stand, line.data() + b + 3, sizeof r.Stand);
  r.Type = TypeFromLetters(CodeLetters(line, b + 8));
  r.Software = SoftwareFromLetters(CodeLetters(line, b + 11));
  r.Hardware = HardwareFromLetters(CodeLetters(line, b + 14));
  r.UserQrgLength = sizeof r.UserQrg;
  std::memcpy(r.UserQrg, line.data() + b + 17, sizeof r.UserQrg);
  EncodeInt32(WholeNumber(RightAligned(line, b + 27, b + 33), 1200), r.Baud);
  r.SysOpLength = sizeof r.SysOp;
  std::memcpy(r.SysOp, line.data() + b + 34, sizeof r.SysOp);
  r.LocatorLength = sizeof r.Locator;
  std::memcpy(r.Locator, line.data() + b + 41, sizeof r.Locator);
  return true;
}

}  // namespace hop
