/*
 * Keeps the connected users under ids that count up from 1, and moves bytes between their ports
 * and the server. Text for a user passes the codec, then telnet if present, gathers in `out` and
 * is written by Flush; Input returns the lines that arriving bytes complete. A failed write only
 * marks the user gone: the entry lasts until Remove or the table's end.
 */
#include "host/user_table.h"

namespace hop {

const char* SessionEndName(SessionEnd end) {
  switch (end) {
    case SessionEnd::kNone:
      return "-";
    case SessionEnd::kQuit:
      return "quit";
    case SessionEnd::kLeft:
      return "left";
    case SessionEnd::kGone:
      return "gone";
    case SessionEnd::kBadCall:
      return "bad call sign";
    case SessionEnd::kLoginTimeout:
      return "login timeout";
    case SessionEnd::kIdleTimeout:
      return "idle timeout";
    case SessionEnd::kNoExtension:
      return "no extension";
    case SessionEnd::kExtensionGone:
      return "extension gone";
    case SessionEnd::kTooMany:
      return "too many users";
  }
  return "?";
}

UserTable::~UserTable() {
  for (auto& [id, u] : users_) u.port->Close();
}

int UserTable::Add(User user) {
  int id = nextId_++;
  users_.emplace(id, std::move(user));
  return id;
}

User* UserTable::Find(int id) {
  auto it = users_.find(id);
  return it == users_.end() ? nullptr : &it->second;
}

void UserTable::Say(int id, std::string_view cp437, bool flush) {
  User* u = Find(id);
  if (u == nullptr || u->gone) return;
  std::string bytes = u->codec->ToUser(cp437);
  u->out += u->telnet ? u->telnet->Output(bytes) : bytes;
  if (flush || u->out.size() >= kFlushAt) Flush(id);
}

void UserTable::Flush(int id) {
  User* u = Find(id);
  if (u == nullptr) return;
  while (!u->out.empty() && !u->gone) {
    ssize_t r = u->port->Write(u->out);
    if (r == 0) break;
    if (r < 0) {
      u->gone = true;
    } else {
      // Comes before the erase because the view points into `out`; a write that took 3 of 10 bytes
      // reports those 3.
      if (u->telnet) u->telnet->Sent(std::string_view(u->out).substr(0, static_cast<size_t>(r)));
      u->out.erase(0, static_cast<size_t>(r));
    }
  }
  // Checked after the loop, so only what the port would not take counts; exactly 1048576 bytes are
  // still allowed.
  if (u->out.size() > kMaxUserOutput) u->gone = true;
  if (u->gone && u->end == SessionEnd::kNone) u->end = SessionEnd::kGone;
}

std::vector<std::string> UserTable::Input(int id, std::string_view bytes, int64_t now) {
  std::vector<std::string> lines;
  User* u = Find(id);
  if (u == nullptr || u->gone) return lines;
  std::vector<std::string> raw;
  if (!u->telnet) {
    u->activeAt = now;
    u->assembler.Feed(bytes, raw);
  } else {
    if (u->telnet->Input(bytes, raw, u->out)) u->activeAt = now;
    // `u` stays valid here, since Flush marks a user gone but erases no entry.
    Flush(id);
  }
  for (const std::string& line : raw) lines.push_back(u->codec->FromUser(line));
  return lines;
}

void UserTable::End(int id, SessionEnd why, int64_t now) {
  User* u = Find(id);
  if (u == nullptr) return;
  // A second End keeps the first reason but restarts the grace time: now = 10000 gives `closeBy`
  // 15000.
  if (u->end == SessionEnd::kNone) u->end = why;
  u->phase = UserPhase::kClosing;
  u->closeBy = now + kCloseGraceMs;
  u->lines.clear();
}

void UserTable::InputEnded(int id, bool broken) {
  User* u = Find(id);
  if (u == nullptr) return;
  (broken ? u->gone : u->eof) = true;
  if (broken && u->end == SessionEnd::kNone) u->end = SessionEnd::kGone;
}

void UserTable::Remove(int id) {
  auto it = users_.find(id);
  if (it == users_.end()) return;
  // Close comes first because erasing destroys the port; pointers from Find to this user are
  // invalid afterwards.
  it->second.port->Close();
  users_.erase(it);
}

}  // namespace hop
