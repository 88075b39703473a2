// Shared pieces of the update-run tests: a small network in canonical form and the console
// output of an update run, both written out by hand.
#pragma once
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/e2e.h"
#include "util/hopbuild_expect.h"

namespace hop::test {

// The station list, one entry per constant (CR LF added where the list is put together).
inline const std::string kStnAA =
    "QQ0AA    ,0,OK,9301,DI,FN,RM,  438.200,  1200,QQ1AA ,JO40AA,Aheim,Digi am Berg";
inline const std::string kStnBB =
    "QQ0BB    ,0,TE,9302,MB,DB,PC,         ,  9600,QQ1BB ,JO41BB,Bdorf,Box";
inline const std::string kStnCC =
    "QQ0CC    ,7,DF,9303,LN,TN,TN,  144.800,  1200,QQ1CC ,JO42CC,Cstadt,Knoten";
inline const std::string kStnDD1 =
    "QQ0DD    ,1,OK,9304,GW,IP,UX,  430.000, 19200,QQ1DD ,JO43DD,Dweiler,Gateway";
inline const std::string kStnDD2 =
    "QQ0DD    ,2,OK,9304,GW,IP,UX,  439.000,  9600,QQ2DD ,JO43DD,Dweiler,Zweiter Einstieg";

inline const std::string kLnkAB = "QQ0AA    ,QQ0BB    ,OK,9301,  9600";
inline const std::string kLnkAC = "QQ0AA    ,QQ0CC    ,TE,9302,  1200";
inline const std::string kLnkBD = "QQ0BB    ,QQ0DD    ,WI,9303,  9600";
inline const std::string kLnkCD = "QQ0CC    ,QQ0DD    ,PL,9304, 19200";

inline std::string BaseStations() { return DosLines({kStnAA, kStnBB, kStnCC, kStnDD1, kStnDD2}); }
inline std::string BaseLinks() { return DosLines({kLnkAB, kLnkAC, kLnkBD, kLnkCD}); }

// Everything an update run prints before its first stage line.
inline std::string BuilderHead() { return BuildStart(); }

inline std::string Stage(const std::string& text) { return "\n\r" + text + "\r\n"; }

// The dots after each stage line of an update run.
struct UpdateDots {
  std::string read, stationPass, stationSort, linkRead, linkPass, linkSort = ".";
};

inline std::string Statistics(int stations, int links) {
  return "\nAnzahl der Eintr\x84ge: " + std::to_string(stations) +
         " (max: 3800) - Anzahl der Links: " + std::to_string(links) +
         " (max: 9300)\nFreier Speicher: noch # Bytes \n\n";
}

// Whole console output of an update run that gets to its end, memory figures masked.
inline std::string UpdateOutput(int stations, int links, const UpdateDots& d = {}) {
  return BuildStart() + Stage("Digipeater laden ") + d.read + Stage("Digi-Update bearbeiten ") +
         d.stationPass + Stage("Digidaten sortieren und speichern") + d.stationSort +
         Stage("Linktabelle aufbauen ") + d.linkRead + Stage("Link-Update bearbeiten ") +
         d.linkPass + Stage("Linkdaten sortieren und speichern") + d.linkSort + "\n" +
         Statistics(stations, links) + "\n";
}

// A data directory holding the two lists (and, when given, the update file "u.upd").
struct UpdateDir {
  TempDir dir;
  UpdateDir(const std::string& stations, const std::string& links) {
    WriteFile(dir / "Hopwatch.STN", stations);
    WriteFile(dir / "Hopwatch.LNK", links);
  }
  RunResult Update(const std::string& updateText) {
    WriteFile(dir / "u.upd", updateText);
    return Run(Binary("hopbuild"), {"u.upd"}, dir.path(), {{"DIGIDATA", std::nullopt}});
  }
  std::string Stations() const { return ReadFile(dir / "Hopwatch.STN"); }
  std::string Links() const { return ReadFile(dir / "Hopwatch.LNK"); }
};

// Call number i of a generated network: "QQ" and four letters, ascending with i.
inline std::string GeneratedCall(int i) {
  std::string call = "QQ";
  for (int div = 26 * 26 * 26; div >= 1; div /= 26) call += static_cast<char>('A' + (i / div) % 26);
  return call;
}

inline std::string GeneratedStationLine(int i) {
  return GeneratedCall(i) + "   ,0,OK,9301,DI,FN,RM,  438.200,  1200,QQ1AA ,JO40AA,Ort " +
         std::to_string(i) + ",Station Nummer " + std::to_string(i);
}

inline std::string GeneratedStations(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += GeneratedStationLine(i) + "\r\n";
  return text;
}

// The names in dir, without those that begin with ".", sorted.
inline std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Starts hopbuild with args in dir (also the data directory: DIGIDATA unset), its output on outFd
// and, when fileSizeLimit is set, that RLIMIT_FSIZE; returns the process id.
inline pid_t StartBuilder(const std::string& dir, int outFd, const std::vector<std::string>& args,
                          long fileSizeLimit = -1) {
  std::vector<std::string> env = EnvStrings({{"DIGIDATA", std::nullopt}});
  pid_t pid = fork();
  if (pid == 0) {
    if (fileSizeLimit >= 0) {
      struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit),
                             static_cast<rlim_t>(fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    dup2(outFd, 1);
    Exec(Binary("hopbuild"), args, dir, env);
  }
  return pid;
}

// The same with the update file "u.upd".
inline pid_t StartUpdate(const std::string& dir, int outFd, long fileSizeLimit = -1) {
  return StartBuilder(dir, outFd, {"u.upd"}, fileSizeLimit);
}

inline int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace hop::test
