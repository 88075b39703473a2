// The commit record of an update run: its exact bytes, and the records it refuses.
#include "builder/commit_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace hop {
namespace {

const std::vector<CommitEntry> kPair = {
    {ListKind::kStations, "Ab3dE9", "Hopwatch.STN"},
    {ListKind::kLinks, "x0Y1z2", "HOPWATCH.LNK"},
};

// FNV-1a, 64 bits, as 16 lower-case hex digits, worked out here on its own.
std::string Fnv(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The lines as the record's format names them, the names as found in the data directory.
TEST(CommitRecordTest, EncodedBytes) {
  std::string record = EncodeCommitRecord(kPair);
  std::string body =
      "HOPBUILD COMMIT 2\n"
      "STN Ab3dE9 12 Hopwatch.STN\n"
      "LNK x0Y1z2 12 HOPWATCH.LNK\n";
  ASSERT_EQ(record.substr(0, body.size()), body);
  ASSERT_EQ(record.size(), body.size() + 4 + 16 + 1);
  EXPECT_EQ(record.substr(body.size()), "END " + Fnv(body) + "\n");
}

TEST(CommitRecordTest, RoundTripOfOneOrTwoEntries) {
  for (const std::vector<CommitEntry>& entries :
       {kPair, std::vector<CommitEntry>{kPair[0]}, std::vector<CommitEntry>{kPair[1]}}) {
    std::optional<CommitRecord> decoded = DecodeCommitRecord(EncodeCommitRecord(entries));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->version, 2);
    ASSERT_EQ(decoded->entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(decoded->entries[i].kind, entries[i].kind);
      EXPECT_EQ(decoded->entries[i].suffix, entries[i].suffix);
      EXPECT_EQ(decoded->entries[i].name, entries[i].name);
    }
  }
  // A name may hold any byte but NUL and "/", a line end and a blank included.
  std::vector<CommitEntry> odd = {{ListKind::kStations, "000000", "a b\nc\x81.STN"}};
  std::optional<CommitRecord> decoded = DecodeCommitRecord(EncodeCommitRecord(odd));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->entries[0].name, "a b\nc\x81.STN");
}

// The record of an older run names the lists by absolute paths: read as version 1; a name
// without "/" there, like a path in version 2, makes no record.
TEST(CommitRecordTest, OlderRecordsNameAbsolutePaths) {
  const std::string oldBody =
      "HOPBUILD COMMIT 1\n"
      "STN Ab3dE9 18 /data/Hopwatch.STN\n";
  std::optional<CommitRecord> old = DecodeCommitRecord(oldBody + "END " + Fnv(oldBody) + "\n");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->version, 1);
  EXPECT_EQ(old->entries[0].name, "/data/Hopwatch.STN");
  const std::string oldWithName =
      "HOPBUILD COMMIT 1\n"
      "STN Ab3dE9 12 Hopwatch.STN\n";
  EXPECT_FALSE(DecodeCommitRecord(oldWithName + "END " + Fnv(oldWithName) + "\n").has_value());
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
  // Names that lead out of the directory, or are none.
  for (const char* name : {"data/Hopwatch.STN", "/d/Hopwatch.STN", "../Hopwatch.STN", "..", ".", "",
                           "Hopwatch.STN/"}) {
    EXPECT_FALSE(
        DecodeCommitRecord(EncodeCommitRecord({{ListKind::kStations, "Ab3dE9", name}})).has_value())
        << name;
  }
  EXPECT_FALSE(
      DecodeCommitRecord(EncodeCommitRecord({{ListKind::kStations, "../../", "Hopwatch.STN"}}))
          .has_value());
}

}  // namespace
}  // namespace hop
