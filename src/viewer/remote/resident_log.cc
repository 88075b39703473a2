// The choice of the resident viewer's log target.
#include "viewer/remote/resident_log.h"

#include <sys/stat.h>

#include "common/log_writer.h"

namespace hop {
namespace {

bool IsDevNull(const struct stat& st) {
  struct stat null {};
  return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         st.st_rdev == null.st_rdev;
}

}  // namespace

ResidentLog ChooseResidentLog(int err, const char* journalStream, bool logFileGiven) {
  if (logFileGiven) return ResidentLog::kLogFile;
  struct stat st {};
  if (fstat(err, &st) != 0 || IsDevNull(st)) return ResidentLog::kNowhere;
  if (IsJournalStream(err, journalStream)) return ResidentLog::kJournal;
  if (S_ISREG(st.st_mode)) return ResidentLog::kStandardError;
  return ResidentLog::kSystemLog;
}

}  // namespace hop
