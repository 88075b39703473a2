/*
 * Runs the loop that carries frames from a TNC into the database. A poll waits for a signal or the
 * source; the source passes what it receives to the FrameHearer, which gathers a batch, and the
 * loop hands that batch to the store when it is full or its time is up. Signals come in through a
 * descriptor, so they are handled between two steps and the last batch can still be written.
 */
#include "heard/live_intake.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/log_writer.h"
#include "common/signal_fd.h"
#include "heard/agw_monitor.h"
#include "heard/frame_hearer.h"
#include "heard/kiss_tcp_source.h"

namespace hop {
namespace {

// Words the closing log line from the totals, with the singular for exactly 1: "1 frame", but "0
// frames".
std::string Heard(const TallyCounts& t) {
  auto n = [&](Tally k, const char* one, const char* many) {
    int64_t v = t[static_cast<size_t>(k)];
    return std::to_string(v) + " " + (v == 1 ? one : many);
  };
  return n(Tally::kFrames, "frame", "frames") + ", " +
         n(Tally::kNodesFrames, "NODES broadcast", "NODES broadcasts") + " with " +
         n(Tally::kNodesEntries, "entry", "entries");
}

}  // namespace

// Returns 0 after the last batch is written, kHeardStoreError if the database cannot be opened or
// written, and 1 without a signal descriptor.
int HearLive(const IntakeRequest& request, HeardConsole& console) {
  const HeardOptions& o = request.options;
  ConsoleCharset local = ConsoleCharset::FromEnvironment();
  StoreError error;
  std::unique_ptr<HeardStore> store = HeardStore::Open(request.dbPath, error);
  if (!store) {
    console.err.Write("hopheard: " + StoreMessage(local.ToCp437(request.dbPath), error) + "\n");
    return kHeardStoreError;
  }
  int signals = OpenSignalFd();
  if (signals < 0) {
    console.err.Write(std::string("hopheard: signalfd: ") + std::strerror(errno) + "\n");
    return 1;
  }
  // hopheard's log, like hophost's: English, for the sysop beside the other services.
  LogWriter log(ConsoleCharset::Named("CP437"));
  auto logLine = [&](const std::string& text) { log.Line("hopheard: " + text); };
  std::function<void(const std::string&)> detail;
  if (o.verbose) detail = logLine;
  FrameHearer hearer(o.kissPort, false, detail);
  std::unique_ptr<LiveSource> source;
  if (o.mode == HeardMode::kAgw)
    source = std::make_unique<AgwMonitor>(o.host, o.port, o.call, hearer, logLine);
  else
    source = std::make_unique<KissTcpSource>(o.host, o.port, hearer, logLine);
  logLine("database " + request.dbPath + ", hearing " +
          (o.mode == HeardMode::kAgw ? "AGW" : "KISS") + " " + o.host + ":" + o.port +
          (o.mode == HeardMode::kKiss ? " port " + std::to_string(o.kissPort) : ""));

  // A batch is written once full, or a second after its first frame: what is heard is in the
  // database at most a second later, and an idle source costs no writes at all.
  int64_t batchSince = 0;
  // The number of the signal that ends the loop, 0 while it runs.
  int stopped = 0;
  // With nothing pending this succeeds without touching the store. batchSince 0 means that no
  // batch is open.
  auto write = [&] {
    if (hearer.pending() == 0) return true;
    batchSince = 0;
    return store->Write(hearer.batch(), nullptr, error);
  };
  while (stopped == 0) {
    int64_t now = MonotonicMs();
    int64_t wake = source->NextWakeMs();
    if (batchSince != 0)
      wake = wake < 0 ? batchSince + kBatchMs : std::min(wake, batchSince + kBatchMs);
    // A negative wake lets poll wait without limit. A deadline already past gives 0, and the upper
    // bound keeps the value within an int.
    int timeout = wake < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(wake - now, 0, 1 << 30));
    pollfd fds[2] = {{signals, POLLIN, 0}, {source->fd(), source->events(), 0}};
    // While the source has no descriptor only the signals are polled; the timeout still brings
    // Tick its turn.
    int r = poll(fds, source->fd() >= 0 ? 2 : 1, timeout);
    if (r < 0 && errno != EINTR) {
      logLine(std::string("poll: ") + std::strerror(errno));
      break;
    }
    if (r > 0 && fds[0].revents != 0) stopped = TakeSignal(signals);
    size_t before = hearer.pending();
    if (r > 0 && source->fd() >= 0 && fds[1].revents != 0) source->Ready();
    source->Tick();
    // Only the first frame of a batch starts its clock; later ones do not put the write off.
    if (before == 0 && hearer.pending() > 0) batchSince = MonotonicMs();
    bool due = batchSince != 0 && MonotonicMs() >= batchSince + kBatchMs;
    if ((hearer.Full() || due) && !write()) {
      logLine(StoreLogText(request.dbPath, error) + "; ends");
      close(signals);
      return kHeardStoreError;
    }
  }
  // Frames heard since the last write are still pending when the loop ends.
  bool written = write();
  close(signals);
  if (!written) {
    logLine(StoreLogText(request.dbPath, error) + "; ends");
    return kHeardStoreError;
  }
  logLine(std::string("ends (") + SignalName(stopped) +
          "), all written; heard since the start: " + Heard(hearer.total()));
  return 0;
}

}  // namespace hop
