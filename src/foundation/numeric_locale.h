// The C library's numeric locale of every program. Qt sets the C library's
// locale from the environment when the application object is made, and on a
// Russian desktop the C libraries we call (the spreadsheet writer, the
// metafile renderer, the camera library) would then print numbers for files
// and protocols with a decimal comma. Each main calls this right after its
// application object is made; what the user reads goes through QLocale.
// Header-only, so a helper program that links no foundation can call it.
#pragma once

#include <clocale>

namespace idsnap {

inline void KeepCNumbersForCLibraries() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace idsnap
