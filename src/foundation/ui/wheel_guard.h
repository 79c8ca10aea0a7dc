// The mouse wheel over a choice or a number (a combo box, a spin box, a
// slider) that does not have the focus scrolls the panel it sits in and
// leaves the value alone: a user scrolling a long column of settings must not
// change one by passing the pointer over it. A control the user clicked or
// tabbed into still turns with the wheel; outside a scrolled panel the wheel
// works as before.
//
// Every application of the program gets this as it is made (the library
// installs it); InstallWheelGuard is for a program that wants it explicitly
// and does nothing the second time.
#pragma once

class QCoreApplication;

namespace idsnap {

void InstallWheelGuard(QCoreApplication& app);

}  // namespace idsnap
