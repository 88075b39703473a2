/*
 * Builds, byte by byte, the files and console text a test expects from the builder, and runs the
 * builder to get the real ones. Records are put together from little-endian numbers and
 * length-prefixed texts, then joined behind a header of two counts. Expected console text carries
 * "#" for memory figures, which matches a run's output only because that output is masked the same
 * way.
 */
#include "util/hopbuild_expect.h"

#include <stdexcept>

namespace hop::test {

// Low byte first, keeping only the low 16 bits: 3800 (0x0ED8) gives D8 0E, and -1 gives FF FF.
std::string Le16(int value) {
  unsigned v = static_cast<unsigned>(value) & 0xFFFF;
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string Le32(long value) {
  unsigned long v = static_cast<unsigned long>(value) & 0xFFFFFFFFul;
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  return bytes;
}

std::string Text(size_t n, const std::string& text) {
  // Padding is left to the caller; a wrong length throws here, since it would shift each later
  // field of the record.
  if (text.size() != n)
    throw std::logic_error("field \"" + text + "\" is not " + std::to_string(n) + " long");
  return std::string(1, static_cast<char>(n)) + text;
}

// The trailing numbers are byte offsets. A text takes one byte more than its length, so the
// 9-character call fills 0 to 9 and entryNo lands at 10.
std::string StationBytes(const St& s) {
  std::string b = Text(9, s.call);     // 0
  b += static_cast<char>(s.entryNo);   // 10
  b += static_cast<char>(s.status);    // 11
  b += Text(4, s.stand);               // 12
  b += static_cast<char>(s.type);      // 17
  b += static_cast<char>(s.software);  // 18
  b += static_cast<char>(s.hardware);  // 19
  b += Text(9, s.userQrg);             // 20
  b += Le32(s.baud);                   // 30
  b += Text(6, s.sysOp);               // 34
  b += Text(6, s.locator);             // 41
  if (b.size() != 48) throw std::logic_error("station record size");
  return b;
}

std::string LinkBytes(const Ln& l) {
  std::string b = Le16(l.from) + Le16(l.to);  // 0, 2
  b += static_cast<char>(l.toType);           // 4
  b += static_cast<char>(l.status);           // 5
  b += Text(4, l.stand);                      // 6
  b += Le32(l.baud);                          // 11
  b += static_cast<char>(l.weight);           // 15
  b += std::string(8, '\0');                  // 16
  if (b.size() != 24) throw std::logic_error("link record size");
  return b;
}

// The counts come from the vectors, but link ends are not checked against the stations. Two
// stations and one link give 4 + 2 * 48 + 24 = 124 bytes.
std::string FastFile(const std::vector<St>& stations, const std::vector<Ln>& links) {
  std::string b = Le16(static_cast<int>(stations.size())) + Le16(static_cast<int>(links.size()));
  for (const St& s : stations) b += StationBytes(s);
  for (const Ln& l : links) b += LinkBytes(l);
  return b;
}

// The literal is split after \x9a because a hex escape would take the following "b" as another
// digit.
std::string BuilderBanner() {
  return "HOPBUILD V" HOP_VERSION
         " - \x9a"
         "bersetzt Stations- und Linkliste f\x81r HOPWATCH";
}

std::string BuildStart() { return "\n" + BuilderBanner() + "\n Freier Speicher: # Bytes.\n"; }

std::string BuildOutput(const std::string& stationPart, const std::string& linkPart,
                        const std::string& sortPart, int stations, int links) {
  return BuildStart() +                                      //
         "\n\rDigipeater laden \r\n" + stationPart +         //
         "\n\rLinktabelle aufbauen \r\n" + linkPart +        //
         "\n\rLinktabelle sortieren\r\n" + sortPart +        //
         "\n\rDatentabelle speichern \r\n" + "..." + "\n" +  //
         "\nAnzahl der Eintr\x84ge: " + std::to_string(stations) +
         " (max: 3800) - Anzahl der Links: " + std::to_string(links) + " (max: 9300)\n" +  //
         "Freier Speicher: noch # Bytes \n" +                                              //
         "\n" +                                                                            //
         "\n";
}

std::string WithViewerWarning(const std::string& buildOutput, int stations, int links) {
  // Drops the final newline of BuildOutput's text, so the warning takes the place of its last
  // empty line.
  return buildOutput.substr(0, buildOutput.size() - 1) +
         "Warnung: HOPWATCH l\x84"
         "dt h\x94"
         "chstens 2500 Eintr\x84ge und 7000 Links - diese Daten haben " +
         std::to_string(stations) + " Eintr\x84ge und " + std::to_string(links) + " Links.\n\n";
}

RunResult RunBuilder(const std::string& cwd, const std::string& dataDir,
                     const std::vector<std::string>& args, const Env& extra) {
  Env env = extra;
  // A non-empty dataDir overrides DIGIDATA from extra; an empty one leaves extra's value in force.
  if (!dataDir.empty()) env["DIGIDATA"] = dataDir;
  RunResult r = Run(Binary("hopbuild"), args, cwd, env);
  r.out = MaskMemory(r.out);
  return r;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

}  // namespace hop::test
