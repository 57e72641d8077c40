// The set a filtered read asks once per row: every inserted value is found, nothing else is,
// whatever the lengths, bytes and number of values (the table grows as values arrive).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "mdb/internal/byte_string_set.h"

namespace mdb::internal {
namespace {

TEST(ByteStringSet, FindsExactlyWhatWasInserted) {
  std::mt19937 random(7);
  for (size_t count : {0, 1, 2, 5, 30, 31, 1000}) {
    SCOPED_TRACE(count);
    ByteStringSet set;
    std::set<std::string> model;
    auto randomBytes = [&] {
      // Short strings over few byte values, so that near misses (a prefix, one byte off, the
      // same bytes one longer) are common.
      std::string s(random() % 20, '\0');
      for (char& c : s) c = static_cast<char>(random() % 4);
      return s;
    };
    for (size_t k = 0; k < count; ++k) {
      std::string s = randomBytes();
      set.insert(s);
      set.insert(s);  // a second insert changes nothing
      model.insert(s);
    }
    EXPECT_EQ(set.size(), model.size());
    EXPECT_EQ(set.empty(), model.empty());
    for (const std::string& s : model) {
      EXPECT_TRUE(set.contains(s));
      // Neighbours: one byte shorter, one longer, the last byte changed.
      for (std::string near : {s.substr(0, s.size() - (s.empty() ? 0 : 1)), s + '\0', s + 'x'})
        EXPECT_EQ(set.contains(near), model.count(near) != 0) << near.size();
    }
    for (int k = 0; k < 2000; ++k) {
      std::string s = randomBytes();
      EXPECT_EQ(set.contains(s), model.count(s) != 0);
    }
  }
}

}  // namespace
}  // namespace mdb::internal
