/*
 * Turns a finished HeardComparison into the German text report: a head with sources and counters,
 * the confirmed, quiet and unlisted links and calls, and a closing summary. WriteReport makes one
 * Pieces buffer and hands it to a function for each section, which appends its lines in order. The
 * sections compute nothing about the network; they format what the comparison holds and share no
 * state but that buffer. ReportText takes the same path with a sink that collects a string. Text
 * literals are bytes of code page 437, so one byte is one column.
 */
#include "heard/heard_report.h"

#include <charconv>
#include <cstring>
#include <memory>

#include "builder/check_findings.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "heard/heard_dates.h"

namespace hop {

namespace {

// The report goes out in pieces of 64 KiB as it is made: a report of many thousand lines is
// never held whole, nor converted whole for the console, and goes out in few writes. Its lines
// are put together in place, in the piece itself. The last piece goes out with Flush: where a
// write failed, what is left is not written again (the failure's message is all that follows).
class Pieces {
 public:
  explicit Pieces(OutputSink& out) : out_(out), piece_(new char[kPiece]) {}
  // Text that does not fit in the rest of the piece first sends off what is waiting, which keeps
  // the output in order. Text larger than a whole piece then goes to the sink directly; anything
  // else is copied in. As used_ never exceeds kPiece, the subtraction cannot wrap.
  Pieces& operator+=(std::string_view text) {
    if (text.size() > kPiece - used_) {
      Flush();
      if (text.size() > kPiece) {
        out_.Write(text);
        return *this;
      }
    }
    std::memcpy(piece_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return *this;
  }
  Pieces& operator+=(char c) { return *this += std::string_view(&c, 1); }
  // The text cut or filled with blanks to n characters (FitText).
  void Fit(std::string_view text, size_t n) {
    // Counts bytes, which are columns only in a code page of one byte per character; UTF-8 text
    // would be cut and padded wrongly.
    text = text.substr(0, n);
    *this += text;
    for (size_t i = text.size(); i < n; ++i) *this += ' ';
  }
  void Number(int64_t n) {
    // An int64_t takes at most 20 characters with its sign, so to_chars cannot run out of room and
    // its error code need not be looked at.
    char digits[24];
    *this += std::string_view(
        digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
  }
  // Counted(n, one, many)
  void Count(int n, std::string_view one, std::string_view many) {
    Number(n);
    *this += ' ';
    *this += n == 1 ? one : many;
  }
  void DayTime(int64_t t) { *this += days_.DayTime(t); }
  void Day(int64_t t) { *this += days_.Day(t); }
  void EndLine() { *this += '\n'; }
  void Flush() {
    size_t used = used_;
    // Cleared before the write: if Write throws, the piece already counts as empty and a later
    // Flush does not send it a second time.
    used_ = 0;
    if (used > 0) out_.Write(std::string_view(piece_.get(), used));
  }

 private:
  static constexpr size_t kPiece = 65536;
  OutputSink& out_;
  std::unique_ptr<char[]> piece_;
  size_t used_ = 0;
  LocalDays days_;
};

// The columns before the free text take 31 characters. A call as the database stores it has at
// most 9, such as QQ1ABC-15, so a width of 10 leaves at least one blank after it.
void Tagged(Pieces& r, std::string_view tag, std::string_view first, std::string_view second) {
  r.Fit(tag, 11);
  r.Fit(first, 10);
  r.Fit(second, 10);
}

void Listed(Pieces& r, const ListedConnection& l) {
  r += StatusWritten(l.status);
  r += ' ';
  r += l.stand;
}

void Quality(Pieces& r, const HeardLink& l) {
  r += "Qualit\x84t ";
  r.Number(l.quality);
  if (!l.reporter.empty()) {
    r += " von ";
    r += l.reporter;
  }
}

void SameBaseCalls(Pieces& r, const UnlistedCall& u) {
  for (const std::string& other : u.sameBaseCall) {
    r += "  (Liste: ";
    r += other;
    r += ')';
  }
}

// Gives -1 for a kind without a row, which sets it apart from a counter that stands at 0.
int64_t Tally(const HeardComparison& c, std::string_view kind) {
  for (const auto& [k, n] : c.sources.tally)
    if (k == kind) return n;
  return -1;
}

void Head(const HeardComparison& c, Pieces& r) {
  const TellSources& s = c.sources;
  r += "Bericht von hopheard vom " + DayTimeText(c.now) + ", Zeitraum " +
       Counted(c.days, "Tag", "Tage") + " (seit " + DayTimeText(c.since) + ")\n";
  r += "Datenbank: " + s.database + ", ";
  // Only firstHeard is tested, but lastHeard is dereferenced as well: the two must be set
  // together.
  if (!s.firstHeard) {
    r += "noch nichts geh\x94rt\n";
  } else {
    r += Counted(static_cast<int>(s.heardStations), "Rufzeichen", "Rufzeichen") + " und " +
         Counted(static_cast<int>(s.heardLinks), "Link", "Links") + ", geh\x94rt vom " +
         DayTimeText(*s.firstHeard) + " bis " + DayTimeText(*s.lastHeard) + "\n";
  }
  std::string counted;
  // Collects the counters as a list with commas. A kind the tally lacks is left out, while a count
  // of 0 is shown; if none is there, the whole line is dropped.
  auto count = [&](std::string_view kind, std::string_view one, std::string_view many) {
    int64_t n = Tally(c, kind);
    if (n < 0) return;
    counted += (counted.empty() ? "" : ", ") + Counted(static_cast<int>(n), one, many);
  };
  count("frames", "Rahmen", "Rahmen");
  count("nodes_frames", "NODES-Rahmen", "NODES-Rahmen");
  // The literal is split because a hex escape takes in every hex digit that follows: the "d" would
  // otherwise become part of \x84.
  count("damaged_frames",
        "besch\x84"
        "digter Rahmen",
        "besch\x84"
        "digte Rahmen");
  count("damaged_entries",
        "besch\x84"
        "digter Eintrag",
        "besch\x84"
        "digte Eintr\x84ge");
  if (!counted.empty()) r += "Gez\x84hlt: " + counted + "\n";
  r += "Listen: " + s.stationList + " mit " + Counted(s.entries, "Eintrag", "Eintr\x84gen") + ", " +
       s.linkList + " mit " + Counted(s.connections, "Link", "Links") + "\n";
  if (s.orderWarnings > 0)
    r += "Warnung: " + s.stationList +
         " ist nicht in alphabetischer Reihenfolge; was die Suche nicht findet, gilt als nicht "
         "in der Liste (hopbuild --check)\n";
  if (s.skippedRows > 0)
    r += "Warnung: " + Counted(static_cast<int>(s.skippedRows), "Zeile", "Zeilen") +
         " der Datenbank mit einem Rufzeichen, das keins ist, \x81"
         "bergangen\n";
}

void ConfirmedSection(const HeardComparison& c, Pieces& r) {
  r += "\nBest\x84tigte Links (geh\x94rt seit " + DayTimeText(c.since) +
       "): " + std::to_string(c.confirmed.size()) + "\n";
  for (const ConfirmedLink& l : c.confirmed) {
    Tagged(r, "best\x84tigt", l.listed.callA, l.listed.callB);
    Listed(r, l.listed);
    r += "  zuletzt ";
    r.DayTime(l.heard.lastHeard);
    r += "  ";
    Quality(r, l.heard);
    r.EndLine();
  }
}

void QuietSection(const HeardComparison& c, Pieces& r) {
  r += "\nStill gewordene Links (nicht geh\x94rt seit " + DayTimeText(c.since) +
       ", beide Enden senden NODES): " + std::to_string(c.quiet.size()) + "\n";
  for (const QuietLink& l : c.quiet) {
    Tagged(r, "still", l.listed.callA, l.listed.callB);
    Listed(r, l.listed);
    r += "  ";
    if (l.lastHeard) {
      r += "zuletzt ";
      r.Day(*l.lastHeard);
    } else {
      r += "nie geh\x94rt";
    }
    r.EndLine();
  }
  // Of these links only the number is given, as nothing can be concluded from their silence.
  r += "\nNicht beurteilbare Links (ein Ende hat nie NODES gesendet): " +
       std::to_string(c.unjudged.size()) + "\n";
}

void NewSections(const HeardComparison& c, Pieces& r) {
  r += "\nGeh\x94rte Links, die in der Linkliste fehlen: " + std::to_string(c.newLinks.size()) +
       "\n";
  for (const NewLink& l : c.newLinks) {
    Tagged(r, "neu-Link", l.heard.callA, l.heard.callB);
    r += "zuletzt ";
    r.DayTime(l.heard.lastHeard);
    r += "  ";
    Quality(r, l.heard);
    // Names the ends that the station list lacks: one call alone, or both joined by "und". With
    // both ends listed the bracket is left out.
    if (!l.aListed || !l.bListed) {
      r += "  (";
      if (!l.aListed) r += l.heard.callA;
      if (!l.aListed && !l.bListed) r += " und ";
      if (!l.bListed) r += l.heard.callB;
      r += " nicht in der Stationsliste)";
    }
    r.EndLine();
  }
  r += "\nGeh\x94rte Knoten, die in der Stationsliste fehlen: " + std::to_string(c.NewNodes()) +
       "\n";
  // newCalls holds nodes and other calls mixed. It is walked twice, each pass skipping the other
  // kind, so that every entry appears in exactly one of the two sections.
  for (const UnlistedCall& u : c.newCalls) {
    if (!u.node) continue;
    const HeardStation& h = u.heard;
    std::string alias = h.alias ? ShownAlias(*h.alias) : "";
    r.Fit("neu-Knoten", 11);
    r.Fit(h.call, 10);
    // "Alias " and at most 6 characters make 12, so 14 leaves two blanks. Without an alias the
    // column stays blank and the times remain aligned.
    r.Fit(alias.empty() ? "" : "Alias " + alias, 14);
    r += "zuletzt ";
    r.DayTime(h.lastHeard);
    // Without a NODES broadcast of its own, the node is described as named in NODES; its frame
    // count is left out when it is 0.
    r += h.lastNodes ? "  sendet NODES" : "  in NODES genannt";
    if (h.frames > 0) {
      r += ", ";
      r.Count(static_cast<int>(h.frames), "Rahmen", "Rahmen");
    }
    SameBaseCalls(r, u);
    r.EndLine();
  }
  r += "\nAndere geh\x94rte Rufzeichen, die in der Stationsliste fehlen: " +
       std::to_string(c.OtherCalls()) + "\n";
  for (const UnlistedCall& u : c.newCalls) {
    if (u.node) continue;
    // The empty second call still fills its 10 columns, so "zuletzt" starts where it does in the
    // link lines.
    Tagged(r, "geh\x94rt", u.heard.call, "");
    r += "zuletzt ";
    r.DayTime(u.heard.lastHeard);
    r += "  ";
    r.Count(static_cast<int>(u.heard.frames), "Rahmen", "Rahmen");
    SameBaseCalls(r, u);
    r.EndLine();
  }
  if (c.olderLinks > 0 || c.olderCalls > 0)
    r += "\nVor dem " + DayTimeText(c.since) +
         " zuletzt geh\x94rt und nicht in den Listen: " + Counted(c.olderLinks, "Link", "Links") +
         ", " + Counted(c.olderCalls, "Rufzeichen", "Rufzeichen") + "\n";
}

}  // namespace

std::string LinkStatusCode(uint8_t status) {
  std::string code(StatusWritten(status));
  return code;
}

// Makes a stored alias printable: bytes outside 0x20 to 0x7E become "?", then it is cut to 6, then
// blanks are trimmed at both ends. Since the cut comes first, leading blanks use up places: "
// ABCDEF" gives "ABCD". An alias of blanks only, or an empty one, gives an empty string.
std::string ShownAlias(const std::string& alias) {
  std::string shown;
  for (char ch : alias) {
    unsigned char u = static_cast<unsigned char>(ch);
    shown += (u >= 0x20 && u < 0x7F) ? ch : '?';
  }
  shown = shown.substr(0, 6);  // the alias field of a NODES broadcast
  size_t begin = shown.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return shown.substr(begin, shown.find_last_not_of(' ') - begin + 1);
}

std::string ReportText(const HeardComparison& c) {
  StringSink sink;
  WriteReport(c, sink);
  return sink.data;
}

void WriteReport(const HeardComparison& c, OutputSink& out) {
  Pieces r(out);
  Head(c, r);
  ConfirmedSection(c, r);
  QuietSection(c, r);
  NewSections(c, r);
  r += "\nZusammenfassung: " + std::to_string(c.confirmed.size()) + " best\x84tigt, " +
       std::to_string(c.quiet.size()) + " still, " + std::to_string(c.unjudged.size()) +
       " nicht beurteilbar, " +
       Counted(static_cast<int>(c.newLinks.size()), "neuer Link", "neue Links") + ", " +
       Counted(c.NewNodes(), "neuer Knoten", "neue Knoten") + ", " +
       Counted(c.OtherCalls(), "anderes Rufzeichen", "andere Rufzeichen") + "\n";
  // Pieces has no destructor that writes, so without this call the end of the report, or all of a
  // short one, would be lost.
  r.Flush();
}

}  // namespace hop
