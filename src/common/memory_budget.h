// The memory the programs reserve their tables from. Linux has no small DOS heap: the budget
// starts with the memory available to the process (capped at 2147483647 bytes) and counts down
// as tables are taken. Tests start it small to reach the capacity paths.
#pragma once
#include <cstdint>

namespace hop {

class MemoryBudget {
 public:
  explicit MemoryBudget(int64_t freeBytes) : free_(freeBytes < 0 ? 0 : freeBytes) {}
  // sysconf's available pages times the page size, capped at 2147483647.
  static MemoryBudget FromSystem();

  int64_t LargestFreeBlock() const { return free_; }
  int64_t FreeMemory() const { return free_; }
  // Takes bytes; false (and nothing taken) when fewer are free.
  bool Take(int64_t bytes);
  void Give(int64_t bytes) { free_ += bytes; }

 private:
  int64_t free_;
};

}  // namespace hop
