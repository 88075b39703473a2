#include "builder/check_findings.h"

#include <algorithm>

namespace hop {

void FindingList::Add(Place at, Grade grade, std::string text) {
  (grade == Grade::kError ? errors_ : grade == Grade::kNote ? notes_ : reports_) += 1;
  findings_.push_back({at, grade, std::move(text)});
}

std::string FindingList::Ref(Place from, Place to) const {
  if (from.file == to.file) return "Zeile " + std::to_string(to.line);
  return name(to.file) + ":" + std::to_string(to.line);
}

std::vector<Finding> FindingList::Sorted() const {
  std::vector<Finding> sorted = findings_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Finding& a, const Finding& b) {
    if (a.at.file != b.at.file) return a.at.file < b.at.file;
    return a.at.line < b.at.line;
  });
  return sorted;
}

std::string FindingList::Line(const Finding& f) const {
  return name(f.at.file) + ":" + std::to_string(f.at.line) + ": " +
         (f.grade == Grade::kNote ? "Hinweis: " : "") + f.text + "\n";
}

std::string FindingList::Lines() const {
  std::string report;
  for (const Finding& f : Sorted()) report += Line(f);
  return report;
}

std::string Counted(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string CallText(std::string_view call) {
  size_t end = call.find_last_not_of(' ');
  if (end == std::string_view::npos) return "(leer)";
  return std::string(call.substr(0, end + 1));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string FindingCounts(int errors, int notes) {
  if (errors == 0 && notes == 0) return "keine Befunde";
  std::string text;
  if (errors > 0) text = Counted(errors, "Fehler", "Fehler");
  if (notes > 0) {
    if (!text.empty()) text += ", ";
    text += Counted(notes, "Hinweis", "Hinweise");
  }
  return text;
}

std::string FindingCounts(const FindingList& findings) {
  return FindingCounts(findings.errors(), findings.notes());
}

}  // namespace hop
