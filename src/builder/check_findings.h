// The findings of hopbuild --check: one line "FILE:LINE: TEXT" each, sorted by file and line,
// and the counts for the summary. Errors make the check fail; notes ("Hinweis: ") do not.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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

class FindingList {
 public:
  explicit FindingList(std::vector<std::string> fileNames) : names_(std::move(fileNames)) {}

  void Error(Place at, std::string text) { Add(at, Grade::kError, std::move(text)); }
  void Note(Place at, std::string text) { Add(at, Grade::kNote, std::move(text)); }
  void Report(Place at, std::string text) { Add(at, Grade::kReport, std::move(text)); }
  void Add(Place at, Grade grade, std::string text);

  // How a finding at `from` names the line `to`: "Zeile 12" in the same file, else "NAME:12".
  std::string Ref(Place from, Place to) const;
  const std::string& name(int file) const { return names_[static_cast<size_t>(file)]; }

  // The findings by file, then line; findings of one line in the order they were made.
  std::vector<Finding> Sorted() const;
  // One line per finding, each ended by "\n".
  std::string Lines() const;
  std::string Line(const Finding& f) const;
  int errors() const { return errors_; }
  int notes() const { return notes_; }
  int reports() const { return reports_; }
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<Finding>& all() const { return findings_; }

 private:
  std::vector<std::string> names_;
  std::vector<Finding> findings_;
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
