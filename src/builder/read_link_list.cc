#include "builder/read_link_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "builder/fields.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/find_station.h"
#include "common/numbers.h"
#include "common/program_exit.h"
#include "common/text_reader.h"

namespace hop {

double ParseLinkBaud(std::string_view text) {
  std::optional<double> x = ParseDecimalNumber(text);
  if (!x || !std::isfinite(*x)) return 1200;
  double whole = std::trunc(*x);
  if (whole > 2147483647.0 || whole < -2147483648.0) return 1200;
  return *x;
}

uint8_t LinkWeight(uint8_t status, double x) {
  double factor;
  switch (status) {
    case 4:
      return 1;
    case 1:
    case 3:
      return 255;
    case 2:
    case 5:
      factor = 6460;
      break;
    default:
      factor = 3230;
      break;
  }
  if (x <= 0) return 255;
  double w = std::floor(factor * std::exp(-0.68 * std::log(x)) + 0.5);
  return w >= 255 ? 255 : static_cast<uint8_t>(w);
}

void SetLinkValues(LinkRecord& link, uint8_t status, std::string_view stand, double x) {
  link.Status = status;
  AssignFitted(link.Stand, stand, 4);
  link.Baud = static_cast<int32_t>(std::trunc(x));
  link.Weight = LinkWeight(status, x);
  if (x == 999999) {
    link.Baud = 9600;
    link.Weight = 1;
    link.Status = 4;
  }
}

int16_t FindStationInTable(const BuilderTables& t, std::string_view call) {
  std::string key = FitText(call, 9);
  return static_cast<int16_t>(FindStationIn(t.StationCount, key, [&](long i) -> const std::string& {
    return t.stations[static_cast<size_t>(i)].Call;
  }));
}

namespace {

// The calls of the station table side by side, with their types: the lookups of a long link list
// then stay in a small piece of memory instead of visiting a record for every probe.
class CallIndex {
 public:
  explicit CallIndex(const BuilderTables& t)
      : keys_(static_cast<size_t>(t.StationCount) + 1), types_(keys_.size()) {
    for (size_t i = 0; i < keys_.size(); ++i) {
      keys_[i] = MakeKey(t.stations[i].Call);
      types_[i] = t.stations[i].Type;
    }
    // The step widths of HalvingSearch for this count, worked out once: n / d rounded for
    // d = 4, 8, ..., up to the first d above 2n, after which the search ends.
    const long n = Count();
    for (long d = 4;; d *= 2) {
      steps_.push_back((2 * n + d) / (2 * d));
      if (2 * n < d) break;
    }
    BuildFirstPlaces();
  }

  // FindStation's result for a call of the link list (upper case already, so the key is only cut
  // or filled to 9 characters).
  int16_t Find(std::string_view call) const {
    const Key key = MakeKey(call, true);
    // In calls in ascending order the halving finds the first place of every call it is given,
    // as long as the sentinel "?" at place 0 is below it (see the test of HalvingSearch): the
    // first place of the call is then the answer, looked up by hashing.
    if (!firstPlaces_.empty() && keys_[0] < key) return FirstPlace(key);
    return Halving(key);
  }

  uint8_t TypeOf(int16_t station) const { return types_[static_cast<size_t>(station)]; }

 private:
  // A call of at most 9 characters as one number that compares as its bytes do: the first 8
  // bytes, the 9th, and the length (a text that begins another is the lesser). Missing bytes
  // count 0, below every character of a call. With `fitted`, the call is first cut or
  // blank-filled to 9 characters, as FitText does.
  using Key = unsigned __int128;
  static Key MakeKey(std::string_view call, bool fitted = false) {
    size_t n = std::min<size_t>(call.size(), 9);
    uint64_t high = 0, low = 0;
    for (size_t i = 0; i < 9; ++i) {
      unsigned char c = i < n ? static_cast<unsigned char>(call[i]) : (fitted ? ' ' : 0);
      if (i < 8)
        high = high << 8 | c;
      else
        low = c;
    }
    low = low << 32 | (fitted ? 9 : n);
    return Key{high} << 64 | low;
  }

  long Count() const { return static_cast<long>(keys_.size()) - 1; }

