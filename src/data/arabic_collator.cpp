#include "data/arabic_collator.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace data {

struct ArabicCollator::Impl {
  std::unique_ptr<icu::Collator> collator;
};

ArabicCollator::ArabicCollator() : impl_(new Impl) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->collator.reset(icu::Collator::createInstance(icu::Locale("ar"), status));
  if (U_FAILURE(status)) impl_->collator.reset();  // byte order then, still the same everywhere
}

ArabicCollator::~ArabicCollator() { delete impl_; }

const ArabicCollator& ArabicCollator::instance() {
  static const ArabicCollator collator;
  return collator;
}

int ArabicCollator::compare(const std::string& a, const std::string& b) const {
  if (impl_->collator) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = impl_->collator->compareUTF8(icu::StringPiece(a), icu::StringPiece(b), status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  }
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string ArabicCollator::sortKey(const std::string& text) const {
  if (!impl_->collator) return {};
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text));
  // One pass for a name of ordinary length: getSortKey returns the length it needs, and only a
  // longer key than the buffer holds is made a second time.
  uint8_t buffer[256];
  int32_t length = impl_->collator->getSortKey(unicode, buffer, static_cast<int32_t>(sizeof buffer));
  if (length <= static_cast<int32_t>(sizeof buffer))
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
  std::string key(static_cast<size_t>(length), '\0');
  impl_->collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), length);
  return key;
}

void sortArabic(std::vector<std::string>& names) {
  // One sort key per name, then plain byte comparisons: a roster refresh sorts on every
  // keystroke, and comparing through the collator converts both texts at every comparison.
  const ArabicCollator& collator = ArabicCollator::instance();
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(collator.sortKey(name), std::move(name));
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

}  // namespace data
