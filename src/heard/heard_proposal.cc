#include "heard/heard_proposal.h"

#include <set>

#include "builder/check_findings.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "heard/heard_dates.h"
#include "heard/heard_report.h"

namespace hop {

namespace {

// A field as hopbuild --check names its value: without blanks around it, "leer" for none.
std::string Shown(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "leer";
  return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

// The two calls of a listed link in the order of its line (the order hopbuild --check names).
std::pair<std::string, std::string> Written(const ListedConnection& l) {
  return l.writtenBA ? std::pair(l.callB, l.callA) : std::pair(l.callA, l.callB);
}

class Proposal {
 public:
  Proposal(const HeardComparison& c, std::optional<char> quiet) : c_(c), quiet_(quiet) {}

  std::string Text(const std::string& fileName, ProposalCounts& n) {
    Head(fileName);
    Stations(n);
    NewLinks(n);
    Stands(n);
    Quiet(n);
    return text_;
  }

 private:
  void Line(const std::string& line) { text_ += line + "\r\n"; }

  void Head(const std::string& fileName) {
    const TellSources& s = c_.sources;
    Line("; Update-Vorschlag von hopheard, " + DayTimeText(c_.now));
    std::string heard = s.firstHeard ? "geh\x94rt vom " + DayTimeText(*s.firstHeard) + " bis " +
                                           DayTimeText(*s.lastHeard)
                                     : std::string("noch nichts geh\x94rt");
    Line("; aus der Datenbank " + s.database + " (" + heard + ")");
    Line("; gegen " + s.stationList + " (" + Counted(s.entries, "Eintrag", "Eintr\x84ge") +
         ") und " + s.linkList + " (" + Counted(s.connections, "Link", "Links") + ")");
    Line("; Zeitraum: " + Counted(c_.days, "Tag", "Tage") + ", seit " + DayTimeText(c_.since));
    Line("; Vorschau: hopbuild --check " + fileName + " - anwenden: hopbuild " + fileName +
         ", danach hopbuild");
    if (!c_.unjudged.empty())
      Line("; " + Counted(static_cast<int>(c_.unjudged.size()), "Link", "Links") +
           " der Liste nicht beurteilbar (ein Ende hat nie NODES gesendet)");
  }

  void Stations(ProposalCounts& n) {
    bool any = false;
    for (const UnlistedCall& u : c_.newCalls) {
      if (!u.node) continue;
      if (!any) Line(";");
      any = true;
      const HeardStation& h = u.heard;
      std::string alias = h.alias ? ShownAlias(*h.alias) : "";
      for (char& ch : alias)
        if (ch == ',') ch = '?';  // a comma would end the field
      for (const std::string& other : u.sameBaseCall)
        Line("; Achtung: die Stationsliste f\x81hrt " + other + ", ein anderes Rufzeichen");
      Line("; neue Station " + h.call +
           " (Eintragsnummer 1): " + (alias.empty() ? "ohne Alias" : "Alias " + alias) +
           ", zuletzt geh\x94rt " + DayTimeText(h.lastHeard));
      std::string infos = (alias.empty() ? "" : "Alias " + alias + " - ") + "geh\x94rt " +
                          MonthYearText(h.lastHeard);
      // Entry number 1 names no entry to change, so the line always adds; the fields that
      // nothing heard can fill stay empty.
      Line("AS:" + h.call + ",1,OK," + StandOf(h.lastHeard) + ",,,,,,,,," + infos);
      proposed_.insert(h.call);
      ++n.stations;
    }
  }

  void NewLinks(ProposalCounts& n) {
    bool any = false;
    for (const NewLink& l : c_.newLinks) {
      if (!any) Line(";");
      any = true;
      const HeardLink& h = l.heard;
      std::string link = h.callA + " - " + h.callB;
      std::string missing;
      if (!l.aListed && !proposed_.count(h.callA)) missing = h.callA;
      if (!l.bListed && !proposed_.count(h.callB))
        missing += (missing.empty() ? "" : " und ") + h.callB;
      if (!missing.empty()) {
        Line("; nicht vorgeschlagen: geh\x94rter Link " + link + ", " + missing +
             " nicht in der Stationsliste");
        continue;
      }
      Line("; neuer Link " + link + ": zuletzt geh\x94rt " + DayTimeText(h.lastHeard) +
           ", Qualit\x84t " + std::to_string(h.quality) +
           (h.reporter.empty() ? "" : " von " + h.reporter));
      // The baud field stays empty: the update run gives its default, 1200. The comma after
      // the Stand keeps the Stand from being read as the baud rate.
      Line("AL:" + h.callA + "," + h.callB + ",OK," + StandOf(h.lastHeard) + ",");
      ++n.newLinks;
    }
  }

  void Stands(ProposalCounts& n) {
    bool any = false;
    for (const ConfirmedLink& l : c_.confirmed) {
      std::string month = StandOf(l.heard.lastHeard);
      if (!StandBefore(l.listed.stand, month)) continue;
      if (!any) Line(";");
      any = true;
      auto [a, b] = Written(l.listed);
      Line("; \x84ndert den Link " + a + " - " + b + ": Stand " + Shown(l.listed.stand) + " -> " +
           month + " (best\x84tigt, zuletzt geh\x94rt " + DayTimeText(l.heard.lastHeard) + ")");
      // Status and baud rate left empty keep theirs; without the last comma the Stand would be
      // taken as the baud rate.
      Line("ML:" + a + "," + b + ",," + month + ",");
      ++n.stands;
    }
  }

  void Quiet(ProposalCounts& n) {
    if (!c_.quiet.empty()) Line(";");
    for (const QuietLink& l : c_.quiet) {
      auto [a, b] = Written(l.listed);
      std::string when =
          l.lastHeard ? "zuletzt geh\x94rt " + DayText(*l.lastHeard) : std::string("nie geh\x94rt");
      std::string listed = LinkStatusCode(l.listed.status);
      std::string about = "still gewordener Link " + a + " - " + b + " (" + listed + ", Stand " +
                          Shown(l.listed.stand) + "): " + when;
      if (!quiet_) {
        Line("; " + about);
        ++n.quietNoted;
        continue;
      }
      uint8_t status = LinkStatusFromLetters(std::string_view(&*quiet_, 1));
      if (status == l.listed.status) {
        Line("; " + about + "; steht schon als " + listed);
        ++n.quietNoted;
      } else if (l.listed.status == 1) {
        Line("; " + about + "; geplant, bleibt " + listed);
        ++n.quietNoted;
      } else {
        Line("; \x84ndert den Link " + a + " - " + b + ": Status " + listed + " -> " +
             LinkStatusCode(status) + " (still, " + when + ")");
        Line("ML:" + a + "," + b + "," + std::string(1, *quiet_) + ",,");
        ++n.quietChanged;
      }
    }
  }

  const HeardComparison& c_;
  std::optional<char> quiet_;
  std::set<std::string> proposed_;
  std::string text_;
};

}  // namespace

std::string ProposalText(const HeardComparison& c, std::optional<char> quietStatus,
                         const std::string& fileName, ProposalCounts* counts) {
  // Written in upper case, as the update run reads it (and as the comments name it).
  if (quietStatus)
    quietStatus = static_cast<char>(UpcaseChar(static_cast<unsigned char>(*quietStatus)));
  ProposalCounts n;
  std::string text = Proposal(c, quietStatus).Text(fileName, n);
  if (counts) *counts = n;
  return text;
}

}  // namespace hop
