/*
 * Checks print-side commands of the main window. Both statistics menu items open the statistics
 * window on their own page and journal each opening, and the password offer comes only with the
 * first. The print page's disc button opens the disc-writing window and journals nothing. As
 * elsewhere, a zero-delay timer armed before the trigger inspects and rejects the modal window
 * from inside its event loop.
 */
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "main_window_fixture.h"
#include "print/ui/form_burn_cd.h"
#include "print/ui/form_statistic.h"

namespace idsnap::test {
namespace {

using StatisticCommandTest = MainWindowTest;

// Both items journal the opening and show the window on their own page,
// whatever page was stored; the password offer comes with the first only
// (its No stores the empty password).
TEST_F(StatisticCommandTest, EachItemOpensTheWindowOnItsPage) {
  // Each run leaves page 1 selected to be stored on closing, which differs from both expected
  // pages, so the page shown must come from the item and not from the stored value.
  const struct {
    const char* item;
    int page;
  } cases[] = {{"ItemStatistic2", 2}, {"ItemStatistic1", 0}};
  int opened = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    QAction* action = form->findChild<QAction*>(QLatin1String(c.item));
    ASSERT_TRUE(action);
    // Answering No to the password offer is queued for each item, although only the first one
    // asks.
    prompts.messageAnswers.push_back(MsgResult::No);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* window = qobject_cast<print::TFormStatictic*>(QApplication::activeModalWidget());
      ASSERT_TRUE(window);
      seen = true;
      EXPECT_EQ(window->windowTitle(), "Статистика");
      EXPECT_EQ(window->PageControl()->currentIndex(), c.page);
      window->PageControl()->setCurrentIndex(1);  // stored on closing
      window->reject();
    });
    action->trigger();
    EXPECT_TRUE(seen);
    ++opened;
    // Messages are not cleared between cases, so a count still at 1 after the second item shows
    // the offer was not repeated.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages.back().text, "Данную функцию можно закрыть паролем. Сделать это сейчас?");
    EXPECT_EQ(prompts.messages.back().flags.buttons, MsgButtons::YesNo);
    const auto journal = Journal(LogKind::OpenStatistics);
    // One OpenStatistics record per opening: 1 after the first item, 2 after the second.
    ASSERT_EQ(int(journal.size()), opened);
    EXPECT_EQ(journal.back().Msg, "Открытие окна заказов и журнала действий.");
  }
}

using BurnCommandTest = MainWindowTest;

TEST_F(BurnCommandTest, ThePrintPageButtonOpensTheDiscWindow) {
  auto* button = form->findChild<QPushButton*>(QStringLiteral("ButtonBurnPage"));
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEnabled());
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<print::TFormBurnCD*>(QApplication::activeModalWidget());
    ASSERT_TRUE(window);
    seen = true;
    EXPECT_EQ(window->windowTitle(), "Запись файлов на CD/DVD");
    EXPECT_EQ(window->ButtonLabel(3)->text(), "Текущий макет для печати");
    window->reject();
  });
  button->click();
  EXPECT_TRUE(seen);
  // Cancelling the disc window writes no BurnDisc record.
  EXPECT_TRUE(Journal(LogKind::BurnDisc).empty());
}

}  // namespace
}  // namespace idsnap::test
