#include "registers/entry_rules.h"

#include <cmath>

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
  double position = std::nearbyint(data::leadingNumber(data::valueText(stored)) - 1);
  if (position < -1 || position >= static_cast<double>(choiceCount)) return {};
  return {ChoiceChange::Kind::Select, static_cast<int>(position)};
}

mdb::Value storedChoice(int choiceIndex) {
  return mdb::Value{static_cast<int16_t>(choiceIndex < 0 ? 0 : choiceIndex + 1)};
}

mdb::Status serialRefused(const std::string& number) {
  return mdb::Status::error(mdb::ErrorCode::Refused, mdb::ErrorKind::Explained,
                            "للموظف رقم " + number + " صفوف بلغ تسلسلها 32767، أعلى ما يُكتب؛ لم يُكتب شيء.");
}

}  // namespace registers
