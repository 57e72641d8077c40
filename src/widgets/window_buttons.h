// Command buttons that take Enter as the host platform's did.
//
// There a focused command button was pressed by Enter as well as by Space. Qt's push buttons
// outside a dialog answer Space only, so an operator who tabs to "إضافة" and presses Enter would
// see nothing happen.
#pragma once

class QAbstractButton;

namespace widgets {

// Enter (either key) on `button` while it has the focus presses it; Space keeps working.
void pressOnEnter(QAbstractButton* button);

}  // namespace widgets
