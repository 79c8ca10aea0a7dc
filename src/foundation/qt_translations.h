// Qt's own texts (file dialogs, context menus, standard buttons) in Russian,
// like the rest of the program.
#pragma once

class QCoreApplication;
class QTranslator;

namespace idsnap {

// Loads Qt's Russian translations from Qt's translations folder and installs
// them on `app`, which owns them. Returns the translator, or nullptr when the
// files are missing (Qt's English texts then stand).
QTranslator* InstallQtTranslations(QCoreApplication& app);

}  // namespace idsnap
