// The print page's templates and advertising block through the main window:
// saving the sheet as a template, applying it with its journal record,
// deleting templates around the applied one, and the block's designer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "foundation/ui/layered_image_view.h"
#include "main_window_fixture.h"
#include "print/actions_print.h"
#include "print/ads_design.h"
#include "print/page_formats.h"
#include "print/template_list.h"
#include "print/ui/ads_window.h"
#include "print/ui/template_windows.h"

namespace idsnap {
namespace {

using test::Settle;

class TemplatesPageTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ApplicationSettings().GlobalDPI = 300;
  }
  print::TActionsPrint& Actions() { return *Ctx().ActionsPrint; }
  print::TTemplateList& List() { return *Ctx().TemplateList; }
  // Each step returns on a fatal failure, because an ASSERT inside a helper leaves only the helper
  // and the test would go on.
  void EnterPrintPage() {
    OpenAndMark();
    if (HasFatalFailure()) return;
    form->ItemPageClick(kPagePrint);
    Settle();
    ASSERT_EQ(Page(), kPagePrint);
  }
  // Runs `act` on the modal window of type W as soon as it shows.
  template <typename W>
  void WhenShown(std::function<void(W&)> act) {
    // The timer is parented to the form, so it is freed with the form if no matching modal ever
    // shows. It polls every 10 ms because the button click that opens the modal blocks until the
    // modal closes, and the timer fires inside that modal's event loop.
    auto* timer = new QTimer(form.get());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
      // qobject_cast yields null for any other modal widget, so the timer keeps waiting until a
      // window of type W is the active modal.
      if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
        // The timer is stopped and queued for deletion before `act` runs, because `act` may close
        // the window or start a nested loop, and the callback must not fire a second time.
        timer->stop();
        timer->deleteLater();
        act(*w);
      }
    });
    timer->start();
  }
};

TEST_F(TemplatesPageTest, SavedSheetIsAppliedWithItsJournalRecord) {
  EnterPrintPage();
  // The photo count is taken before saving, so that both the saved template and the journal text
  // can be checked against it.
  const int photos = Actions().PrintManager()->GetImageCount();
  ASSERT_GT(photos, 0);
  // The handler is armed before the click because the click does not return until the save window
  // closes.
  WhenShown<print::TFormSaveTemplate>([](print::TFormSaveTemplate& w) {
    w.EditName()->setText(QStringLiteral("Мой лист"));
    w.ButtonSave()->click();
  });
  Child<QPushButton>("BtnSaveTemplate")->click();
  EXPECT_EQ(prompts.messages.back().text, print::kMsgTemplateSaved);
  EXPECT_TRUE(Child<QPushButton>("BtnSaveTemplate")->isEnabled());
  // After the template is saved, the list is expected to hold no renderer.
  EXPECT_EQ(List().Renderer(), nullptr);
  ASSERT_EQ(List().TemplateCount(), 1);
  const print::TTemplate& t = List().Templates[0];
  EXPECT_EQ(t.PhotoCount(), photos);
  EXPECT_TRUE(QFile::exists(List().BigPreviewFile(t)));
  EXPECT_TRUE(QFile::exists(List().SmallPreviewFile(t)));
  // The save writes both previews and the list's data file under the application's Templates
  // folder.
  EXPECT_TRUE(QFile::exists(Ctx().AppDirectory() + "Templates/Templates.data"));

  WhenShown<print::TFormPrintTemplates>([](print::TFormPrintTemplates& w) {
    // Row 0 of the dialog is "Без шаблона", so row 1 is Templates[0], and TemplateNum then reads
    // 0.
    w.ListBoxTemplates()->setCurrentRow(1);
    w.BtnApply()->click();
  });
  Child<QPushButton>("BtnSelectTemplate")->click();
  Settle();
  EXPECT_TRUE(Actions().TemplateApplyed());
  EXPECT_EQ(Actions().TemplateNum(), 0);
  EXPECT_EQ(Actions().TemplateName(), QStringLiteral("Мой лист"));
  const auto records = Journal(LogKind::Template);
  ASSERT_EQ(records.size(), 1u);
  // The record joins the format button's caption with the photo count captured above.
  EXPECT_EQ(records[0].Msg, QStringLiteral("Применен шаблон %1 - 1 формат и %2 фото")
                                .arg(Child<QToolButton>("ButtonPageFormat")->text())
                                .arg(photos));

  // "Без шаблона" drops it.
  WhenShown<print::TFormPrintTemplates>([](print::TFormPrintTemplates& w) {
    w.ListBoxTemplates()->setCurrentRow(0);
    w.BtnApply()->click();
  });
  Child<QPushButton>("BtnSelectTemplate")->click();
  EXPECT_FALSE(Actions().TemplateApplyed());
  EXPECT_EQ(Journal(LogKind::Template).back().Msg, QStringLiteral("Сброс шаблона"));
}

