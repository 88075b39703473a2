// Placeholder until the comparison with the lists is built.
#include "heard/heard_tell.h"

namespace hop {

int TellReport(const TellRequest&, OutputSink& out) {
  out.Write("hopheard: --report is not built yet\n");
  return 3;
}
int TellJson(const TellRequest&, OutputSink& out, std::string&) {
  out.Write("hopheard: --json is not built yet\n");
  return 3;
}
int TellUpdate(const TellRequest&, OutputSink& out) {
  out.Write("hopheard: --update is not built yet\n");
  return 3;
}

}  // namespace hop
