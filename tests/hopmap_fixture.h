// The small network of the hopmap tests: eight stations (one with two entries, two without a
// locator, one with a malformed locator), eight connections in every state.
#pragma once
#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop::test {

// Positions (centres of the locators' subsquares):
//   QQ0AA JN48QM  9.375      48.5208333  Digipeater
//   QQ0BB JO62QM 13.375      52.5208333  Mailbox
//   QQ1DD JN58TD 11.625      48.1458333  Gateway
//   QQ2EE JO40HC  8.625      50.1041667  Wetter-Stn (planned)
//   QQ3FF JO31MT  7.0416667  51.8125     TCP/IP-Server
inline const char kMapStations[] =
    "; Testnetz der Karte\r\n"
    "QQ0AA    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,M\x81nchen,Einstieg 438.300\r\n"
    "QQ0AA    ,2,OK,9310,DI,FN,RM,  144.850,  9600,QQ2ZZZ,JN48QM,M\x81nchen,Einstieg 438.300\r\n"
    "QQ0BB    ,1,TE,9402,MB,TN,PC,  438.225,  1200,      ,JO62QM,Berlin,\r\n"
    "QQ0CC    ,1,  ,9501,LN,OE,ST,     -1.0,  1200,      ,      ,,\r\n"
    "QQ1DD    ,1,IS,9612,GW,DC,UX,  438.200, 19200,QQ4AB ,JN58TD,Nachbar,Gleicher Ort\r\n"
    "QQ2EE    ,1,PL,9701,WX,XX,XX,  430.250,  1200,QQ5AB ,JO40HC,Feld,\r\n"
    "QQ3FF    ,1,OK,9801,TI,SN,AM,  145.125,  1200,QQ6AB ,JO31MT,,Allein\r\n"
    "QQ4GG    ,1,OK,9801,DI,FN,RM,  145.125,  1200,      ,XX99ZZ,Nirgendwo,\r\n"
    "QQ5HH    ,1,OK,9801,DI,FN,RM,  145.125,  1200,      ,      ,Unbekannt,\r\n";

inline const char kMapLinks[] =
    "QQ0AA    ,QQ0BB    ,OK,9402,  9600\r\n"
    "QQ0AA    ,QQ0CC    ,WI,9403,  1200\r\n"
    "QQ0AA    ,QQ1DD    ,TE,9404,  4800\r\n"
    "QQ0BB    ,QQ2EE    ,PL,9405,  1200\r\n"
    "QQ1DD    ,QQ2EE    ,IS,9406, 19200\r\n"
    "QQ1DD    ,QQ3FF    ,OK,9407,  1200\r\n"
    "QQ2EE    ,QQ3FF    ,DF,9408,  1200\r\n"
    "QQ0CC    ,QQ5HH    ,OK,9409,  9600\r\n";

// The station report of QQ0BB as the page carries it, in UTF-8.
inline const char kMapReportQQ0BB[] =
    "Informationen zu QQ0BB    (im Test)  Stand: 02/94\n"
    "Typ: Mailbox ,  Software: TheNetNode ,  Hardware: PC\n"
    "Locator: JO62QM = 13\u00b022' Ost, 52\u00b031' Nord \n"
    "QTH: Berlin\n"
    "Benutzer-Frequenzen: \n"
    "  438.225 duplex    1200 Baud\n"
    "\n"
    "Links    Locator   Distanz  Grad  Stand   Baud  Status\n"
    "QQ0AA     JN48QM    527 km  214\u00b0  02/94   9600  in Betrieb \n"
    "QQ2EE     JO40HC    425 km  233\u00b0  05/94   1200  geplant \n"
    "\n";

// Calls that the page must not mangle: one with control codes (drawn as "QQ??X") and one with
// a sharp s (code page 437 E1h), which JavaScript's upper case would turn into "SS".
inline const char kOddCallStations[] =
    "QQ\x01\x02X    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Steuer,\r\n"
    "QQ0AA    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JO62QM,Mitte,\r\n"
    "QQ\xE1"
    "1     ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN58TD,Strasse,\r\n";
inline const char kOddCallLinks[] =
    "QQ\x01\x02X    ,QQ0AA    ,OK,9402,  9600\r\n"
    "QQ0AA    ,QQ\xE1"
    "1     ,OK,9402,  9600\r\n";

// Three stations on one locator, spread around it on the map; the first of them is critical (its
// loss cuts the other two and QQ1DD apart).
inline const char kSharedLocatorStations[] =
    "QQ0AA    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Eins,\r\n"
    "QQ0BB    ,1,OK,9310,MB,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Eins,\r\n"
    "QQ0CC    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Eins,\r\n"
    "QQ1DD    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JO62QM,Fern,\r\n";
inline const char kSharedLocatorLinks[] =
    "QQ0AA    ,QQ0BB    ,OK,9402,  9600\r\n"
    "QQ0AA    ,QQ0CC    ,OK,9402,  9600\r\n"
    "QQ0AA    ,QQ1DD    ,OK,9402,  9600\r\n";

// A data directory with both lists and a fresh fast-load file, and a separate working folder.
class MapNetworkDir {
 public:
  MapNetworkDir(const char* stations = kMapStations, const char* links = kMapLinks) {
    WriteFile(data / "Hopwatch.STN", stations);
    WriteFile(data / "Hopwatch.LNK", links);
    SetMtime(data / "Hopwatch.STN", 1000000);
    SetMtime(data / "Hopwatch.LNK", 1000000);
    built = test::Run(Binary("hopbuild"), {}, data.path());
  }
  RunResult Map(const std::vector<std::string>& args) const {
    return test::Run(Binary("hopmap"), args, work.path(), {{"DIGIDATA", data.path()}});
  }
  TempDir data;
  TempDir work;
  RunResult built;
};

}  // namespace hop::test
