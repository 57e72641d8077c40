// Where every control of the two register windows stands, in twips from the client area's
// top-left corner, as the form designer left them (Form3, lateness; Form5, absence). The window
// places its controls from this table and its test reads the same table, as the history windows
// do with theirs.
#pragma once

#include <span>
#include <string_view>

#include "data/register_kind.h"

namespace registers {

struct TwipPlace {
  int left = -1, top = -1, width = 0, height = 0;  // left -1: the window has no such control
  bool present() const { return left >= 0; }
};

struct RegisterControlPlace {
  const char* name;  // the designer's name, which is the control's object name
  TwipPlace lateness;
  TwipPlace absence;
};

std::span<const RegisterControlPlace> registerLayout();

// The place of `name` on the window of `kind`; absent (left -1) when it has no such control.
TwipPlace placeOf(data::RegisterKind kind, std::string_view name);

}  // namespace registers
