#include "heard/kiss_tcp_source.h"

#include <ctime>

namespace hop {

KissTcpSource::KissTcpSource(const std::string& host, const std::string& port, FrameHearer& hearer,
                             std::function<void(const std::string&)> log)
    : hearer_(hearer), tnc_(host, port, "KISS TNC " + host + ":" + port, std::move(log)) {}

void KissTcpSource::Tick() {
  if (tnc_.Tick() == TncConnection::Event::kConnected) {
    tnc_.Settled();
    unframer_ = KissUnframer();
  }
}

void KissTcpSource::Ready() {
  rx_.clear();
  switch (tnc_.Ready(rx_)) {
    case TncConnection::Event::kConnected:
      // KISS has no answer to wait for: a connection counts as the TNC's.
      tnc_.Settled();
      unframer_ = KissUnframer();  // a frame cut by the last loss is not joined to this one
      return;
    case TncConnection::Event::kData:
      break;
    case TncConnection::Event::kLost:
    case TncConnection::Event::kNone:
      return;
  }
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  size_t at = 0;
  for (KissEvent e; (e = unframer_.Next(rx_, at)) != KissEvent::kNone;)
    hearer_.HearKiss(e, unframer_.frame(), now);
}

}  // namespace hop
