/*
 * Sets the starting budget from the system's free pages and takes amounts from it, all or nothing.
 */
#include "common/memory_budget.h"

#include <unistd.h>

namespace hop {

MemoryBudget MemoryBudget::FromSystem() {
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which leaves a budget of 0; widening before the multiplication
  // avoids overflow where long is narrow.
  int64_t bytes = pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : 0;
  if (bytes > 2147483647) bytes = 2147483647;
  return MemoryBudget(bytes);
}

bool MemoryBudget::Take(int64_t bytes) {
  if (bytes > free_) return false;
  free_ -= bytes;
  return true;
}

}  // namespace hop
