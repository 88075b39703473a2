#include "heard/capture_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

#include "common/log_writer.h"
#include "common/program_exit.h"
#include "common/signal_fd.h"
#include "heard/frame_hearer.h"
#include "heard/tnc_connection.h"

namespace hop {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
  ~Descriptor() {
    if (owned_ && fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
  bool owned_;
};

// What the run says of the frames it read (code page 437).
std::string Summary(const TallyCounts& t) {
  auto n = [&](Tally k) { return t[static_cast<size_t>(k)]; };
  std::string s;
  if (n(Tally::kNodesFrames) > 0 || n(Tally::kPolls) > 0)
    s += "  NODES-Rundspr\x81"
         "che: " +
         std::to_string(n(Tally::kNodesFrames)) + " mit " +
         std::to_string(n(Tally::kNodesEntries)) +
         " Eintr\x84gen; NODES-Abfragen: " + std::to_string(n(Tally::kPolls)) + "\n";
  struct Item {
    Tally kind;
    const char* text;
  } skipped[] = {
      {Tally::kBadFrames, "Rahmen ohne g\x81ltiges Adressfeld"},
      {Tally::kDamagedFrames,
       "besch\x84"
       "digte NODES-Rahmen"},
      {Tally::kDamagedEntries, "davon nicht genommene Eintr\x84ge"},
      {Tally::kBadAliases, "Aliasse mit nicht druckbaren Zeichen"},
      {Tally::kKissSkipped, "KISS-Rahmen anderer Ports oder Befehle"},
      {Tally::kKissBad, "fehlerhafte KISS-Rahmen"},
  };
  std::string items;
  for (const Item& i : skipped)
    if (n(i.kind) > 0)
      items += "    " + std::string(i.text) + ": " + std::to_string(n(i.kind)) + "\n";
  if (!items.empty())
    s += "  \x81"
         "bergangen:\n" +
         items;
  return s;
}

}  // namespace

// The capture as a stream of reads that a signal can end.
class CaptureInput {
 public:
  enum class Got { kData, kEnd, kSignal, kIdle };
  CaptureInput(int fd, int signals, std::string name) : fd_(fd), signals_(signals), name_(name) {}
  // Up to `want` bytes into `into`; kIdle when nothing came within waitMs (-1: no limit).
  // A poll that fails throws its "Runtime error"; a read that fails ends the input (error()).
  Got Read(std::string& into, size_t want, int waitMs) {
    into.resize(std::min(want, kCaptureChunk));
    while (true) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {signals_, POLLIN, 0}};
      int r = poll(p, signals_ >= 0 ? 2 : 1, waitMs);
      if (r < 0 && errno != EINTR) ThrowRuntimeError(errno, "read", name_);
      if (r == 0) return Got::kIdle;
      if ((signal_ = TakeSignal(signals_)) != 0) return Got::kSignal;
      ssize_t n = read(fd_, into.data(), into.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) {
        error_ = errno;
        return Got::kEnd;
      }
      into.resize(static_cast<size_t>(n));
      return n > 0 ? Got::kData : Got::kEnd;
    }
  }
  int signal() const { return signal_; }
  int error() const { return error_; }

 private:
  int fd_, signals_;
  std::string name_;
  int signal_ = 0;
  int error_ = 0;
};

