// Rules both registers' entries share: which date fields an added row gets, and how a stored
// kind or excuse becomes the position shown in the choice list.
#pragma once

#include <vector>

#include "data/register_kind.h"
#include "data/store.h"
#include "registers/register_types.h"

namespace registers {

// The day, month and year fields with the boxes' texts; a field whose box is empty is left out,
// so that it keeps the table's default.
std::vector<data::Field> writtenDateFields(const data::RegisterTraits& traits, const DateBoxes& dates);

// The choice list position for a stored alnow / othr: the leading number of its text minus 1,
// rounded half to even; -1 leaves the list without a current entry; a null value or a position
// the list does not have (2 and more, below -1) leaves the list unchanged.
ChoiceChange choiceFromStored(const mdb::Value& stored, size_t choiceCount);

// The value written into alnow / othr: the list's current position plus 1 (0 with none).
mdb::Value storedChoice(int choiceIndex);

// The highest serial the host's 16-bit arithmetic can write.
inline constexpr int kHighestSerial = 32767;

// The refusal for a serial past kHighestSerial.
mdb::Status serialRefused(const std::string& number);

// Refuses, before anything is written, a reason or remark with a character the school's file
// cannot hold (an old file keeps text in one Windows code page), naming the box and the
// character and saying what to type instead.
mdb::Status checkStorableText(data::Store& school, const data::RegisterTraits& traits, const std::string& text);

}  // namespace registers