// A template whose sheet cannot be made leaves the page, the paper list and
// the journal as they were, whether its paper was listed or added for it.
TEST_F(TemplatesPageTest, ATemplateWhosePaperIsRefusedChangesNothing) {
  EnterPrintPage();
  // Classic marks, which applying a template switches off.
  Child<QComboBox>("ComboBoxMarker")->setCurrentIndex(print::mtClassic);
  // If choosing the marks started the help timer, its action runs now, so the idle check after the
  // failed apply reflects only that apply.
  if (QTimer* timer = Ctx().Timer(EditorTimer::Help); timer->isActive()) {
    timer->stop();
    form->RunHelpAction(Ctx().helpTag_);
  }
  ASSERT_EQ(Actions().PrintManager()->PageSettings().MarkerType, print::mtClassic);
  print::TTemplate t;
  t.TemplateName = QStringLiteral("Пустой");
  t.PageFormat.Name = QStringLiteral("Бумага без размера");
  // A paper of 0 by 0 cannot hold a sheet, so applying always ends in kMsgCannotMakeSheet with "0"
  // and "0" filled in.
  t.PageFormat.Width = t.PageFormat.Height = 0;
  List().Templates.push_back(t);

  // In the first pass the paper is unknown, so the user is asked to add it. In the second pass it
  // is added beforehand. Both passes must leave the paper names exactly as they were snapshotted.
  for (bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "paper listed" : "paper added for it");
    // The paper is added before the names are taken, so the snapshot of the list already includes
    // it.
    if (listed) Ctx().PageManager->AddFormat()->Assign(&t.PageFormat);
    QStringList papers, after;
    Ctx().PageManager->GetNames(&papers);
    const print::TPageSettings sheet = Actions().PrintManager()->PageSettings();
    const int photos = Actions().PrintManager()->GetImageCount();
    prompts.messages.clear();
    // Yes answers the missing-paper question. In the listed pass that question never comes, and
    // the only message is the cannot-make one.
    prompts.messageAnswers = {MsgResult::Yes};  // "Добавить его?"
    WhenShown<print::TFormPrintTemplates>([](print::TFormPrintTemplates& w) {
      w.ListBoxTemplates()->setCurrentRow(1);
      w.BtnApply()->click();
    });
    Child<QPushButton>("BtnSelectTemplate")->click();
    Settle();

    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages.back().text, print::kMsgCannotMakeSheet.arg(t.PageFormat.Name, "0", "0"));
    // The missing-paper question comes first, and only when the paper was not listed.
    EXPECT_EQ(prompts.messages.front().text == print::kMsgTemplatePaperMissing, !listed);
    Ctx().PageManager->GetNames(&after);
    EXPECT_EQ(after, papers);
    EXPECT_EQ(Actions().PrintManager()->PageSettings(), sheet);
    EXPECT_EQ(Actions().PrintManager()->GetImageCount(), photos);
    EXPECT_EQ(Child<QComboBox>("ComboBoxMarker")->currentIndex(), print::mtClassic);
    EXPECT_FALSE(Actions().TemplateApplyed());
    // -1 means no template is applied.
    EXPECT_EQ(Actions().TemplateNum(), -1);
    EXPECT_FALSE(Ctx().Timer(EditorTimer::Help)->isActive());
    EXPECT_TRUE(Journal(LogKind::Template).empty());
  }
}

