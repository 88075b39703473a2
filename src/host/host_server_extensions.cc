// HostServer's extensions: what the resident programs answer reaches their users; a free one
// takes the user who has waited longest, and each user's lines go in one at a time.
#include <deque>

#include "common/monotonic_clock.h"
#include "host/host_server.h"
#include "host/host_texts.h"

namespace hop {

void HostServer::HandleExtensionEvents() {
  while (auto e = extensions_.NextEvent()) {
    int ext = e->extension;
    // Output and returns for a user who has left, or was moved off, are dropped.
    bool forUser = users_.Find(e->user) != nullptr && seats_.ExtensionOf(e->user) == ext;
    switch (e->kind) {
      case ExtensionEvent::Kind::kRegistered:
        OfferIfFree(ext);
        break;
      case ExtensionEvent::Kind::kOutput:
        if (forUser) {
          const OutputFrame& out = e->output;
          const std::string& call = users_.Find(e->user)->call;
          // Collected until the entry call returns, so that one answer leaves in few packets.
          users_.Say(e->user, out.CL == 1 ? ExpandPrompt(out.Text, call, o_.hostCall) : out.Text,
                     /*flush=*/false);
        }
        break;
      case ExtensionEvent::Kind::kReturn:
        if (forUser) {
          users_.Find(e->user)->activeAt = MonotonicMs();
          users_.Flush(e->user);
          if (e->flag == 1) {
            // A viewer that says why (a load that failed, an error) is logged in its words.
            users_.Find(e->user)->endReason = PrintableTncText(e->reason);
            EndUser(e->user, SessionEnd::kQuit);
          }
        }
        OfferIfFree(ext);
        break;
      case ExtensionEvent::Kind::kGone:
        ExtensionGone(ext, e->registered);
        break;
    }
  }
}

// A viewer that goes away affects only its own user. When the last one is gone, those waiting
// are told as well.
void HostServer::ExtensionGone(int extension, bool registered) {
  int user = seats_.RemoveExtension(extension);
  if (user >= 0) {
    users_.Say(user, kGone);
    EndUser(user, SessionEnd::kExtensionGone);
  }
  if (!registered || extensions_.AnyRegistered()) return;
  for (int id : std::deque<int>(seats_.waiting())) {
    users_.Say(id, kGone);
    EndUser(id, SessionEnd::kExtensionGone);
  }
}

void HostServer::OfferIfFree(int extension) {
  if (!extensions_.Registered(extension) || extensions_.Answering(extension) ||
      seats_.UserIn(extension) >= 0)
    return;
  if (seats_.Offer(extension))
    Detail("extension " + std::to_string(extensions_.Number(extension)) + " free");
}

// Every free extension takes the user who has waited longest, with a session of their own.
void HostServer::LetUsersIn() {
  while (auto seat = seats_.Next()) {
    User& u = *users_.Find(seat->user);
    u.phase = UserPhase::kInside;
    u.activeAt = MonotonicMs();
    Detail("user " + u.call + " goes into extension " +
           std::to_string(extensions_.Number(seat->extension)));
    extensions_.Call(seat->extension, 1, {}, seat->user,
                     MonotonicMs() + int64_t{o_.entryTimeoutSeconds} * 1000);
  }
}

// One line at a time for each extension, as the user typed it, with a CR when there is room.
void HostServer::HandLinesOver() {
  for (const auto& [id, user] : users_.all()) {
    int ext = seats_.ExtensionOf(id);
    if (user.phase != UserPhase::kInside || user.lines.empty() || ext < 0 ||
        extensions_.Answering(ext))
      continue;
    User& u = *users_.Find(id);
    std::string text = std::move(u.lines.front());
    u.lines.pop_front();
    if (text.size() < kMaxHostText) text += '\r';
    // A registration without a line entry gets no lines: they are dropped.
    extensions_.Call(ext, 2, text, id, MonotonicMs() + int64_t{o_.entryTimeoutSeconds} * 1000);
  }
}

}  // namespace hop
