/*
 * Converts a duration in minutes to a stored field value and reads the minute of the day back out
 * of whatever a field holds. Writing goes through encodeDuration, which picks a day number or the
 * text of durationText by the field's type. Reading goes through minutesOfDay, which sends text to
 * minutesOfDayInText and turns other numeric values into a time by their day fraction. The text
 * path normalizes digits and blanks first, and the helpers after it compare plain bytes and rely
 * on that. Nothing is shared between calls.
 */
#include "data/duration.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "data/value_conversion.h"

namespace data {
namespace {

// Each marker is two bytes in UTF-8, which is why markerAt compares two-byte pieces and reports a
// length of 2.
constexpr const char* kMorning = "ص";  // U+0635
constexpr const char* kEvening = "م";  // U+0645

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII digits for Arabic-Indic (U+0660..U+0669) and extended Arabic-Indic (U+06F0..U+06F9)
// digits, '.' for the Arabic decimal separator U+066B; direction marks (LRM, RLM, ALM) dropped,
// since Windows puts them into dates written under Arabic settings.
std::string normalized(std::string_view text) {
  // Works on UTF-8 bytes: each branch checks that the whole sequence fits before reading it, and
  // bytes that match no branch are copied unchanged, so the Arabic markers survive. For example D9
  // A3 becomes '3'.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    if (i + 1 < text.size() && byte(i) == 0xD9 && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xA9) {
      out += static_cast<char>('0' + (byte(i + 1) - 0xA0));
      i += 2;
    } else if (i + 1 < text.size() && byte(i) == 0xDB && byte(i + 1) >= 0xB0 && byte(i + 1) <= 0xB9) {
      out += static_cast<char>('0' + (byte(i + 1) - 0xB0));
      i += 2;
    } else if (i + 1 < text.size() && byte(i) == 0xD9 && byte(i + 1) == 0xAB) {
      out += '.';
      i += 2;
    } else if (i + 2 < text.size() && byte(i) == 0xE2 && byte(i + 1) == 0x80 &&
               (byte(i + 2) == 0x8E || byte(i + 2) == 0x8F)) {
      i += 3;  // LRM, RLM
    } else if (i + 1 < text.size() && byte(i) == 0xD8 && byte(i + 1) == 0x9C) {
      i += 2;  // ALM
    } else if (i + 1 < text.size() && byte(i) == 0xC2 && byte(i + 1) == 0xA0) {
      out += ' ';  // no-break space
      i += 2;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

// Only the text is folded to upper case, so `word` must be given in capitals. A word that would
// run past the end does not match.
bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char a = text[at + k], b = word[k];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

enum class Marker { None, Morning, Evening };

// A marker starting at `at` and its length.
Marker markerAt(std::string_view text, size_t at, size_t& length) {
  // `length` is set only when a marker is found. `at` may equal the text's size but not exceed it,
  // since substr throws beyond the end.
  if (startsWithNoCase(text, at, "A.M.")) {
    length = 4;
    return Marker::Morning;
  }
  if (startsWithNoCase(text, at, "P.M.")) {
    length = 4;
    return Marker::Evening;
  }
  if (startsWithNoCase(text, at, "AM")) {
    length = 2;
    return Marker::Morning;
  }
  if (startsWithNoCase(text, at, "PM")) {
    length = 2;
    return Marker::Evening;
  }
  if (text.substr(at, 2) == kMorning) {
    length = 2;
    return Marker::Morning;
  }
  if (text.substr(at, 2) == kEvening) {
    length = 2;
    return Marker::Evening;
  }
  return Marker::None;
}

// A marker ending at `end` and its length.
Marker markerEndingAt(std::string_view text, size_t end, size_t& length) {
  // The length must match exactly, or a marker that ends earlier would be taken: in "AM01" with
  // `end` 4, the marker found at 0 is 2 long and is refused.
  for (size_t len : {4u, 2u}) {
    if (end >= len) {
      size_t l = 0;
      Marker m = markerAt(text, end - len, l);
      if (m != Marker::None && l == len) {
        length = len;
        return m;
      }
    }
  }
  return Marker::None;
}

// What may stand beside the time: a date in digits and separators, blanks, and the Hijri
// year suffix "هـ" (U+0647 U+0640).
bool onlyDateOrBlank(std::string_view rest) {
  // A colon is not accepted here, so text with a second time beside the first is unreadable.
  for (size_t i = 0; i < rest.size();) {
    char c = rest[i];
    if (isDigit(c) || c == '/' || c == '-' || c == '.' || c == ' ' || c == ',' || c == '\t') {
      ++i;
    } else if (rest.substr(i, 2) == "\xD9\x87" || rest.substr(i, 2) == "\xD9\x80") {
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// Expects trimmed text, because a blank fails it. "01/01/1900" has three digit groups; a single
// number has one and is not a date.
bool looksLikeDate(std::string_view text) {
  int groups = 0;
  bool inDigits = false;
  for (char c : text) {
    if (isDigit(c)) {
      if (!inDigits) ++groups;
      inDigits = true;
    } else if (c == '/' || c == '-' || c == '.') {
      inDigits = false;
    } else {
      return false;
    }
  }
  return groups >= 2 && groups <= 3;
}

// Rounding to the second comes before the cut to minutes, so a binary fraction slightly short of a
// minute does not lose it. 2.0625 gives 0.0625 * 86400 = 5400 seconds, or 90 minutes; -1.25 gives
// 360.
std::optional<int> minutesOfDayCount(double days) {
  if (!std::isfinite(days)) return std::nullopt;
  double fraction = std::fabs(days - std::trunc(days));
  long long seconds = std::llround(fraction * 86400.0);
  if (seconds >= 86400) seconds = 0;  // rounds up into the next midnight
  return static_cast<int>(seconds / 60);
}

}  // namespace

// The limit applies to the sum, not to each part: 1 and 90 give 150, while 23 and 60 reach 1440
// and are refused.
mdb::Result<int> durationMinutes(int hours, int minutes) {
  long total = static_cast<long>(hours) * 60 + minutes;
  if (total < 0 || total >= 24 * 60) {
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
                              "مدة التأخير يجب أن تكون أقل من 24 ساعة؛ لم يُكتب شيء.");
  }
  return static_cast<int>(total);
}

// Hours 0 and 12 both show as 12 and differ only in the marker: 0 minutes is 12:00 morning, 720 is
// 12:00 evening.
std::string durationText(int minutes) {
  int hour = minutes / 60 % 24, minute = minutes % 60;
  int clock = hour % 12 == 0 ? 12 : hour % 12;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:00 ", clock, minute);
  return std::string(buffer) + (hour < 12 ? kMorning : kEvening) + "01/01/1900";
}

// 90 minutes become 2 + 90 / 1440 = 2.0625. A Single near 2 is still accurate to a small part of a
// second, so the reader's rounding recovers the minute.
mdb::Result<mdb::Value> encodeDuration(int minutes, mdb::ColumnType fieldType) {
  double days = kDurationBaseDay + minutes / 1440.0;
  switch (fieldType) {
    case mdb::ColumnType::DateTime: return mdb::Value{mdb::DateTime{days}};
    case mdb::ColumnType::Double: return mdb::Value{days};
    case mdb::ColumnType::Single: return mdb::Value{static_cast<float>(days)};
    case mdb::ColumnType::Text:
    case mdb::ColumnType::Memo: return mdb::Value{durationText(minutes)};
    default:
      return mdb::Status::error(mdb::ErrorCode::Unsupported, mdb::ErrorKind::Explained,
                                "نوع الحقل almodah لا يحفظ وقتًا.");
  }
}

std::optional<int> minutesOfDay(const mdb::Value& stored) {
  if (const auto* text = std::get_if<std::string>(&stored)) return minutesOfDayInText(*text);
  if (auto days = numericValue(stored)) return minutesOfDayCount(*days);
  return std::nullopt;
}

std::optional<int> minutesOfDayInText(std::string_view original) {
  std::string text = normalized(original);
  // The time: one or two digits, ':', one or two digits, optionally ':' and seconds.
  for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
    // Steps back over at most three digits, enough to tell a valid hour from one that is too long.
    // A skipped colon stays in the text before any later match, where onlyDateOrBlank refuses it.
    size_t hourStart = colon;
    while (hourStart > 0 && isDigit(text[hourStart - 1]) && colon - hourStart < 3) --hourStart;
    size_t hourDigits = colon - hourStart;
    if (hourDigits == 0 || hourDigits > 2 || (hourStart > 0 && isDigit(text[hourStart - 1]))) continue;
    size_t p = colon + 1;
    while (p < text.size() && isDigit(text[p])) ++p;
    size_t minuteDigits = p - colon - 1;
    if (minuteDigits == 0 || minuteDigits > 2) continue;
    int hour = std::stoi(text.substr(hourStart, hourDigits));
    int minute = std::stoi(text.substr(colon + 1, minuteDigits));
    int second = 0;
    // Seconds are checked for form and range but do not enter the result.
    if (p < text.size() && text[p] == ':') {
      size_t q = p + 1;
      while (q < text.size() && isDigit(text[q])) ++q;
      if (q - p - 1 == 0 || q - p - 1 > 2) return std::nullopt;
      second = std::stoi(text.substr(p + 1, q - p - 1));
      p = q;
    }
    size_t timeEnd = p;
    // The marker, after the time (as Windows writes it) or else before it.
    size_t after = timeEnd;
    while (after < text.size() && text[after] == ' ') ++after;
    size_t length = 0;
    Marker marker = markerAt(text, after, length);
    size_t restBegin = hourStart, restEnd = timeEnd;
    if (marker != Marker::None) {
      restEnd = after + length;
    } else {
      // Reached only when no marker follows the time, as in "PM 1:30"; the marker is then cut from
      // the leading rest.
      size_t before = hourStart;
      while (before > 0 && text[before - 1] == ' ') --before;
      marker = markerEndingAt(text, before, length);
      if (marker != Marker::None) restBegin = before - length;
    }
    if (!onlyDateOrBlank(std::string_view(text).substr(0, restBegin)) ||
        !onlyDateOrBlank(std::string_view(text).substr(restEnd))) {
      return std::nullopt;
    }
    if (minute > 59 || second > 59) return std::nullopt;
    if (marker == Marker::None) {
      if (hour > 23) return std::nullopt;
    } else {
      // 12 becomes 0 before the evening half-day is added, so 12:05 evening is 725 and 12:05
      // morning is 5. Hour 0 with a marker is accepted too.
      if (hour > 12) return std::nullopt;
      if (hour == 12) hour = 0;
      if (marker == Marker::Evening) hour += 12;
    }
    return hour * 60 + minute;
  }
  // No time in it: a day count, or a date alone (midnight).
  std::string_view trimmed = text;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  // The number is tried before the date because "2.0625" also passes looksLikeDate, which would
  // make it midnight instead of 90 minutes.
  if (auto days = numberInText(trimmed)) return minutesOfDayCount(*days);
  if (looksLikeDate(trimmed)) return 0;
  return std::nullopt;
}

}  // namespace data
