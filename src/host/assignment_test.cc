#include "host/assignment.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

std::vector<std::pair<int, int>> Drain(Assignment& a) {
  std::vector<std::pair<int, int>> seats;
  while (auto s = a.Next()) seats.emplace_back(s->user, s->extension);
  return seats;
}

TEST(Assignment, FirstComeFirstServedIntoTheExtensionFreeLongest) {
  Assignment a;
  for (int user : {10, 11, 12}) a.Queue(user);
  EXPECT_TRUE(Drain(a).empty());  // nothing free yet
  a.Offer(2);
  a.Offer(1);
  a.Offer(2);  // once is enough
  EXPECT_EQ(Drain(a), (std::vector<std::pair<int, int>>{{10, 2}, {11, 1}}));
  EXPECT_EQ(a.waiting(), std::deque<int>{12});
  EXPECT_EQ(a.ExtensionOf(11), 1);
  EXPECT_EQ(a.UserIn(2), 10);
  a.Offer(1);  // taken: not offered while somebody is inside
  EXPECT_TRUE(Drain(a).empty());
  // The user leaves; their extension comes free only when offered again.
  EXPECT_EQ(a.RemoveUser(11), 1);
  EXPECT_EQ(a.UserIn(1), -1);
  EXPECT_TRUE(Drain(a).empty());
  a.Offer(1);
  EXPECT_EQ(Drain(a), (std::vector<std::pair<int, int>>{{12, 1}}));
}

TEST(Assignment, AnExtensionThatGoesTakesOnlyItsOwnUser) {
  Assignment a;
  a.Queue(10);
  a.Queue(11);
  a.Queue(12);
  a.Offer(1);
  a.Offer(2);
  Drain(a);
  EXPECT_EQ(a.RemoveExtension(1), 10);
  EXPECT_EQ(a.ExtensionOf(10), -1);
  EXPECT_EQ(a.ExtensionOf(11), 2);
  EXPECT_EQ(a.waiting(), std::deque<int>{12});
  // A free extension that goes is no longer offered; a waiting user who leaves no longer waits.
  a.Offer(3);
  a.RemoveExtension(3);
  a.Queue(13);
  EXPECT_EQ(a.RemoveUser(12), -1);
  a.Offer(4);
  EXPECT_EQ(Drain(a), (std::vector<std::pair<int, int>>{{13, 4}}));
  EXPECT_EQ(a.free(), 0u);
}

}  // namespace
}  // namespace hop
