#include "foundation/qt_translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include "test_support.h"

namespace idsnap {
namespace {

// Qt's standard buttons and dialogs speak Russian once the program starts.
TEST(QtTranslations, StandardTextsComeInRussian) {
  QTranslator* translator = InstallQtTranslations(*QCoreApplication::instance());
  ASSERT_TRUE(translator) << "Qt's translations are missing (package qt6-translations-l10n)";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Открыть"));
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace
}  // namespace idsnap
