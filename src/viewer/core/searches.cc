// ListByFrequency and ListByPrefix: calls eight to a line, separated by ", ".
#include "viewer/core/searches.h"

#include "viewer/core/fast_file.h"

namespace hop {
namespace {

// The part of the query before its first blank; empty when it holds none.
std::string SearchText(const std::string& query) {
  size_t blank = query.find(' ');
  return blank == std::string::npos ? std::string() : query.substr(0, blank);
}

std::string CallAsListed(const std::string& call) {
  // For a call without a blank find gives npos, and min turns that into the full length, as for a
  // nine-character call.
  return call.substr(0, std::min(call.find(' '), call.size()));
}

// The output of both lists: calls with their separators, a line end after every eighth.
class CallLister {
 public:
  explicit CallLister(OutputChannel& out) : out_(out) {}

  // The separator before a further call, decided by the number already listed.
  void Separator(int listed) {
    // Callers pass a count above 0: 8 or 16 ends the line and, in remote mode, sends it, so the
    // next call starts a new hand-over.
    if (listed % 8 == 0) {
      if (out_.RemoteMode) {
        out_.Append(",\r");
        out_.Send();
      } else {
        out_.Line(",");
      }
    } else {
      Piece(", ");
    }
  }
  void Piece(const std::string& text) {
    if (out_.RemoteMode) {
      out_.Append(text);
    } else {
      out_.Text(text);
    }
  }

 private:
  OutputChannel& out_;
};

}  // namespace

void ListByFrequency(Viewer& v) {
  std::string f = SearchText(v.QueryText);
  // The padding loop below looks for this point; without one, npos + 1 is 0 and the loop would not
  // end. Padding brings the point to the fifth place: "38.2" becomes "  38.2", which is found in "
  // 38.200" but not in "  438.200".
  if (f.find('.') == std::string::npos) f += '.';
  v.QueryText = f;
  if (v.out.RemoteMode) {
    v.out.Replace("\rSuche nach QRG: " + f + " MHz\r");
  } else {
    v.out.Line("Suche nach QRG: " + f + " MHz");
  }
  while (f.find('.') + 1 < 5) f = (" " + f).substr(0, 9);
  CallLister lister(v.out);
  int count = 0;
  for (int p = 1; p <= v.fast.StationCount; ++p) {
    ReadStationRecord(v, p, v.StationBufferA);
    if (v.StationBufferA.UserQrg.find(f) == std::string::npos) continue;
    // Written before a further match instead of after each one, so the list does not end in a
    // separator. Entries are counted singly, so a call with two matching entries appears twice.
    if (count != 0) lister.Separator(count);
    lister.Piece(CallAsListed(v.StationBufferA.Call));
    ++count;
  }
  if (v.out.RemoteMode) {
    v.out.Append("\r");
    if (count == 0) v.out.Append("Kein Eintrag gefunden\r");
    v.out.Send();
  } else {
    v.out.Line();
    if (count == 0) v.out.Line("Kein Eintrag gefunden");
    v.out.Line();
  }
}

bool ListByPrefix(Viewer& v) {
  if (v.out.RemoteMode) {
    v.out.Replace(
        "\rSuche nach Pr\x84"
        "fix: " +
        v.QueryText + "\r\r");
  } else {
    v.out.Line(
        "Suche nach Pr\x84"
        "fix: " +
        v.QueryText);
    v.out.Line();
  }
  // Cut after the heading, which shows the query with its blanks.
  std::string prefix = SearchText(v.QueryText);
  v.QueryText = prefix;
  const std::vector<StationIndexEntry>& index = v.fast.StationIndex;
  int last = v.fast.StationCount;
  auto matches = [&](int p) { return index[static_cast<size_t>(p)].Call.starts_with(prefix); };
  int p = 1;
  // An empty prefix would match every call, so it skips the search and counts as nothing found.
  if (!prefix.empty())
    while (p <= last && !matches(p)) ++p;
  if (prefix.empty() || p > last) {
    if (v.out.RemoteMode) {
      v.out.Append("Keine Information gefunden\r");
      v.out.Send();
    }
    return false;
  }
  // Compares with the entry before, so repeated calls are dropped where they stand side by side.
  auto differs = [&](int q) {
    return q == 1 || index[static_cast<size_t>(q)].Call != index[static_cast<size_t>(q - 1)].Call;
  };
  CallLister lister(v.out);
  int count = 0;
  while (true) {
    if (differs(p)) {
      lister.Piece(CallAsListed(index[static_cast<size_t>(p)].Call));
      ++count;
    }
    ++p;
    if (p > last || !matches(p)) break;
    if (differs(p)) lister.Separator(count);
  }
  if (v.out.RemoteMode) {
    v.out.Append("\r");
    v.out.Send();
  } else {
    v.out.Line();
    v.out.Line();
  }
  return true;
}

}  // namespace hop
