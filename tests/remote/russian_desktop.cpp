// Runs under a Russian desktop (LC_ALL=ru_RU...) only where one can be had:
// without the locale or libgphoto2's Russian catalogue every test skips, as
// such a run would prove nothing.
#include <gtest/gtest.h>
#include <locale.h>

#include <QFile>
#include <clocale>
#include <cstdlib>

namespace {

class RussianDesktop : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* all = std::getenv("LC_ALL");
    if (!all || std::string_view(all).substr(0, 5) != "ru_RU") return;
    locale_t russian = ::newlocale(LC_ALL_MASK, all, nullptr);
    if (russian) ::freelocale(russian);
    // Where Debian's libgphoto2-l10n puts libgphoto2's translations.
    const bool catalogue = QFile::exists(QStringLiteral("/usr/share/locale/ru/LC_MESSAGES/libgphoto2-6.mo"));
    if (!russian || !catalogue)
      GTEST_SKIP()
          << "the ru_RU.UTF-8 locale or libgphoto2's Russian catalogue is missing: run scripts/install-deps.sh";
  }
};

[[maybe_unused]] const auto* const kRussianDesktop = ::testing::AddGlobalTestEnvironment(new RussianDesktop);

}  // namespace
