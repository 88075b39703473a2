// Which user is inside which extension, and who waits. Users wait first come, first served; a
// free extension takes the user who has waited longest, and of several free extensions the one
// that has been free longest goes first, so that sessions spread over all the viewers.
// Extensions and users are the ids of the extension and user tables.
#pragma once
#include <deque>
#include <map>
#include <optional>

namespace hop {

struct Seat {
  int user;
  int extension;
};

class Assignment {
 public:
  // A user with a call sign who wants in.
  void Queue(int user);
  // An extension that can take a user now: registered, nobody inside, no entry call running.
  // False when it was offered already, or somebody is inside.
  bool Offer(int extension);
  // The next waiting user and the extension they go into, now paired; nullopt when nobody
  // waits or nothing is free.
  std::optional<Seat> Next();
  // The user leaves, waiting or inside: the extension they were in, or -1. That extension is
  // not offered again by this (it may still be answering the user's last line).
  int RemoveUser(int user);
  // The extension is gone: the user who was inside it, or -1.
  int RemoveExtension(int extension);

  int ExtensionOf(int user) const;  // -1: not inside
  int UserIn(int extension) const;  // -1: nobody
  bool Waiting(int user) const;
  const std::deque<int>& waiting() const { return waiting_; }
  size_t free() const { return free_.size(); }

 private:
  std::deque<int> waiting_;
  std::deque<int> free_;
  std::map<int, int> extensionOf_;  // user -> extension
  std::map<int, int> userIn_;       // extension -> user
};

}  // namespace hop
