#include "data/arabic_collator.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace data {
namespace {

TEST(ArabicCollator, SortsInArabicAlphabeticalOrderNotByBytes) {
  // By bytes, أ sorts before ا, پ after ي, and Latin before Arabic; in Arabic order none of these.
  const std::vector<std::string> expected{"آمنة",  "ابراهيم", "أحمد", "إياد", "بدر",
                                          "پرویز", "زيد",     "عمر",  "ياسر", "Zaid"};
  std::vector<std::string> names = expected;
  std::reverse(names.begin(), names.end());
  sortArabic(names);
  EXPECT_EQ(names, expected);
  std::vector<std::string> byBytes = expected;
  std::sort(byBytes.begin(), byBytes.end());
  EXPECT_NE(byBytes, expected) << "the case must tell collation from byte order";
}

TEST(ArabicCollator, GivesOneOrderWhateverTheInputOrder) {
  // Names the collator may find equal (a tatweel is ignorable) and exact duplicates.
  const std::vector<std::string> base{"علي", "عـلي", "علي", "محمد احمد", "محمد  احمد", "محمد أحمد"};
  std::vector<std::string> first = base;
  sortArabic(first);
  std::vector<std::string> permuted = base;
  std::sort(permuted.begin(), permuted.end());
  do {
    std::vector<std::string> again = permuted;
    sortArabic(again);
    ASSERT_EQ(again, first);
  } while (std::next_permutation(permuted.begin(), permuted.end()));
  EXPECT_EQ(std::count(first.begin(), first.end(), "علي"), 2);
}

// Sort keys of names short and long (a long name's key is made in a second pass) order exactly as
// the collator compares them.
TEST(ArabicCollator, SortKeysOfShortAndLongNamesOrderAsTheCollatorCompares) {
  const ArabicCollator& collator = ArabicCollator::instance();
  std::string longName;
  for (int k = 0; k < 200; ++k) longName += "محمد ";
  const std::vector<std::string> names{"", "ب", "أحمد", longName + "أ", longName + "ب", longName, "ياسر", "Zaid"};
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      const int byKey = collator.sortKey(a).compare(collator.sortKey(b));
      const int byCollator = collator.compare(a, b);
      if (a == b) continue;
      EXPECT_EQ(byKey < 0, byCollator < 0) << a.size() << " vs " << b.size();
    }
  }
  EXPECT_GT(collator.sortKey(longName).size(), 256u) << "the long name must need the second pass";
}

}  // namespace
}  // namespace data
