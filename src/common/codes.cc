/*
 * Translates the one-byte codes of stations and links from list letters, back to two letters, and
 * to German words. In each table the index is the code, so its order must agree with the numbers
 * the letter readers return. Those readers ignore case and look at a second letter only where
 * several codes share the first. Unknown letters give a code past the end of the letter table,
 * which is written as two blanks; an unknown link status instead becomes 0.
 */
#include "common/codes.h"

#include <array>

#include "common/cp437.h"

namespace hop {
namespace {

// Gives a zero character past the end, so empty or one-letter text needs no check in the callers
// and falls through to their default.
char At(std::string_view text, size_t i) {
  return i < text.size() ? static_cast<char>(UpcaseChar(static_cast<unsigned char>(text[i])))
                         : '\0';
}

// Codes may be any byte value; one beyond the table yields other instead of reading past the
// array.
template <size_t N>
std::string_view Lookup(const std::array<std::string_view, N>& table, uint8_t code,
                        std::string_view other) {
  return code < N ? table[code] : other;
}

// Serves stations and links alike, although only the link reader returns 4 for a W; for a station
// that letter gives 6.
constexpr std::array<std::string_view, 6> kStatusWritten = {"OK", "PL", "TE", "DF", "WI", "IS"};
constexpr std::array<std::string_view, 8> kTypeWritten = {"DI", "MB", "LN", "GW",
                                                          "DX", "WX", "TI", "UN"};
constexpr std::array<std::string_view, 17> kSoftwareWritten = {"FN", "TH", "TO", "TN", "KN", "WA",
                                                               "OE", "BC", "DW", "SN", "G8", "DB",
                                                               "DP", "FB", "BM", "IP", "DC"};
constexpr std::array<std::string_view, 8> kHardwareWritten = {"TN", "RM", "FA", "SE",
                                                              "PC", "ST", "AM", "UX"};

}  // namespace

namespace {

constexpr uint8_t StationStatusOfLetter(unsigned char c) {
  switch (c) {
    case 'O':
      return 0;
    case 'P':
      return 1;
    case 'T':
      return 2;
    case 'D':
      return 3;
    case 'I':
      return 5;
    default:
      return 6;
  }
}

// O needs no case of its own: the default is already the code of "OK", so an empty or unknown link
// status counts as that.
constexpr uint8_t LinkStatusOfLetter(unsigned char c) {
  switch (c) {
    case 'P':
      return 1;
    case 'T':
      return 2;
    case 'D':
      return 3;
    case 'W':
      return 4;
    case 'I':
      return 5;
    default:
      return 0;
  }
}

// A status of every upper-cased first letter, looked up: the letters of a list change from line
// to line, and a jump by letter could not be foretold.
template <uint8_t (*Of)(unsigned char)>
struct LetterTable {
  // Filled at compile time through UpcaseChar, so 'p' and 'P' hold the same code and a lookup
  // needs no upper-casing.
  uint8_t code[256];
  constexpr LetterTable() : code() {
    for (int c = 0; c < 256; ++c) code[c] = Of(UpcaseChar(static_cast<unsigned char>(c)));
  }
  uint8_t operator()(std::string_view text) const {
    // Empty text has no first byte and takes the default of Of: 6 for a station, 0 for a link. The
    // cast keeps codes from 128 on from becoming a negative index.
    return text.empty() ? Of(0) : code[static_cast<unsigned char>(text[0])];
  }
};
constexpr LetterTable<StationStatusOfLetter> kStationStatus;
constexpr LetterTable<LinkStatusOfLetter> kLinkStatus;

}  // namespace

uint8_t StationStatusFromLetters(std::string_view text) { return kStationStatus(text); }

uint8_t LinkStatusFromLetters(std::string_view text) { return kLinkStatus(text); }

uint8_t TypeFromLetters(std::string_view text) {
  switch (At(text, 0)) {
    case 'D':
      // DI and DX share their first letter, so the second decides, and any other gives 15. For the
      // remaining types the first letter is enough: "MX" reads as 1, just like "MB".
      if (At(text, 1) == 'I') return 0;
      if (At(text, 1) == 'X') return 4;
      return 15;
    case 'M':
      return 1;
    case 'L':
      return 2;
    case 'G':
      return 3;
    case 'W':
      return 5;
    case 'T':
      return 6;
    case 'U':
      return 7;
    default:
      return 15;
  }
}

uint8_t SoftwareFromLetters(std::string_view text) {
  // Needed for F, T, B and D, which stand for several codes each: "TN" gives 3, while "T" alone
  // gives 17. "G8" is known by its G and gives 10.
  char second = At(text, 1);
  switch (At(text, 0)) {
    case 'F':
      if (second == 'N') return 0;
      if (second == 'B') return 13;
      return 17;
    case 'T':
      if (second == 'H') return 1;
      if (second == 'O') return 2;
      if (second == 'N') return 3;
      return 17;
    case 'K':
      return 4;
    case 'W':
      return 5;
    case 'O':
      return 6;
    case 'B':
      if (second == 'C') return 7;
      if (second == 'M') return 14;
      return 17;
    case 'D':
      if (second == 'W') return 8;
      if (second == 'B') return 11;
      if (second == 'P') return 12;
      if (second == 'C') return 16;
      return 17;
    case 'S':
      return 9;
    case 'G':
      return 10;
    case 'I':
      return 15;
    default:
      return 17;
  }
}

uint8_t HardwareFromLetters(std::string_view text) {
  switch (At(text, 0)) {
    case 'T':
      return 0;
    case 'R':
      return 1;
    case 'F':
      return 2;
    case 'S':
      // S is the only first letter shared by two kinds of hardware, so "SE" gives 3, "ST" gives 5
      // and any other S gives 8.
      if (At(text, 1) == 'E') return 3;
      if (At(text, 1) == 'T') return 5;
      return 8;
    case 'P':
      return 4;
    case 'A':
      return 6;
    case 'U':
      return 7;
    default:
      return 8;
  }
}

// The fallback is two blanks, not an empty string, so that a code field keeps its width in the
// list.
std::string_view StatusWritten(uint8_t code) { return Lookup(kStatusWritten, code, "  "); }
std::string_view TypeWritten(uint8_t code) { return Lookup(kTypeWritten, code, "  "); }
std::string_view SoftwareWritten(uint8_t code) { return Lookup(kSoftwareWritten, code, "  "); }
std::string_view HardwareWritten(uint8_t code) { return Lookup(kHardwareWritten, code, "  "); }

std::string_view StationStatusWord(uint8_t code) {
  static constexpr std::array<std::string_view, 6> kWords = {
      "(in Betrieb)", "(geplant)", "(im Test)", "(defekt)", "(per Draht)", "(instabil)"};
  return Lookup(kWords, code, "");
}

std::string_view TypeWord(uint8_t code) {
  // One word fewer than there are letter codes: 7, written "UN", falls past the end and gets
  // "Unbekannt", as 15 does.
  static constexpr std::array<std::string_view, 7> kWords = {
      "Digipeater",   "Mailbox",    "Link-Digi",    "Gateway",
      "Cluster-Node", "Wetter-Stn", "TCP/IP-Server"};
  return Lookup(kWords, code, "Unbekannt");
}

std::string_view SoftwareWord(uint8_t code, bool remote) {
  static constexpr std::array<std::string_view, 17> kWords = {
      "Flexnet",   "TheNet",     "TheNode",        "TheNetNode", "KAM-Node",   "Wampes",
      "DXL-Node",  "BayComNode", "DigiWare",       "SNet",       "BPQ-Switch", "DieBox",
      "unbekannt", "FBB-Server", "BayCom-Mailbox", "TCP/IP",     "DX-Cluster"};
  // For a remote station two codes have other names, so they are caught before the table is read;
  // with remote false, 6 is "DXL-Node".
  if (remote && code == 6) return "XDL-Node";
  if (remote && code == 16) return "DC-Cluster";
  return Lookup(kWords, code, "unbekannt");
}

std::string_view HardwareWord(uint8_t code) {
  static constexpr std::array<std::string_view, 8> kWords = {"TNC", "RMNC",     "FALCon", "Sepran",
                                                             "PC",  "Atari-ST", "Amiga",  "Unix"};
  return Lookup(kWords, code, "unbekannt");
}

std::string_view LinkStatusWord(uint8_t code) {
  // The blanks around the words belong to the result, and the first word has one more on the left.
  // Code 6 and above give an empty string without blanks.
  static constexpr std::array<std::string_view, 6> kWords = {
      "  in Betrieb ", "  geplant ", "  im Test ", "  defekt ", "  per Draht ", "  instabil "};
  return Lookup(kWords, code, "");
}

}  // namespace hop
