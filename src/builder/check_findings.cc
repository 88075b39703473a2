/*
 * Keeps, orders and prints the findings of a check. Depending on mode_, a list prints findings at
 * once, collects them until WriteTo, or only counts them. held_ has two uses: a collecting list
 * fills it unsorted and empties it into a spill file when it grows large, while a writing list
 * keeps it sorted and holds there what Later was given until Add gets past that line.
 */
#include "builder/check_findings.h"

#include <algorithm>

#include "builder/finding_spill.h"

namespace hop {

namespace {

// Collected findings beyond this many bytes go into the spill file.
constexpr size_t kHeldBytesLimit = 1 << 20;

}  // namespace

FindingList::FindingList(std::vector<std::string> fileNames) : names_(std::move(fileNames)) {}

FindingList::FindingList(std::vector<std::string> fileNames, OutputSink& out)
    : names_(std::move(fileNames)), mode_(Mode::kWrite), out_(&out) {}

FindingList FindingList::Discarding(std::vector<std::string> fileNames) {
  FindingList list(std::move(fileNames));
  list.mode_ = Mode::kDiscard;
  return list;
}

FindingList FindingList::KeepingUpTo(std::vector<std::string> fileNames, size_t limit) {
  FindingList list(std::move(fileNames));
  list.limit_ = limit;
  return list;
}

// Passes on nothing if this list writes, discards or has spilled. A limit of at most 1 << 20 bytes
// rules out spilling, since Hold tests the limit first. The texts are moved out, and the other
// list counts the findings itself.
void FindingList::PassTo(FindingList& other) {
  if (mode_ != Mode::kCollect || spill_) return;
  for (Held& h : held_) {
    if (h.later)
      other.Later(h.at, h.grade, std::move(h.text));
    else
      other.Add(h.at, h.grade, std::move(h.text));
  }
  held_.clear();
  heldBytes_ = 0;
}

// Defined here, where FindingSpill is a complete type, as the unique_ptr needs to delete it.
FindingList::~FindingList() = default;
FindingList::FindingList(FindingList&&) noexcept = default;

bool FindingList::Before(const Held& a, const Held& b) {
  if (a.at.file != b.at.file) return a.at.file < b.at.file;
  if (a.at.line != b.at.line) return a.at.line < b.at.line;
  // When just one of the two came through Later, the other one goes first, whatever their made
  // numbers say.
  if (a.later != b.later) return b.later;
  return a.made < b.made;
}

void FindingList::Count(Grade grade) {
  (grade == Grade::kError ? errors_ : grade == Grade::kNote ? notes_ : reports_) += 1;
}

void FindingList::Add(Place at, Grade grade, std::string text) {
  Count(grade);
  if (mode_ == Mode::kDiscard) return;
  if (mode_ == Mode::kWrite) {
    WriteWaiting(at, *out_);
    out_->Write(Line({at, grade, std::move(text)}));
    return;
  }
  Hold({at, false, made_++, grade, std::move(text)});
}

void FindingList::Later(Place at, Grade grade, std::string text) {
  Count(grade);
  if (mode_ == Mode::kDiscard) return;
  Held h{at, true, made_++, grade, std::move(text)};
  if (mode_ == Mode::kCollect) return Hold(std::move(h));
  // Entries before next_ are already written, so the search for the sorted position starts behind
  // them.
  held_.insert(std::upper_bound(held_.begin() + static_cast<long>(next_), held_.end(), h, Before),
               std::move(h));
}

void FindingList::Hold(Held h) {
  heldBytes_ += sizeof h + h.text.size();
  held_.push_back(std::move(h));
  // Reaching the limit drops the earlier findings too, so a list is either kept whole or not at
  // all.
  if (limit_ != 0 && heldBytes_ >= limit_) {
    held_.clear();
    held_.shrink_to_fit();
    mode_ = Mode::kDiscard;
    return;
  }
  if (heldBytes_ < kHeldBytesLimit) return;
  if (!spill_) spill_ = FindingSpill::Make();
  if (!spill_) return;  // no temporary file: in memory, as it must
  // Runs go to the spill file sorted, ready for Merge. made_ counts on across runs, so findings of
  // one line keep their order even when they land in different runs.
  std::stable_sort(held_.begin(), held_.end(), Before);
  spill_->AddRun(held_);
  held_.clear();
  held_.shrink_to_fit();
  heldBytes_ = 0;
}

void FindingList::WriteWaiting(Place upTo, OutputSink& out) {
  for (; next_ < held_.size(); ++next_) {
    const Held& h = held_[next_];
    if (h.at.file > upTo.file || (h.at.file == upTo.file && h.at.line >= upTo.line)) return;
    out.Write(Line({h.at, h.grade, h.text}));
  }
  // Reached only when nothing waits any more; an early return leaves next_ at the first unwritten
  // entry.
  held_.clear();
  next_ = 0;
}

void FindingList::WriteTo(OutputSink& out) {
  if (mode_ == Mode::kWrite) {
    // A file number beyond the indexes of names_ lets all waiting entries out.
    WriteWaiting({1 << 30, 0}, out);
    return;
  }
  // What was held since the last spilled run is still unsorted; it joins the merge as one more
  // sorted part.
  std::stable_sort(held_.begin(), held_.end(), Before);
  auto write = [&](const Held& h) { out.Write(Line({h.at, h.grade, h.text})); };
  if (spill_)
    spill_->Merge(held_, write);
  else
    for (const Held& h : held_) write(h);
}

void FindingList::Finish() {
  if (mode_ == Mode::kWrite) WriteTo(*out_);
}

std::string FindingList::Ref(Place from, Place to) const {
  if (from.file == to.file) return "Zeile " + std::to_string(to.line);
  return name(to.file) + ":" + std::to_string(to.line);
}

std::string FindingList::Line(const Finding& f) const {
  return name(f.at.file) + ":" + std::to_string(f.at.line) + ": " +
         (f.grade == Grade::kNote ? "Hinweis: " : "") + f.text + "\n";
}

std::string Counted(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string CallText(std::string_view call) {
  // Only trailing blanks are cut, so "QQ0A     " gives "QQ0A". An empty call and an all-blank one
  // both end in npos.
  size_t end = call.find_last_not_of(' ');
  if (end == std::string_view::npos) return "(leer)";
  return std::string(call.substr(0, end + 1));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string FindingCounts(int errors, int notes) {
  // Report lines are not counted here, so a dry run that made nothing else gives "keine Befunde".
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
