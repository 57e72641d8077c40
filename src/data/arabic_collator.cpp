#include "data/arabic_collator.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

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

void sortArabic(std::vector<std::string>& names) {
  const ArabicCollator& collator = ArabicCollator::instance();
  std::sort(names.begin(), names.end(),
            [&](const std::string& a, const std::string& b) { return collator.less(a, b); });
}

}  // namespace data
