// Stand-in for `hopheard --report` where the program itself is not built: the same TellReport on
// the data directory's lists and its hopheard.db, through the console writer, as the program's
// report runs it. bench/heard_report_bench.sh builds it against the build's libraries.
#include <ctime>

#include "common/console.h"
#include "common/data_dir.h"
#include "common/program_exit.h"
#include "heard/heard_reader.h"
#include "heard/heard_tell.h"

int main() {
  hop::ConsoleWriter out(1, hop::ConsoleCharset::FromEnvironment());
  try {
    hop::TellRequest r;
    r.files = hop::FindDataFiles(hop::SystemDataDirPlaces());
    r.dbPath = hop::DefaultHeardDbPath(r.files);
    r.now = static_cast<int64_t>(std::time(nullptr));
    int status = hop::TellReport(r, out);
    out.Flush();
    return status;
  } catch (const hop::ProgramExit& e) {
    if (!e.message.empty()) out.Write(e.message + "\n");
    out.Flush();
    return e.status;
  }
}
