// The two daily registers differ only in the table they write and the names around it.
#pragma once

#include <string>
#include <vector>

namespace data {

enum class RegisterKind { Lateness, Absence };

// Everything that follows from the kind of register: the window caption, the table, its date
// fields, the choice list and the captions that name the recorded employees.
struct RegisterTraits {
  const char* windowName;  // designer name: Form3 or Form5
  const char* caption;     // window caption
  const char* table;       // em_takhir or em_gheyab
  const char* dayField;
  const char* monthField;
  const char* yearField;
  const char* choiceField;           // alnow (kind of lateness) or othr (absence with excuse)
  const char* textField;             // alsabab (reason) or remark (remarks)
  const char* textLabel;             // the label beside the text box: "السبب" or "ملاحظات"
  const char* addCaption;            // Command1
  const char* recordedCaption;       // Label1(9), header of the recorded list
  std::vector<const char*> choices;  // Combo2 entries, in order
};

inline const RegisterTraits& traitsOf(RegisterKind kind) {
  static const RegisterTraits lateness{"Form3",
                                       "التأخير",
                                       "em_takhir",
                                       "date1_d",
                                       "date1_m",
                                       "date1_y",
                                       "alnow",
                                       "alsabab",
                                       "السبب",
                                       "إضافة المحدد إلى المتأخرين",
                                       "المتأخرون",
                                       {"تأخر في بداية الدوام", "تأخر عن الحصة"}};
  static const RegisterTraits absence{
      "Form5",  "الغياب",     "em_gheyab", "date_d", "date_m", "date_y", "othr", "remark", "ملاحظات", "إضافة المحدد إلى الغياب",
      "الغياب", {"نعم", "لا"}};
  return kind == RegisterKind::Lateness ? lateness : absence;
}

}  // namespace data
