/*
 * Turns the parsed command line into one of a few runs and returns the exit status. A parse error
 * or --help ends the run before the data directory is searched. Intake modes get a request with
 * the options and the database path, while the other modes go through Tell, which always looks up
 * the data files.
 */
#include "heard/heard_run.h"

#include <ctime>

#include "heard/heard_intake.h"
#include "heard/heard_options.h"
#include "heard/heard_schema.h"
#include "heard/heard_tell.h"

namespace hop {
namespace {

// The database named by --db, else hopheard.db in the data directory.
std::string DatabasePath(const HeardOptions& o, const DataFiles* files,
                         const DataDirPlaces& places) {
  // An explicit --db wins, so an intake run with it never searches for the data directory; Tell
  // passes the files it has already found to save a second search.
  if (o.db) return *o.db;
  if (files != nullptr) return files->DataDir + std::string(kHeardDbName);
  return FindDataFiles(places).DataDir + std::string(kHeardDbName);
}

int Tell(const HeardOptions& o, const DataDirPlaces& places, HeardConsole& console) {
  TellRequest request;
  request.files = FindDataFiles(places);
  request.dbPath = DatabasePath(o, &request.files, places);
  request.days = o.days;
  request.quietStatus = o.quietStatus;
  request.updatePath = o.updatePath;
  request.now = static_cast<int64_t>(std::time(nullptr));
  switch (o.mode) {
    case HeardMode::kReport:
      return TellReport(request, console.out);
    case HeardMode::kUpdate:
      return TellUpdate(request, console.out);
    default:
      break;
  }
  // The JSON is for scripts: its messages go to standard error, never into the JSON.
  std::string json;
  int status = TellJson(request, console.err, json);
  // out and raw share one standard output, so anything out still holds must leave first. After a
  // failed TellJson json is empty.
  console.out.Flush();
  console.raw.Write(json);
  console.raw.Flush();
  return status;
}

}  // namespace

int HeardMain(const ProgramArgs& args, const DataDirPlaces& places, HeardConsole& console) {
  ParsedHeardOptions parsed = ParseHeardOptions(args.raw, args.text);
  if (!parsed.error.empty()) {
    console.err.Write("hopheard: " + parsed.error + "\nHilfe: hopheard --help\n");
    return kHeardUsageError;
  }
  const HeardOptions& o = parsed.options;
  if (o.help) {
    console.out.Write(HeardHelpText());
    return 0;
  }
  if (!IsIntakeMode(o.mode)) return Tell(o, places, console);
  IntakeRequest request;
  request.options = o;
  if (!o.decodeOnly) request.dbPath = DatabasePath(o, nullptr, places);
  return RunIntake(request, console);
}

}  // namespace hop
