// Expected data for the builder's end-to-end tests, assembled by hand from the record layouts:
// station and link records field by field, the fast-load file, and the console output of a
// build. Nothing here calls the programs' own encoders.
#pragma once
#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop::test {

// A station record's fields as the layout table lists them. Texts must already have their
// field's length (Call 9, Stand 4, UserQrg 9, SysOp 6, Locator 6).
struct St {
  std::string call;
  int entryNo = 0;
  int status = 6;
  std::string stand = "    ";
  int type = 15;
  int software = 17;
  int hardware = 8;
  std::string userQrg = "         ";
  long baud = 1200;
  std::string sysOp = "      ";
  std::string locator = "      ";
};

// A link record's fields; Work is always eight zero bytes.
struct Ln {
  int from = 0;
  int to = 0;
  int toType = 0;
  int status = 0;
  std::string stand = "    ";
  long baud = 1200;
  int weight = 26;
};

std::string Le16(int value);
std::string Le32(long value);
// Length byte n followed by the n characters of text (which must be n long).
std::string Text(size_t n, const std::string& text);
std::string StationBytes(const St& s);
std::string LinkBytes(const Ln& l);
std::string FastFile(const std::vector<St>& stations, const std::vector<Ln>& links);

std::string BuilderBanner();
// Everything a build without problems prints, memory figures masked with "#": the parts each
// stage prints after its stage line, and the statistics with the caps 3800 and 9300.
std::string BuildOutput(const std::string& stationPart, const std::string& linkPart,
                        const std::string& sortPart, int stations, int links);
// The same output with the line after the statistics that says the viewer will refuse what was
// built (more than 2500 entries or 7000 link records).
std::string WithViewerWarning(const std::string& buildOutput, int stations, int links);
// The first lines of every run that gets past the data-directory search, up to the first stage
// line.
std::string BuildStart();

// Runs build/hopbuild in cwd with DIGIDATA set to dataDir (unset when empty).
RunResult RunBuilder(const std::string& cwd, const std::string& dataDir,
                     const std::vector<std::string>& args = {}, const Env& extra = {});

// Station lists are written with CR LF line ends.
std::string DosLines(const std::vector<std::string>& lines);

}  // namespace hop::test
