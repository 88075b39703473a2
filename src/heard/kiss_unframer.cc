/*
 * Takes a KISS byte stream apart into frames, one event per closing FEND, however the stream is
 * cut into pieces. The state of an unfinished frame lives in the members between calls, so the
 * caller repeats Next on one piece until kNone and then feeds the following piece.
 */
#include "heard/kiss_unframer.h"

#include <cstring>

namespace hop {

KissEvent KissUnframer::Next(std::string_view in, size_t& at) {
  // Clearing waits until this call so that frame() stays readable after kFrame; the view it gave
  // ends here.
  if (closed_) {
    frame_.clear();
    closed_ = false;
  }
  while (at < in.size()) {
    if (bad_ || tooLong_) {
      // The frame is lost: skipped up to its closing FEND.
      const void* fend = std::memchr(in.data() + at, kKissFend, in.size() - at);
      if (fend == nullptr) {
        at = in.size();
        break;
      }
      at = static_cast<size_t>(static_cast<const char*>(fend) - in.data());
    } else if (!escape_) {
      // Runs of plain bytes are taken at once.
      size_t from = at;
      while (at < in.size()) {
        uint8_t b = static_cast<uint8_t>(in[at]);
        if (b == kKissFend || b == kKissFesc) break;
        ++at;
      }
      // This cannot wrap, as frame_ never grows beyond kKissMaxFrame.
      size_t room = kKissMaxFrame - frame_.size();
      size_t n = at - from;
      if (n > room) {
        tooLong_ = true;
        frame_.clear();
      } else {
        frame_.append(in.data() + from, n);
      }
      if (at == in.size()) break;
    }
    uint8_t b = static_cast<uint8_t>(in[at++]);
    if (b == kKissFend) {
      // An escape still open at the FEND, as in FESC FEND, counts as bad.
      KissEvent e = tooLong_          ? KissEvent::kTooLong
                    : bad_ || escape_ ? KissEvent::kBadEscape
                    : frame_.empty()  ? KissEvent::kEmpty
                                      : KissEvent::kFrame;
      escape_ = bad_ = tooLong_ = false;
      closed_ = true;
      if (e != KissEvent::kFrame) frame_.clear();
      return e;
    }
    if (escape_) {
      escape_ = false;
      if (b == kKissTfend) {
        b = kKissFend;
      } else if (b == kKissTfesc) {
        b = kKissFesc;
      } else {
        bad_ = true;
        frame_.clear();
        continue;
      }
    } else if (b == kKissFesc) {
      escape_ = true;
      continue;
    }
    // Unescaped bytes arrive singly, past the check on runs, so the limit is tested again.
    if (frame_.size() >= kKissMaxFrame) {
      tooLong_ = true;
      frame_.clear();
      continue;
    }
    frame_ += static_cast<char>(b);
  }
  return KissEvent::kNone;
}

}  // namespace hop