int ReadCapture(const IntakeRequest& request, HeardConsole& console) {
  const HeardOptions& o = request.options;
  ConsoleCharset local = ConsoleCharset::FromEnvironment();
  const std::string& name = o.kissFile;
  const std::string shown = name == "-" ? "Standardeingabe" : local.ToCp437(name);
  const std::string shownDb = local.ToCp437(request.dbPath);
  Descriptor signals(OpenSignalFd());

  std::unique_ptr<HeardStore> store;
  StoreError error;
  auto storeFailed = [&] {
    console.err.Write("hopheard: " + StoreMessage(shownDb, error) + "\n");
    return kHeardStoreError;
  };
  Descriptor file(name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_CLOEXEC), name != "-");
  if (file.get() < 0) ThrowRuntimeError(errno, "open", name);
  struct stat st {};
  if (fstat(file.get(), &st) != 0) ThrowRuntimeError(errno, "open", name);
  if (S_ISDIR(st.st_mode)) ThrowRuntimeError(EISDIR, "read", name);
  // A file keeps no time stamps: its frames count as heard when it was last written.
  int64_t when = o.time                ? *o.time
                 : S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_mtim.tv_sec)
                                       : static_cast<int64_t>(std::time(nullptr));
  CaptureInput input(file.get(), signals.get(), name);
  // The database only once there is something to read into it.
  if (!o.decodeOnly && !(store = HeardStore::Open(request.dbPath, error))) return storeFailed();

  LogWriter log(ConsoleCharset::Named("CP437"));
  std::function<void(const std::string&)> detail;
  if (o.verbose) detail = [&](const std::string& line) { log.Line("hopheard: " + line); };
  FrameHearer hearer(o.kissPort, o.decodeOnly, detail);
  KissUnframer unframer;

  // The first bytes tell whether this capture was read before, and how far. Input that pauses
  // for a second before kCaptureIdBytes (a pipe from a recorder) is known by what came so far.
  using Got = CaptureInput::Got;
  std::string head, piece;
  Got got = Got::kData;
  while (head.size() < kCaptureIdBytes) {
    got = input.Read(piece, kCaptureIdBytes - head.size(), head.empty() ? -1 : kBatchMs);
    if (got != Got::kData) break;
    head += piece;
  }
  if (got == Got::kIdle) got = Got::kData;
  std::optional<CaptureRecord> known;
  if (store) {
    known = store->FindCapture(head, error);
    if (error.fault != StoreFault::kNone) return storeFailed();
  }
  const int64_t resumeAt = known ? known->offset : 0;
  CapturePoint point;
  point.id = CaptureIdOf(head);
  point.name = name;
  point.readAt = static_cast<int64_t>(std::time(nullptr));

  int64_t base = 0;           // where the bytes being unframed start in the capture
  int64_t readTo = resumeAt;  // after the FEND that closed the last frame heard
  // A batch is written when full, or a second after its first frame.
  int64_t batchSince = 0;
  bool failed = false;
  auto commit = [&] {
    if (store) {
      point.offset = readTo;
      failed = !store->Write(hearer.batch(), &point, error);
    }
    hearer.Forget();
    batchSince = 0;
  };
  auto unframe = [&](std::string_view bytes) {
    size_t at = 0;
    if (resumeAt > base)
      at = static_cast<size_t>(
          std::min<int64_t>(resumeAt - base, static_cast<int64_t>(bytes.size())));
    for (int events = 1; !failed; ++events) {
      KissEvent e = unframer.Next(bytes, at);
      if (e == KissEvent::kNone) break;
      hearer.HearKiss(e, unframer.frame(), when);
      readTo = base + static_cast<int64_t>(at);
      if (batchSince == 0 && hearer.pending() > 0) batchSince = MonotonicMs();
      if (hearer.Full() ||
          (events % 64 == 0 && batchSince != 0 && MonotonicMs() - batchSince >= kBatchMs))
        commit();
    }
    base += static_cast<int64_t>(bytes.size());
  };
  unframe(head);
  while (!failed && got == Got::kData) {
    int wait = batchSince == 0 ? -1
                               : static_cast<int>(std::clamp<int64_t>(
                                     batchSince + kBatchMs - MonotonicMs(), 0, kBatchMs));
    got = input.Read(piece, kCaptureChunk, wait);
    if (got == Got::kIdle) {
      commit();
      got = Got::kData;
    } else if (got == Got::kData) {
      unframe(piece);
    }
  }
  if (!failed && (hearer.pending() > 0 || readTo > resumeAt)) commit();
  if (failed) return storeFailed();
  if (input.error() != 0) ThrowRuntimeError(input.error(), "read", name);

  std::string out;
  if (input.signal() == 0 && base < resumeAt) {
    out = shown + ": k\x81rzer als beim letzten Lesen (bis Byte " + std::to_string(resumeAt) +
          " am " + LocalMinuteText(known->readAt) + "): nichts gelesen\n";
  } else {
    if (known && base == resumeAt)
      out = shown + ": nichts Neues, bis Byte " + std::to_string(resumeAt) + " schon am " +
            LocalMinuteText(known->readAt) + " gelesen\n";
    else if (known)
      out = shown + ": bis Byte " + std::to_string(resumeAt) + " schon am " +
            LocalMinuteText(known->readAt) + " gelesen, weiter ab dort\n";
    const TallyCounts& t = hearer.total();
    if (!known || base > resumeAt)
      out += shown + ": " + std::to_string(t[static_cast<size_t>(Tally::kFrames)]) +
             " Rahmen, geh\x94rt am " + LocalMinuteText(when) + "\n" + Summary(t);
  }
  if (input.signal() != 0)
    out += std::string("abgebrochen (") + SignalName(input.signal()) + "): gelesen bis Byte " +
           std::to_string(readTo) +
           (S_ISREG(st.st_mode) ? ", der Rest beim n\x84"
                                  "chsten Lauf\n"
                                : "\n");
  if (store)
    out += "Datenbank " + shownDb + ": " + std::to_string(store->Count("station")) +
           " Stationen, " + std::to_string(store->Count("link")) + " Links\n";
  else
    out += "nur gelesen (--decode-only), keine Datenbank\n";
  console.out.Write(out);
  return 0;
}

}  // namespace hop
