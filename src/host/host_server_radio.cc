// HostServer's radio users: what the TNC reports of the stations' links becomes users who come
// in, send and leave, checked and counted as TCP users are.
#include "host/host_server.h"
#include "host/host_texts.h"
#include "host/radio_port.h"

namespace hop {

void HostServer::ServeRadio() {
  if (!agw_) return;
  agw_->Tick();
  std::erase_if(radioUsers_, [&](const auto& e) { return users_.Find(e.second) == nullptr; });
  for (AgwEvent& e : agw_->TakeEvents()) {
    if (e.kind == AgwEvent::Kind::kLog) {
      Log(e.text);
      continue;
    }
    if (e.kind == AgwEvent::Kind::kConnected) {
      // The link says who calls; the call is checked as a TCP user's would be.
      std::string peer = PrintableTncText(e.text) + " on radio port " + std::to_string(e.port + 1);
      LogConnection(peer);
      std::optional<std::string> call = CheckCallSign(e.text);
      SessionEnd refused = !call               ? SessionEnd::kBadCall
                           : !RoomForOneMore() ? SessionEnd::kTooMany
                                               : SessionEnd::kNone;
      if (refused == SessionEnd::kNone) {
        radioUsers_[e.link] = AddUser(RadioUserPort(*agw_, e.link), o_.agw, call, peer);
        continue;
      }
      Log("user from " + peer + " refused (" + SessionEndName(refused) + ")");
      agw_->Send(e.link, o_.agw.ToUser(refused == SessionEnd::kBadCall ? kBadCall : kTooMany));
      agw_->Disconnect(e.link, /*drain=*/true);
      continue;
    }
    auto it = radioUsers_.find(e.link);
    if (it == radioUsers_.end() || users_.Find(it->second) == nullptr) continue;
    int id = it->second;
    if (e.kind == AgwEvent::Kind::kLeft || e.kind == AgwEvent::Kind::kGone) {
      // The station disconnected (or the link was lost on the air), or the TNC went away.
      UserGone(id, e.kind == AgwEvent::Kind::kLeft ? SessionEnd::kLeft : SessionEnd::kGone);
      radioUsers_.erase(it);
      continue;
    }
    UserBytes(id, e.text);
    if (User* u = users_.Find(id); u != nullptr && u->lines.size() > kMaxRadioLines) {
      Log("user " + u->call + " sends more than is handled");
      UserGone(id);
    }
  }
}

}  // namespace hop
