// The three telling modes of hopheard: the database and the lists read, compared, and told as
// the report, the JSON or the proposed update file.
#include "heard/heard_tell.h"

#include <strings.h>
#include <sys/stat.h>

#include "builder/check_findings.h"
#include "common/atomic_file.h"
#include "common/program_exit.h"
#include "heard/heard_json.h"
#include "heard/heard_proposal.h"
#include "heard/heard_report.h"
#include "heard/heard_schema.h"

namespace hop {

namespace {

// The exit status of an update file that would replace one of the data files or the database.
constexpr int kRefusedOutputStatus = 3;

// The report and the JSON may take the lists from a current fast-load file; the proposal names
// each link as its line does, which only the lists tell.
HeardComparison Compare(const TellRequest& r, ListedFrom from) {
  return CompareWithLists(r.files, r.dbPath, r.now, r.days, "hopheard", from);
}

template <typename F>
int Telling(OutputSink& out, F f) {
  try {
    return f();
  } catch (const ProgramExit& e) {
    if (!e.message.empty()) out.Write(e.message + "\n");
    return e.status;
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// True when path names a data file or the database: the same file, or in the data directory a
// name that the programs would take for one of them (letter case aside).
bool IsProtected(const TellRequest& r, const std::string& path) {
  const DataFiles& f = r.files;
  const std::string files[] = {
      f.StationFileName, f.LinkFileName,    f.FileName(kFastFileName), f.FileName(kNotViaFileName),
      r.dbPath,          r.dbPath + "-wal", r.dbPath + "-shm",         r.dbPath + "-journal"};
  for (const std::string& file : files)
    if (SameFile(path, file)) return true;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!SameFile(dir, f.DataDir.empty() ? "." : f.DataDir)) return false;
  for (std::string_view name :
       {kStationListName, kLinkListName, kFastFileName, kNotViaFileName, kHeardDbName})
    if (base.size() == name.size() && strncasecmp(base.c_str(), name.data(), name.size()) == 0)
      return true;
  return false;
}

void WriteProposal(const std::string& path, const std::string& name, const std::string& text) {
  AtomicFileWriter writer;
  if (int err = writer.Open(path)) ThrowRuntimeError(err, "create", name);
  if (int err = writer.Write(text)) ThrowRuntimeError(err, "write", name);
  if (int err = writer.Commit()) ThrowRuntimeError(err, "write", name);
}

std::string Written(const std::string& name, const ProposalCounts& n) {
  std::string text = "Update-Datei " + name +
                     " geschrieben: " + Counted(n.stations, "neue Station", "neue Stationen") +
                     " (AS:), " + Counted(n.newLinks, "neuer Link", "neue Links") + " (AL:), " +
                     Counted(n.stands, "Stand", "St\x84nde") + " best\x84tigter Links";
  if (n.quietChanged > 0)
    text += " und " + Counted(n.quietChanged, "Status", "Status") + " stiller Links";
  text += " (ML:), " + Counted(n.quietNoted, "stiller Link", "stille Links") + " als Kommentar\n";
  return text + "Vorschau: hopbuild --check " + name + "\n";
}

}  // namespace

int TellReport(const TellRequest& request, OutputSink& out) {
  return Telling(out, [&] {
    WriteReport(Compare(request, ListedFrom::kCurrentBuild), out);
    return 0;
  });
}

int TellJson(const TellRequest& request, OutputSink& out, std::string& json) {
  return Telling(out, [&] {
    json = ReportJson(Compare(request, ListedFrom::kCurrentBuild));
    return 0;
  });
}

int TellUpdate(const TellRequest& request, OutputSink& out) {
  return Telling(out, [&] {
    std::string name = ConsoleCharset::FromEnvironment().ToCp437(request.updatePath);
    if (IsProtected(request, request.updatePath)) {
      out.Write("hopheard: " + name +
                " geh\x94rt zu den Daten und wird nicht \x81"
                "berschrieben.\n");
      return kRefusedOutputStatus;
    }
    HeardComparison c = Compare(request, ListedFrom::kLists);
    ProposalCounts n;
    std::string text = ProposalText(c, request.quietStatus, name, &n);
    WriteProposal(request.updatePath, name, text);
    out.Write(Written(name, n));
    return 0;
  });
}

}  // namespace hop
