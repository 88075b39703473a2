// How far SortStations (the exchange sort of the update run) is from a plain stable sort of the
// same station table, for the orders an update run meets. Built and run by update_bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "builder/sort_stations.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Slot {
  hop::StationRecord record;
  hop::StationTexts texts;
};

std::string Call(int i) {
  std::string call = "QQ";
  for (int div = 26 * 26 * 26; div >= 1; div /= 26) call += static_cast<char>('A' + (i / div) % 26);
  return call + "   ";
}

// The station table of an update run over `count` stations in the given order.
std::vector<Slot> Table(int count, const char* order) {
  std::vector<Slot> slots(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    slots[i].record.Call = Call(i);
    slots[i].texts.Qth = "Ort " + std::to_string(i);
  }
  std::string o = order;
  std::mt19937 random(42);
  if (o == "reversed") std::reverse(slots.begin(), slots.end());
  if (o == "random") std::shuffle(slots.begin(), slots.end(), random);
  if (o == "update") {  // in order, 10 entries removed, 10 added at the end (new calls)
    for (int k = 0; k < 10; ++k) slots[random() % count].record.Call.clear();
    for (int k = 0; k < 10; ++k)
      slots[count - 1 - k].record.Call = "QQ" + std::to_string(k) + "ZZZ   ";
  }
  return slots;
}

double SortWithSortStations(const std::vector<Slot>& input, std::vector<std::string>& calls) {
  hop::MemoryBudget budget(1 << 20);
  hop::StringSink out;
  hop::BuilderTables t(hop::DataFiles{}, budget, out);
  t.stations.resize(input.size() + 1);
  t.texts.resize(input.size() + 1);
  for (size_t i = 0; i < input.size(); ++i) {
    t.stations[i + 1] = input[i].record;
    t.texts[i + 1] = input[i].texts;
  }
  t.StationCount = static_cast<int16_t>(input.size());
  auto start = Clock::now();
  hop::SortStations(t);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  for (size_t i = 1; i <= input.size(); ++i) calls.push_back(t.stations[i].Call);
  return ms;
}

double SortWithStableSort(std::vector<Slot> slots, std::vector<std::string>& calls) {
  auto start = Clock::now();
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Slot& a, const Slot& b) { return a.record.Call < b.record.Call; });
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  for (const Slot& s : slots) calls.push_back(s.record.Call);
  return ms;
}

}  // namespace

int main() {
  const int count = 3799;
  std::printf("%-9s %14s %14s %8s\n", "order", "SortStations", "stable_sort", "ratio");
  for (const char* order : {"sorted", "update", "random", "reversed"}) {
    std::vector<Slot> table = Table(count, order);
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 5; ++round) {  // side by side, best of five
      std::vector<std::string> a, b;
      best[0] = std::min(best[0], SortWithSortStations(table, a));
      best[1] = std::min(best[1], SortWithStableSort(table, b));
      if (a != b) {
        std::printf("%s: the two sorts disagree\n", order);
        return 1;
      }
    }
    std::printf("%-9s %11.3f ms %11.3f ms %8.1f\n", order, best[0], best[1], best[0] / best[1]);
    std::printf("RESULT\tSortStations / stable_sort, %s\t%.2f\t-\n", order, best[0] / best[1]);
  }
  return 0;
}
