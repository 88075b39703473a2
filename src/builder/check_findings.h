// The findings of hopbuild --check: one line "FILE:LINE: TEXT" each, in order of file and line,
// and the counts for the summary. Errors make the check fail; notes ("Hinweis: ") do not.
// A list of findings either writes each one as it is made (the lists' check, whose findings
// come in the order of the lines read), or collects them and writes them sorted at the end (the
// dry run, whose findings come from the passes in any order). A collected list keeps at most a
// few megabytes in memory; the rest waits, sorted, in a temporary file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

namespace hop {

// kReport: a line of the dry run's report (what an update line does), neither error nor note.
enum class Grade { kError, kNote, kReport };

// A line of one of the files of a check; `file` indexes the names the FindingList was made with,
// which is also the order of the files in the report.
struct Place {
  int file = 0;
  int line = 0;
  bool operator==(const Place&) const = default;
};

struct Finding {
  Place at;
  Grade grade = Grade::kError;
  std::string text;  // code page 437, without the "Hinweis: " of a note
};

class FindingSpill;

class FindingList {
 public:
  // Collects the findings; WriteTo gives them sorted.
  explicit FindingList(std::vector<std::string> fileNames);
  // Writes every finding to out as it is made. They must be made in order of file and line,
  // those given to Later excepted.
  FindingList(std::vector<std::string> fileNames, OutputSink& out);
  // Counts the findings and keeps nothing: a reading whose findings are not wanted.
  static FindingList Discarding(std::vector<std::string> fileNames);
  // Keeps the findings while they take less than `limit` bytes, then keeps none (kept() false):
  // a first reading whose findings may save the second.
  static FindingList KeepingUpTo(std::vector<std::string> fileNames, size_t limit);
  bool kept() const { return mode_ != Mode::kDiscard; }
  // Gives every finding kept, in the order they were made, to `other` (as made there).
  void PassTo(FindingList& other);
  ~FindingList();
  FindingList(FindingList&&) noexcept;
  FindingList(const FindingList&) = delete;
  FindingList& operator=(const FindingList&) = delete;

  void Error(Place at, std::string text) { Add(at, Grade::kError, std::move(text)); }
  void Note(Place at, std::string text) { Add(at, Grade::kNote, std::move(text)); }
  void Report(Place at, std::string text) { Add(at, Grade::kReport, std::move(text)); }
  void Add(Place at, Grade grade, std::string text);
  // A finding that is known before the findings of its line are made (worked out from a first
  // reading): it follows every finding that is added for that line.
  void Later(Place at, Grade grade, std::string text);

  // How a finding at `from` names the line `to`: "Zeile 12" in the same file, else "NAME:12".
  std::string Ref(Place from, Place to) const;
  const std::string& name(int file) const { return names_[static_cast<size_t>(file)]; }
  const std::vector<std::string>& names() const { return names_; }

  // A written list: writes what still waits (the findings given to Later). A collected list:
  // writes all its findings, by file, then line; findings of one line in the order they were
  // made, those given to Later after the others. One line per finding, each ended by "\n".
  void WriteTo(OutputSink& out);
  void Finish();  // a written list: WriteTo its own output
  std::string Line(const Finding& f) const;
  int errors() const { return errors_; }
  int notes() const { return notes_; }
  int reports() const { return reports_; }

 private:
  friend class FindingSpill;
  enum class Mode { kCollect, kWrite, kDiscard };
  // A finding with what orders it: of one line, those made first come first, and those given to
  // Later after all others.
  struct Held {
    Place at;
    bool later = false;
    uint64_t made = 0;
    Grade grade = Grade::kError;
    std::string text;
  };
  static bool Before(const Held& a, const Held& b);
  void Count(Grade grade);
  void Hold(Held h);
  void WriteWaiting(Place upTo, OutputSink& out);

  std::vector<std::string> names_;
  Mode mode_ = Mode::kCollect;
  OutputSink* out_ = nullptr;
  // Collected (unsorted), or, in a written list, waiting to be written (sorted; those before
  // next_ are written).
  std::vector<Held> held_;
  size_t next_ = 0;
  size_t heldBytes_ = 0;
  size_t limit_ = 0;  // of a list that keeps its findings only while small; 0: no limit
  std::unique_ptr<FindingSpill> spill_;  // the collected findings beyond memory
  uint64_t made_ = 0;
  int errors_ = 0, notes_ = 0, reports_ = 0;
};

// "1 Fehler" / "3 Fehler", "1 Hinweis" / "2 Hinweise", "1 Eintrag" / "2 Einträge" ...: a count
// with the singular or plural of its noun.
std::string Counted(int n, std::string_view one, std::string_view many);
// A call as the findings name it: without the blanks that fill it to 9 characters; "(leer)"
// for none.
std::string CallText(std::string_view call);
// A field value in quotes.
std::string Quoted(std::string_view text);

// "keine Befunde" or "2 Fehler, 1 Hinweis" (a part that is 0 is left out).
std::string FindingCounts(int errors, int notes);
std::string FindingCounts(const FindingList& findings);

}  // namespace hop
