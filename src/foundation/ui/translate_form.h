// The translation of a window's texts from the language table
// (foundation/user_texts.h). The program ships Russian only: no table is ever
// loaded, so every window stays as it was built.
#pragma once

#include <QString>

class QWidget;

namespace idsnap {

// Sets the texts of `form` and the named objects below it from the language
// table, under `section` (the form's object name when empty). Keys, built
// from object names joined by ".": form + ".Caption" (window title); form +
// "." + object + one of ".Caption", ".Caption2", ".Text", ".CommandLinkHint",
// ".Hint", ".TextHint" for the object's property of that role; ".lines[n]"
// for line n of a text box ("fsdef" keeps it), ".items[n]" for item n of a
// combo box or list, ".panels[n].text" for the n-th label of a status bar.
// Texts found empty leave the property alone. Nothing without a table.
void TranslateForm(QWidget* form, const QString& section = QString());

}  // namespace idsnap
