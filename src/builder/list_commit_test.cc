// The commit record of an update run: its exact bytes, and the records it refuses.
#include "builder/list_commit.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

const std::vector<CommitEntry> kPair = {
    {ListKind::kStations, "Ab3dE9", "/data/Hopwatch.STN"},
    {ListKind::kLinks, "x0Y1z2", "/data/Hopwatch.LNK"},
};

// The lines as the record's format names them; the check sum's value is checked by the
// end-to-end recovery tests, which work it out on their own.
TEST(CommitRecordTest, EncodedBytes) {
  std::string record = EncodeCommitRecord(kPair);
  std::string body =
      "HOPBUILD COMMIT 1\n"
      "STN Ab3dE9 18 /data/Hopwatch.STN\n"
      "LNK x0Y1z2 18 /data/Hopwatch.LNK\n";
  ASSERT_EQ(record.substr(0, body.size()), body);
  ASSERT_EQ(record.size(), body.size() + 4 + 16 + 1);
  EXPECT_EQ(record.substr(body.size(), 4), "END ");
  EXPECT_EQ(record.substr(body.size() + 4).find_first_not_of("0123456789abcdef"), 16u);
  EXPECT_EQ(record.back(), '\n');
}

TEST(CommitRecordTest, RoundTripOfOneOrTwoEntries) {
  for (const std::vector<CommitEntry>& entries :
       {kPair, std::vector<CommitEntry>{kPair[0]}, std::vector<CommitEntry>{kPair[1]}}) {
    std::optional<std::vector<CommitEntry>> decoded =
        DecodeCommitRecord(EncodeCommitRecord(entries));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ((*decoded)[i].kind, entries[i].kind);
      EXPECT_EQ((*decoded)[i].suffix, entries[i].suffix);
      EXPECT_EQ((*decoded)[i].target, entries[i].target);
    }
  }
  // A path may hold any byte but NUL, a line end and a blank included.
  std::vector<CommitEntry> odd = {{ListKind::kStations, "000000", "/a b\nc/\x81.STN"}};
  std::optional<std::vector<CommitEntry>> decoded = DecodeCommitRecord(EncodeCommitRecord(odd));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ((*decoded)[0].target, "/a b\nc/\x81.STN");
}

TEST(CommitRecordTest, EveryCutAndEveryChangedByteIsRefused) {
  const std::string record = EncodeCommitRecord(kPair);
  for (size_t n = 0; n < record.size(); ++n)
    EXPECT_FALSE(DecodeCommitRecord(record.substr(0, n)).has_value()) << n;
  for (size_t i = 0; i < record.size(); ++i) {
    std::string changed = record;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(DecodeCommitRecord(changed).has_value()) << i;
  }
  EXPECT_FALSE(DecodeCommitRecord(record + "\n").has_value());
  EXPECT_FALSE(DecodeCommitRecord(EncodeCommitRecord({})).has_value());
  EXPECT_FALSE(DecodeCommitRecord(EncodeCommitRecord({kPair[1], kPair[0]})).has_value());
  EXPECT_FALSE(DecodeCommitRecord(EncodeCommitRecord({kPair[0], kPair[0]})).has_value());
  EXPECT_FALSE(
      DecodeCommitRecord(EncodeCommitRecord({{ListKind::kStations, "Ab3dE9", "data/Hopwatch.STN"}}))
          .has_value());  // not absolute
  EXPECT_FALSE(
      DecodeCommitRecord(EncodeCommitRecord({{ListKind::kStations, "../../", "/d/Hopwatch.STN"}}))
          .has_value());
}

}  // namespace
}  // namespace hop