  // HalvingSearch, step for step. The direction of each step is taken without a branch: which
  // way a probe goes cannot be foretold.
  int16_t Halving(const Key& key) const {
    const long n = Count();
    long p = (n + 1) / 2;
    for (long step : steps_) {
      const Key k = keys_[static_cast<size_t>(p)];
      if (k == key && p >= 1) {
        while (p - 1 >= 1 && keys_[static_cast<size_t>(p - 1)] == key) --p;
        return static_cast<int16_t>(p);
      }
      p += step * (2 * static_cast<long>(k < key) - 1);
      if (p < 0 || p > n) return 0;  // cannot happen with these roundings; kept as a guard
    }
    return 0;
  }

  static size_t Hash(const Key& key, int bits) {
    uint64_t h = static_cast<uint64_t>(key >> 64) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(key) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h >> (64 - bits));
  }

  // For calls 1..n in ascending order: a hash table from each call to its first place.
  void BuildFirstPlaces() {
    const long n = Count();
    for (long i = 2; i <= n; ++i)
      if (keys_[static_cast<size_t>(i)] < keys_[static_cast<size_t>(i - 1)]) return;
    bits_ = 4;
    while ((1L << bits_) < 2 * n + 2) ++bits_;
    firstPlaces_.assign(size_t{1} << bits_, 0);
    const size_t mask = firstPlaces_.size() - 1;
    for (long i = 1; i <= n; ++i) {
      const Key& key = keys_[static_cast<size_t>(i)];
      size_t h = Hash(key, bits_);
      while (firstPlaces_[h] != 0 && keys_[firstPlaces_[h]] != key) h = (h + 1) & mask;
      if (firstPlaces_[h] == 0) firstPlaces_[h] = static_cast<int16_t>(i);
    }
  }

  int16_t FirstPlace(const Key& key) const {
    const size_t mask = firstPlaces_.size() - 1;
    for (size_t h = Hash(key, bits_);; h = (h + 1) & mask) {
      int16_t place = firstPlaces_[h];
      if (place == 0 || keys_[static_cast<size_t>(place)] == key) return place;
    }
  }

  std::vector<Key> keys_;
  std::vector<uint8_t> types_;
  std::vector<long> steps_;
  std::vector<int16_t> firstPlaces_;  // empty when the calls are not in order
  int bits_ = 0;
};

}  // namespace

void ReadLinkList(BuilderTables& t) {
  const CallIndex index(t);
  TextFileReader reader;
  if (int err = reader.Open(t.files.LinkFileName); err != 0)
    ThrowRuntimeError(err, "open", t.files.LinkFileName);
  int i = 1;
  std::string line, cleaned;  // used again for every line
  while (true) {
    reader.ReadLine(line);
    while (!line.empty() && (line[0] == '#' || line[0] == ';') && !reader.AtEnd())
      reader.ReadLine(line);
    bool comment = !line.empty() && (line[0] == '#' || line[0] == ';');
    if (!comment && line.find(',') != std::string::npos) {
      UpcaseWithoutBlanks(line, cleaned);
      std::string_view rest = cleaned;
      std::string_view callA = TakeField(rest);
      std::string_view callB = TakeField(rest);
      uint8_t status = LinkStatusFromLetters(rest);
      TakeField(rest);
      std::string_view stand = TakeField(rest);
      double x = ParseLinkBaud(rest);
      int16_t a = index.Find(callA);
      int16_t b = index.Find(callB);
      if (a != 0 && b != 0) {
        LinkRecord& link = t.links[static_cast<size_t>(i)];
        link.Work = {};
        link.From = a;
        link.To = b;
        link.ToType = index.TypeOf(b);
        SetLinkValues(link, status, stand, x);
        ++i;
        if (i % 100 == 0) t.out.Write(".");
        LinkRecord& back = t.links[static_cast<size_t>(i)];
        back = link;
        back.From = b;
        back.To = a;
        back.ToType = index.TypeOf(a);
        ++i;
        if (i >= t.MaxLinks) {
          t.out.Write("\n\r Zu viele Links!\n");
          throw ProgramExit{SlotExitStatus(i), ""};
        }
      }
    }
    if (reader.AtEnd()) break;
  }
  t.LinkCount = static_cast<int16_t>(i - 1);
  reader.Close();
}

}  // namespace hop
