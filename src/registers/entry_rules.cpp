/*
 * Converts between what the operator enters and what a register row holds: date boxes become
 * fields, and a list position becomes a stored number and back. A serial or text that cannot be
 * written becomes an Explained error. Nothing here writes to the store; that is left to the code
 * that takes the results.
 */
#include "registers/entry_rules.h"

#include <cmath>
#include <cstdio>

#include "data/text_rules.h"

namespace registers {

std::vector<data::Field> writtenDateFields(const data::RegisterTraits& traits, const DateBoxes& dates) {
  std::vector<data::Field> fields;
  if (!dates.day.empty()) fields.push_back({traits.dayField, mdb::Value{dates.day}});
  if (!dates.month.empty()) fields.push_back({traits.monthField, mdb::Value{dates.month}});
  if (!dates.year.empty()) fields.push_back({traits.yearField, mdb::Value{dates.year}});
  return fields;
}

ChoiceChange choiceFromStored(const mdb::Value& stored, size_t choiceCount) {
  if (mdb::isNull(stored)) return {};
  // A stored 2 gives position 1. A stored 1.5 gives 0.5, which rounds to 0, while 2.5 gives 1.5,
  // which rounds to 2 and is past the end of a two-entry list.
  double position = std::nearbyint(data::leadingNumber(data::valueText(stored)) - 1);
  // Compared as double, so a number too large for int is turned away before the cast below.
  if (position < -1 || position >= static_cast<double>(choiceCount)) return {};
  return {ChoiceChange::Kind::Select, static_cast<int>(position)};
}

// Inverse of choiceFromStored: position 0 is written as 1 and read back as 0, and -1 is written as
// 0.
mdb::Value storedChoice(int choiceIndex) {
  return mdb::Value{static_cast<int16_t>(choiceIndex < 0 ? 0 : choiceIndex + 1)};
}

mdb::Status serialRefused(const std::string& number) {
  return mdb::Status::error(mdb::ErrorCode::Refused, mdb::ErrorKind::Explained,
                            "للموظف رقم " + number + " صفوف بلغ تسلسلها 32767، أعلى ما يُكتب؛ لم يُكتب شيء.");
}

mdb::Status checkStorableText(data::Store& school, const data::RegisterTraits& traits, const std::string& text) {
  auto unstorable = school.unstorableCharacter(text);
  if (!unstorable) return unstorable.status();
  // The outer result tells whether the check itself succeeded; an empty inner value means no
  // character has to be refused.
  if (!*unstorable) return mdb::Status::ok();
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(**unstorable));
  const std::string character = data::utf8Of(**unstorable);
  // The character sits in an isolate, so a bidi control or a mark cannot disturb the sentence.
  return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
                            std::string("لا يمكن حفظ الحرف \u2068") + character + "\u2069 (\u2066" + code +
                                "\u2069) في خانة \"" + traits.textLabel +
                                "\": ملف هذه المدرسة بصيغة قديمة لا تتسع له، ولم يُكتب شيء. احذف هذا الحرف أو اكتب "
                                "بدلاً منه حروفًا عربية أو أرقامًا عادية.");
}

}  // namespace registers
