// The findings of a line as text, alike in both lists and the update file: its characters and
// length, a byte order mark, blanks before a comment mark, no comma, data behind a Ctrl-Z.
#include "builder/check_line_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "builder/list_check.h"

namespace hop {
namespace {

// A Ctrl-Z ended the reading: is anything but line ends, blanks and Ctrl-Z behind it?
bool DataAfterCtrlZ(const std::string& path, off_t at) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  bool data = false;
  off_t offset = at + 1;
  ssize_t n;
  while (!data && (n = ::pread(fd, buffer, sizeof buffer, offset)) > 0) {
    for (ssize_t i = 0; i < n && !data; ++i) {
      char c = buffer[i];
      data = c != '\r' && c != '\n' && c != ' ' && c != 26;
    }
    offset += n;
  }
  ::close(fd);
  return data;
}

}  // namespace

bool IsBlankOnly(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

int FieldCount(std::string_view line) {
  return 1 + static_cast<int>(std::count(line.begin(), line.end(), ','));
}

// A line that would be a comment but for the blanks in front of it.
bool IsCommentAfterBlanks(std::string_view line) {
  size_t first = line.find_first_not_of(' ');
  return first != 0 && first != std::string_view::npos &&
         (line[first] == '#' || line[first] == ';');
}

std::string CommentAfterBlanksText(std::string_view line, bool read) {
  char mark = line[line.find_first_not_of(' ')];
  return std::string("Leerzeichen vor \"") + mark + "\": die Zeile ist kein Kommentar und wird " +
         (read ? "gelesen"
               : "\x81"
                 "bersprungen");
}

// The reading of a list ended: a Ctrl-Z before the file's end with data behind it is a finding.
bool CheckEnd(TextFileReader& reader, const std::string& path, Place at, FindingList& findings) {
  if (!DataAfterCtrlZ(path, reader.position())) return false;
  findings.Error(at, "Ctrl-Z beendet die Datei: was danach steht, wird nicht gelesen");
  return true;
}

void CheckFileStart(const LineFacts& facts, Place at, FindingList& findings) {
  if (facts.byteOrderMark)
    findings.Note(at,
                  "Datei beginnt mit einer Byte Order Mark (UTF-8, EF BB BF): sie wird "
                  "\x81"
                  "bersprungen");
}

void CheckLineText(const std::string& line, const LineFacts& facts, Place at,
                   FindingList& findings) {
  int controls = 0, first = 0;
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      if (controls++ == 0) first = c;
    }
  }
  if (controls > 0) {
    std::string text = "Steuerzeichen (Code " + std::to_string(first) + ")";
    if (controls > 1) text += " und " + std::to_string(controls - 1) + " weitere";
    text += " in der Zeile: kein Text in Codepage 437";
    if (first == 9) text += ", ein Tabulator z\x84hlt nicht als Leerzeichen";
    findings.Error(at, text);
  }
  if (facts.utf8 && facts.unmapped > 0)
    findings.Error(at, "Zeile in UTF-8 gelesen: " + Counted(facts.unmapped, "Zeichen", "Zeichen") +
                           " ohne Form in Codepage 437 als \"?\" gelesen");
  else if (facts.utf8)
    findings.Note(at, "Zeile in UTF-8 gelesen und in Codepage 437 umgesetzt");
  if (facts.mixedUtf8)
    findings.Error(at,
                   "UTF-8 gemischt mit Codepage 437: die Zeile wird als Codepage 437 gelesen, "
                   "ihre UTF-8-Zeichen werden verf\x84lscht");
  if (facts.cut) findings.Error(at, "Zeile l\x84nger als 255 Zeichen: der Rest wird nicht gelesen");
}

}  // namespace hop
