// ShowStationInfo: the station's record lines, operators and locator, QTH and Infos from the
// station list, user frequencies and the link table.
#include "viewer/core/station_report.h"

#include "common/codes.h"
#include "common/cp437.h"
#include "common/program_exit.h"
#include "common/text_reader.h"
#include "viewer/core/fast_file.h"
#include "viewer/core/link_list.h"
#include "viewer/geo/locator.h"

namespace hop {
namespace {

constexpr const char kLinkHeading[] = "Links    Locator   Distanz  Grad  Stand   Baud  Status";

// The station's line of the station list as it was at the load: the first whose first 9
// characters equal the query.
bool FindStationLine(const Viewer& v, std::string& found) {
  TextFileReader reader;
  if (int err = reader.Open(v.stationList); err != 0)
    ThrowRuntimeError(err, "open", v.files.StationFileName);
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    if (line.size() >= 9 && line.compare(0, 9, v.QueryText) == 0) {
      found = std::move(line);
      return true;
    }
  }
  return false;
}

std::string WithoutLeadingBlanks(const std::string& text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

struct FreeTexts {
  std::string qth, infos;
};

// QTH is the text before the last comma back to the one before it (or to the start of the
// line when there is only one); Infos is the text after the last comma.
FreeTexts SplitFreeTexts(std::string line) {
  FreeTexts t;
  for (size_t comma; (comma = line.find(',')) != std::string::npos;) {
    t.qth = line.substr(0, comma);
    line.erase(0, comma + 1);
  }
  t.infos = line;
  t.qth = WithoutLeadingBlanks(t.qth);
  t.infos = WithoutLeadingBlanks(t.infos);
  return t;
}

bool SameCallAt(const Viewer& v, int p, const std::string& call) {
  return p <= v.fast.StationCount && v.fast.StationIndex[static_cast<size_t>(p)].Call == call;
}

// Writes a piece of a line: on the console at once, in remote mode into OutputBuffer.
void Piece(Viewer& v, const std::string& text) {
  if (v.out.RemoteMode) {
    v.out.Append(text);
  } else {
    v.out.Text(text);
  }
}

void EndLineAndSend(Viewer& v) {
  if (v.out.RemoteMode) {
    v.out.Append("\r");
    v.out.Send();
  } else {
    v.out.Line();
  }
}

void ShowHeadLines(Viewer& v) {
  const StationRecord& a = v.StationBufferA;
  std::string stand = FitText(a.Stand, 4);
  std::string line1 = "Informationen zu " + FitText(a.Call, 9) +
                      std::string(StationStatusWord(a.Status)) + "  Stand: " + stand.substr(2, 2) +
                      "/" + stand.substr(0, 2);
  std::string line2 = "Typ: " + std::string(TypeWord(a.Type)) +
                      " ,  Software: " + std::string(SoftwareWord(a.Software, v.out.RemoteMode)) +
                      " ,  Hardware: " + std::string(HardwareWord(a.Hardware));
  if (v.out.RemoteMode) {
    v.out.Replace("\r" + line1 + "\r" + line2 + "\r");
    v.out.Send();
  } else {
    v.out.Line(line1);
    v.out.Line(line2);
  }
}

void ShowOperatorsAndLocator(Viewer& v, int station) {
  const std::string blank6(6, ' ');
  if (v.StationBufferA.SysOp != blank6) {
    Piece(v, "SysOp: ");
    for (int p = station; SameCallAt(v, p, v.StationBufferA.Call); ++p) {
      ReadStationRecord(v, p, v.StationBufferB);
      if (v.StationBufferB.SysOp != blank6) Piece(v, FitText(v.StationBufferB.SysOp, 6) + ", ");
    }
    Piece(v, " ");
  }
  Piece(v, "Locator: ");
  const std::string& locator = v.StationBufferA.Locator;
  if (locator == blank6) {
    Piece(v, "unbekannt");
  } else {
    Position pos = LocatorToDegrees(locator);
    Piece(v, FitText(locator, 6) + " = " + FormatDegrees(pos.lon, false) +
                 FormatDegrees(pos.lat, true));
  }
  EndLineAndSend(v);
}

void ShowFreeTexts(Viewer& v, const FreeTexts& t) {
  if (t.qth.empty() && t.infos.empty()) return;
  std::string line;
  if (!t.qth.empty()) line += "QTH: " + t.qth;
  if (!t.qth.empty() && !t.infos.empty()) line += " ,  ";
  if (!t.infos.empty()) line += "Infos: " + t.infos;
  Piece(v, line);
  EndLineAndSend(v);
}

// One line of the frequency block: console at once, remote collected in OutputBuffer.
void FrequencyLine(Viewer& v, const std::string& line) {
  if (v.out.RemoteMode) {
    v.out.Append(line + "\r");
  } else {
    v.out.Line(line);
  }
}

void ShowUserFrequencies(Viewer& v, int station) {
  if (v.out.RemoteMode) {
    v.out.Replace("Benutzer-Frequenzen: \r");
  } else {
    v.out.Line("Benutzer-Frequenzen: ");
  }
  const std::string& first = v.StationBufferA.UserQrg;
  if (first.find("-1.0") != std::string::npos) return FrequencyLine(v, "keine UserQRG");
  if (first == std::string(9, ' ')) return FrequencyLine(v, "unbekannt");
  for (int p = station; SameCallAt(v, p, v.StationBufferA.Call); ++p) {
    ReadStationRecord(v, p, v.StationBufferB);
    const std::string& qrg = v.StationBufferB.UserQrg;
    std::string mode = qrg >= "  438.200"  ? " duplex  "
                       : qrg > "         " ? " simplex "
                                           : std::string(v.out.RemoteMode ? 10 : 9, ' ');
    FrequencyLine(v, FitText(qrg, 9) + mode + RightAlignNumber(v.StationBufferB.Baud, 6) + " Baud");
  }
}

}  // namespace

bool ShowStationInfo(Viewer& v) {
  // A call that the loaded file does not know gets no report, whether the list holds it or
  // not; so the list is read only for calls of the index.
  int station = FindStation(v, v.QueryText);
  if (station == 0) return false;
  std::string line;
  if (!FindStationLine(v, line)) return false;
  ShowStationInfoFromLine(v, station, line);
  return true;
}

void ShowStationInfoFromLine(Viewer& v, int station, const std::string& line) {
  FreeTexts texts = SplitFreeTexts(line);
  ReadStationRecord(v, station, v.StationBufferA);
  ShowHeadLines(v);
  ShowOperatorsAndLocator(v, station);
  ShowFreeTexts(v, texts);
  ShowUserFrequencies(v, station);
  if (v.out.RemoteMode) {
    v.out.Send();
    v.out.Replace("\r" + std::string(kLinkHeading) + "\r");
    ShowLinkList(v, station);
    // Without links the heading is not sent.
    v.out.Clear();
  } else {
    v.out.Line();
    v.out.Line(kLinkHeading);
    ShowLinkList(v, station);
    v.out.Line();
  }
}

}  // namespace hop
