#include "reports/arabic_count.h"

namespace reports {

std::string countedNoun(int64_t count, const ArabicNoun& noun) {
  if (count == 1) return std::string(noun.singular) + " واحد";
  if (count == 2) return noun.dual;
  // Past a hundred the last two digits decide, as they do below it; 100, 101 and 102 take the
  // singular, like 0.
  const int64_t tail = count % 100;
  const char* form = noun.singular;
  if (tail >= 3 && tail <= 10) form = noun.plural;
  else if (tail >= 11) form = noun.accusative;
  return std::to_string(count) + " " + form;
}

}  // namespace reports
