/*
 * Pairs waiting users with free extensions, both in the order they came. Queue and Offer fill two
 * queues, Next takes the front of each and records the pair, and the two Remove methods undo it.
 * An id is in its queue or in the pair maps, not in both, and the maps mirror each other, so a
 * change to one needs the matching change in the other.
 */
#include "host/assignment.h"

#include <algorithm>

namespace hop {

void Assignment::Queue(int user) {
  if (!Waiting(user) && ExtensionOf(user) < 0) waiting_.push_back(user);
}

bool Assignment::Offer(int extension) {
  if (UserIn(extension) >= 0 || std::find(free_.begin(), free_.end(), extension) != free_.end())
    return false;
  free_.push_back(extension);
  return true;
}

std::optional<Seat> Assignment::Next() {
  if (waiting_.empty() || free_.empty()) return std::nullopt;
  // With users 10, 11, 12 waiting and extensions 2, 1 free, two calls give 10 in 2 and 11 in 1; 12
  // stays queued.
  Seat s{waiting_.front(), free_.front()};
  waiting_.pop_front();
  free_.pop_front();
  extensionOf_[s.user] = s.extension;
  userIn_[s.extension] = s.user;
  return s;
}

int Assignment::RemoveUser(int user) {
  std::erase(waiting_, user);
  auto it = extensionOf_.find(user);
  // A user who was only waiting gets -1 as well, like one who is unknown.
  if (it == extensionOf_.end()) return -1;
  int extension = it->second;
  extensionOf_.erase(it);
  userIn_.erase(extension);
  return extension;
}

int Assignment::RemoveExtension(int extension) {
  std::erase(free_, extension);
  auto it = userIn_.find(extension);
  if (it == userIn_.end()) return -1;
  int user = it->second;
  userIn_.erase(it);
  extensionOf_.erase(user);
  return user;
}

int Assignment::ExtensionOf(int user) const {
  auto it = extensionOf_.find(user);
  return it == extensionOf_.end() ? -1 : it->second;
}

int Assignment::UserIn(int extension) const {
  auto it = userIn_.find(extension);
  return it == userIn_.end() ? -1 : it->second;
}

bool Assignment::Waiting(int user) const {
  return std::find(waiting_.begin(), waiting_.end(), user) != waiting_.end();
}

}  // namespace hop