TEST_F(TemplatesPageTest, DeletingBeforeTheAppliedTemplateFollowsIt) {
  EnterPrintPage();
  for (const char* name : {"a", "b", "c"}) {
    print::TTemplate t;
    t.TemplateName = QString::fromLatin1(name);
    List().Templates.push_back(t);
  }
  // The applied template is "c" at index 2, which the dialog shows at row 3, one below the "Без
  // шаблона" row.
  Actions().SetTemplateApplyed(true);
  Actions().SetTemplateNum(2);
  Actions().SetTemplateName(QStringLiteral("c"));
  prompts.messageAnswers = {MsgResult::Yes, MsgResult::Yes};
  WhenShown<print::TFormPrintTemplates>([](print::TFormPrintTemplates& w) {
    EXPECT_EQ(w.ListBoxTemplates()->currentRow(), 3);
    // Row 1 is "a", at index 0. Deleting it moves "c" from index 2 to 1, and the applied index
    // must follow it. Each deletion uses one of the two Yes answers.
    w.ListBoxTemplates()->setCurrentRow(1);
    w.BtnDeleteTemplateClick();
    // The dialog is rejected so that nothing is applied; only the deletion's effect is checked.
    w.reject();
  });
  Child<QPushButton>("BtnSelectTemplate")->click();
  EXPECT_EQ(Actions().TemplateNum(), 1) << "still on \"c\"";
  EXPECT_EQ(List().Template(Actions().TemplateNum())->TemplateName, QStringLiteral("c"));

  WhenShown<print::TFormPrintTemplates>([](print::TFormPrintTemplates& w) {
    // Row 2 is now "c", the applied template itself. Deleting it drops the application completely.
    w.ListBoxTemplates()->setCurrentRow(2);
    w.BtnDeleteTemplateClick();
    w.reject();
  });
  Child<QPushButton>("BtnSelectTemplate")->click();
  EXPECT_EQ(Actions().TemplateNum(), -1);
  EXPECT_FALSE(Actions().TemplateApplyed());
}

TEST_F(TemplatesPageTest, TheDesignerSwitchesTheBlockOn) {
  EnterPrintPage();
  QCheckBox* ads = Child<QCheckBox>("CheckBoxAds");
  ASSERT_TRUE(ads->isEnabled());
  ASSERT_FALSE(ads->isChecked());
  WhenShown<print::TFormAds>([](print::TFormAds& w) {
    w.ButtonSave()->click();
    // When the save fails the window stays open. It is rejected here so that the click returns and
    // the assertion can print the last message.
    if (w.isVisible()) w.reject();  // a failed save keeps it open
  });
  Child<QPushButton>("ButtonAds")->click();
  ASSERT_TRUE(ads->isChecked()) << (prompts.messages.empty() ? QString() : prompts.messages.back().text).toStdString();
  EXPECT_EQ(Journal(LogKind::AdsBlock).size(), 1u);
  // The save starts the help timer. Its action runs at once, and FoundAds is checked after it.
  QTimer* timer = Ctx().Timer(EditorTimer::Help);
  ASSERT_TRUE(timer->isActive());
  timer->stop();
  form->RunHelpAction(Ctx().helpTag_);
  EXPECT_TRUE(Actions().FoundAds());

  // Saved again with the block on: the block is renewed, the box stays.
  WhenShown<print::TFormAds>([](print::TFormAds& w) {
    // The test expects proportion 0 to give a square block.
    w.ComboBoxProportions()->setCurrentIndex(0);
    w.ButtonSave()->click();
    if (w.isVisible()) w.reject();
  });
  Child<QPushButton>("ButtonAds")->click();
  EXPECT_TRUE(ads->isChecked());
  bool square = false;
  LayerCollection& layers = form->ImagePrintProject()->Layers();
  // Every layer is scanned; the last ads layer found decides the result.
  for (int i = 0; i < layers.Count(); ++i)
    if (auto* b = dynamic_cast<print::AdsLayer*>(layers.At(i))) square = b->Bitmap().Width() == b->Bitmap().Height();
  EXPECT_TRUE(square);
}

}  // namespace
}  // namespace idsnap
