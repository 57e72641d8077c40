// Alphabetical order of names as an Arabic reader expects it, the same on every machine.
//
// The host's lists sorted after the user's language; a Qt list sorts after the machine's locale,
// which would give a different order on an English machine. ICU's collator for "ar" gives the
// Arabic order everywhere. Names the collator finds equal are ordered by their bytes, so the
// result never depends on the input's order.
#pragma once

#include <string>
#include <vector>

namespace data {

class ArabicCollator {
 public:
  // The one collator of the process (opening an ICU collator is not free).
  static const ArabicCollator& instance();

  // Negative, zero or positive as a sorts before, with or after b (UTF-8 texts).
  int compare(const std::string& a, const std::string& b) const;
  bool less(const std::string& a, const std::string& b) const { return compare(a, b) < 0; }

  // Bytes whose plain comparison orders texts as compare() does (before its byte tie-break).
  std::string sortKey(const std::string& text) const;

  ArabicCollator(const ArabicCollator&) = delete;
  ArabicCollator& operator=(const ArabicCollator&) = delete;
  ~ArabicCollator();

 private:
  ArabicCollator();
  struct Impl;
  Impl* impl_;
};

// Sorts names in place in Arabic alphabetical order; equal names stay side by side.
void sortArabic(std::vector<std::string>& names);

}  // namespace data
