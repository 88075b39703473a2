#include "builder/run_update.h"

namespace hop {

void RunUpdate(BuilderTables& t, const std::string&, const std::string&) {
  t.out.Write(" Die Update-Verarbeitung ist noch nicht eingebaut.\n");
}

}  // namespace hop
