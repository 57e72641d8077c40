#include "data/hijri_date.h"

#include "data/program_log.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace data {
namespace {

// The operator reads the sentence; ICU's name for the failure goes to the log for whoever looks.
mdb::Status calendarError(UErrorCode code) {
  logProgramEvent(std::string("the Hijri date could not be computed: ICU ") + u_errorName(code));
  return mdb::Status::error(mdb::ErrorCode::Unsupported, mdb::ErrorKind::Explained, "تعذر حساب التاريخ الهجري.");
}

// A Gregorian calendar without the 1582 switch to the Julian calendar.
std::unique_ptr<icu::GregorianCalendar> gregorian(icu::TimeZone* zone, UErrorCode& status) {
  std::unique_ptr<icu::GregorianCalendar> calendar(zone != nullptr ? new icu::GregorianCalendar(zone, status)
                                                                   : new icu::GregorianCalendar(status));
  if (U_SUCCESS(status)) calendar->setGregorianChange(-8.64e15, status);
  return calendar;
}

}  // namespace

Clock systemClock() {
  return [] { return std::chrono::system_clock::now(); };
}

mdb::Result<HijriDate> hijriDateOfDay(int year, int month, int day) {
  UErrorCode status = U_ZERO_ERROR;
  // Noon UTC of that day: the Hijri calendar turns its day at midnight here too, and noon keeps
  // the instant well inside the day.
  auto civil = gregorian(icu::TimeZone::createTimeZone("UTC"), status);
  if (U_FAILURE(status)) return calendarError(status);
  civil->clear();
  civil->set(year, month - 1, day, 12, 0, 0);
  UDate instant = civil->getTime(status);
  if (U_FAILURE(status)) return calendarError(status);

  std::unique_ptr<icu::Calendar> hijri(icu::Calendar::createInstance(
      icu::TimeZone::createTimeZone("UTC"), icu::Locale("ar@calendar=islamic-umalqura"), status));
  if (U_FAILURE(status)) return calendarError(status);
  if (std::string(hijri->getType()) != "islamic-umalqura") return calendarError(U_UNSUPPORTED_ERROR);
  hijri->setTime(instant, status);
  HijriDate date{hijri->get(UCAL_DATE, status), hijri->get(UCAL_MONTH, status) + 1, hijri->get(UCAL_YEAR, status)};
  if (U_FAILURE(status)) return calendarError(status);
  return date;
}

mdb::Result<HijriDate> todayHijri(const Clock& clock) {
  auto now = clock();
  UDate instant = static_cast<UDate>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
  UErrorCode status = U_ZERO_ERROR;
  auto local = gregorian(nullptr, status);  // the machine's time zone
  if (U_FAILURE(status)) return calendarError(status);
  local->setTime(instant, status);
  int year = local->get(UCAL_EXTENDED_YEAR, status);
  int month = local->get(UCAL_MONTH, status) + 1;
  int day = local->get(UCAL_DATE, status);
  if (U_FAILURE(status)) return calendarError(status);
  return hijriDateOfDay(year, month, day);
}

}  // namespace data
