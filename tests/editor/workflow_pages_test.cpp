// The workflow pages of the main window, driven as a user drives them: the
// format page's fields and preview, the measures and the format check, the
// moves between pages, the processing page and the full-screen view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "editor/open_file.h"
#include "editor/ui/main_form.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/spin_edits.h"
#include "journal/log_manager.h"
#include "main_window_fixture.h"
#include "photo/format_manager.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "print/ui/form_save_electron.h"
#include "recording_host.h"
#include "retouch/ui/form_editor.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap {
namespace {

using test::Settle;

void Focus(QWidget* widget, bool in) {
  QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(widget, &event);
}

// How many pixels of a row carry the highlight band's line colour.
int BandPixels(const Bitmap32& b, int y) {
  int n = 0;
  for (int x = 0; x < b.Width(); ++x) n += b.ScanLine(y)[x] == 0xFFFF7200u;
  return n;
}

class WorkflowPagesTest : public test::MainWindowTest {
 protected:
  TsVnDecimalSpinEdit* Field(const char* name) { return Child<TsVnDecimalSpinEdit>(name); }
  bool Marked(int measure) { return form->LabelInfoLayout(measure)->property("Tag").toInt() == 1; }
};

// --- The format page ------------------------------------------------------------------

TEST_F(WorkflowPagesTest, FieldsShowTheFormatInItsUnitsAndLayout) {
  QTabBar* tabs = form->PageControlMain()->tabBar();
  EXPECT_EQ(tabs->tabRect(0).size(), QSize(88, 36));
  EXPECT_EQ(tabs->tabRect(1).size(), QSize(88, 36));
  EXPECT_EQ(Field("EditW")->Text(), "35");
  EXPECT_EQ(Field("EditH")->Text(), "45");
  EXPECT_EQ(Field("EditHeadSize")->Text(), "34") << "45 - 7 - 4";
  EXPECT_TRUE(Field("EditFrontSize")->isHidden()) << "two points: no face part";
  EXPECT_FALSE(Field("EditHeadSize")->isHidden());
  EXPECT_TRUE(Child<QToolButton>("ButtonCatalog")->isEnabled()) << "opens the catalogue editor";

  TFormatInfo gost;
  gost.LayoutType = ltGOST;
  gost.Units = unInch;
  gost.W = 2;
  gost.H = 2;
  gost.BorderTop = 0.25f;
  gost.FrontSize = 0.75f;
  gost.CornerType = 3;
  gost.Grayscale = true;
  gost.Info2 = QStringLiteral(" Фон белый\r\nБез очков ");
  gost.Info1 = QStringLiteral("Светлый фон");
  SetFormat(gost);
  EXPECT_EQ(Field("EditW")->Text(), "2,00");
  EXPECT_EQ(Field("EditFrontSize")->Text(), "0,75");
  EXPECT_FALSE(Field("EditFrontSize")->isHidden());
  EXPECT_TRUE(Field("EditHeadSize")->isHidden());
  EXPECT_FALSE(Field("EditBorderBottom")->isEnabled());
  EXPECT_EQ(Child<QComboBox>("ComboBoxCornerType")->currentText(), "Левый прямой");
  EXPECT_TRUE(Child<QCheckBox>("CheckBoxGrayscale")->isChecked());
  EXPECT_FALSE(Ctx().ModifiedProject) << "showing a format changes nothing";

  // The information box: Info2 line by line, Info1, the background notice.
  const QString p = QStringLiteral("\u25AA  ");
  EXPECT_EQ(form->LabelFormatInfo1()->text(), p + "Фон белый\n" + p + "Без очков\n" + p + "Светлый фон\n" + p +
                                                  "Вы сможете заменить фон прямо в программе!");
  QApplication::processEvents();
  const int lineHeight = form->LabelFormatInfo1()->fontMetrics().lineSpacing();
  EXPECT_GE(form->LabelFormatInfo1()->height(), 4 * lineHeight);

  // A long rule wraps inside the panel instead of running off its edge.
  gost.Info2 = QString(QStringLiteral("Голова и плечи видны полностью, ")).repeated(6);
  SetFormat(gost);
  QApplication::processEvents();
  QLabel* info = form->LabelFormatInfo1();
  const QWidget* panel = Child<QWidget>("PanelFormat3");
  EXPECT_LE(info->mapTo(panel, QPoint(info->width(), 0)).x(), panel->width());
  EXPECT_GT(info->heightForWidth(info->width()), 3 * lineHeight) << "the long rule takes more than one line";
  EXPECT_GE(info->height(), info->heightForWidth(info->width())) << "wrapped lines are cut off";
}

TEST_F(WorkflowPagesTest, TypingSizesAppliesThemWithinTheirLimitsAndWithoutALoop) {
  TsVnDecimalSpinEdit* bottom = Field("EditBorderBottom");
  TsVnDecimalSpinEdit* head = Field("EditHeadSize");
  bottom->SetValue(10);
  EXPECT_EQ(Ctx().Format->BorderBottom, 10);
  EXPECT_EQ(head->Text(), "31") << "45 - 10 - 4";
  head->SetValue(30);
  EXPECT_EQ(bottom->Text(), "11");
  EXPECT_EQ(Ctx().Format->BorderBottom, 11);
  EXPECT_EQ(head->Text(), "30");
  head->SetValue(1);  // below 0.15 H: the bottom margin takes 45 - 4 - 6.75
  EXPECT_FLOAT_EQ(Ctx().Format->BorderBottom, 31.5f) << "then held at 0.7 H";

  Field("EditBorderTop")->SetValue(40);
  EXPECT_FLOAT_EQ(Ctx().Format->BorderTop, 31.5f) << "0.7 × 45";
  EXPECT_FALSE(Ctx().ModifiedProject) << "no photo is open";

  // Letters never reach a field; the separator is the locale's.
  TsVnDecimalSpinEdit* w = Field("EditW");
  w->SetText(QString());
  QTest::keyClicks(w, "3x6");
  EXPECT_EQ(w->Text(), "36");
  EXPECT_EQ(Ctx().Format->W, 36);
  EXPECT_TRUE(TMainForm::EditWKeyPress(QLatin1Char(',')));
  EXPECT_FALSE(TMainForm::EditWKeyPress(QLatin1Char('.')));
  EXPECT_FALSE(TMainForm::EditWKeyPress(QLatin1Char('-')));
  EXPECT_TRUE(TMainForm::EditWKeyPress(QLatin1Char('\b')));

  // Empty or zero sizes are not taken.
  w->SetText(QString());
  EXPECT_EQ(Ctx().Format->W, 36);
  w->SetText("0");
  EXPECT_EQ(Ctx().Format->W, 36);
  Field("EditH")->SetText("0");
  EXPECT_EQ(Ctx().Format->H, 45);

  // With a photo open, a change of size is a change of the project.
  ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
  EXPECT_FALSE(Ctx().ModifiedProject);
  Child<QComboBox>("ComboBoxCornerType")->setCurrentIndex(2);
  EXPECT_EQ(Ctx().Format->CornerType, 2);
  EXPECT_EQ(Project().Format()->CornerType, 2);
  EXPECT_TRUE(Ctx().ModifiedProject);
}

// A China visa's half millimetres show with their decimal (they once showed
// as 14 and 31), and a change of one field, which once read all six back
// from their texts, keeps what the others store.
TEST_F(WorkflowPagesTest, HalfMillimetresShowAndChangingOneSizeKeepsWhatTheOthersStore) {
  TFormatManager catalogue;
  catalogue.LoadFromFolder(TempPath("program/Data/"), kFormatsFileName);
  FormatEntries china;
  catalogue.GetCategoryFormats("Китай", china);
  const auto visa = std::find_if(china.begin(), china.end(), [](const FormatEntry& e) { return e.Name == "Виза"; });
  ASSERT_NE(visa, china.end());
  SetFormat(*visa->Format);
  ASSERT_EQ(Ctx().Format->BorderBottom, 13.5f);
  EXPECT_EQ(Field("EditBorderBottom")->Text(), "13,5");
  EXPECT_EQ(Field("EditHeadSize")->Text(), "30,5");
  EXPECT_EQ(Field("EditH")->Text(), "48") << "whole millimetres show no decimals";
  ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
  EXPECT_EQ(Field("EditBorderBottom")->Text(), "13,5") << "nor does showing the photo round it";

  Field("EditW")->UpClick();
  const TFormatInfo& f = *Ctx().Format;
  EXPECT_EQ(f.W, visa->Format->W + 1);
  EXPECT_EQ(f.BorderTop, visa->Format->BorderTop);
  EXPECT_EQ(f.BorderBottom, 13.5f);
  EXPECT_EQ(f.H - f.BorderTop - f.BorderBottom, 30.5f);
  EXPECT_EQ(Project().Format()->BorderBottom, 13.5f) << "the cut follows the stored margin";
  EXPECT_TRUE(Ctx().ModifiedProject);

  // The height bounds the others again but changes none within the bounds.
  Field("EditH")->UpClick();
  EXPECT_EQ(f.H, visa->Format->H + 1);
  EXPECT_EQ(f.BorderBottom, 13.5f);
  EXPECT_EQ(f.W, visa->Format->W + 1);
  EXPECT_EQ(Field("EditHeadSize")->Text(), "31,5");

  // A whole value typed into a field shows without decimals again.
  Field("EditBorderBottom")->SetValue(12);
  EXPECT_EQ(Field("EditBorderBottom")->Text(), "12");
  EXPECT_EQ(Field("EditHeadSize")->Text(), "33") << "49 - 4 - 12";
}

TEST_F(WorkflowPagesTest, PreviewShowsTheFormatOnTheSampleAndBandsTheFocusedField) {
  const Bitmap32& shown = form->ImageFormat()->Bitmap();
  ASSERT_FALSE(shown.Empty());
  EXPECT_EQ(shown.Width(), 248) << "35 mm at 180 dpi";
  EXPECT_EQ(shown.Height(), 319);
  const int topLine = 28;  // 4 mm at 180 dpi
  EXPECT_EQ(BandPixels(shown, topLine), 0);

  TsVnDecimalSpinEdit* top = Field("EditBorderTop");
  Focus(top, true);
  ASSERT_TRUE(test::WaitFor([&] { return BandPixels(form->ImageFormat()->Bitmap(), topLine) > 0; }, test::kHangMs))
      << "TimerFormatPreview draws the band of the focused field";
  Focus(top, false);
  ASSERT_TRUE(test::WaitFor([&] { return BandPixels(form->ImageFormat()->Bitmap(), topLine) == 0; }, test::kHangMs));

  // Another sample number; one outside 1 … 3 shows sample 1.
  ApplicationSettings().IndexPreviewPhoto = 7;
  form->UpdateIdsnapPreview();
  EXPECT_TRUE(Ctx().IdsnapPreview->SrcFile().endsWith("Res/Samples/001.jpg"));
  ApplicationSettings().IndexPreviewPhoto = 3;
  form->UpdateIdsnapPreview();
  EXPECT_TRUE(Ctx().IdsnapPreview->SrcFile().endsWith("Res/Samples/003.jpg"));

  // A missing sample or a format that cannot be cut leaves the preview empty.
  QFile::remove(TempPath("program") + "/Res/Samples/003.jpg");
  form->UpdateIdsnapPreview();
  EXPECT_TRUE(form->ImageFormat()->Bitmap().Empty());
  ApplicationSettings().IndexPreviewPhoto = 1;
  TFormatInfo impossible;
  impossible.BorderTop = 30;
  impossible.BorderBottom = 30;
  SetFormat(impossible);
  EXPECT_TRUE(form->ImageFormat()->Bitmap().Empty());
}

// --- The correction page -------------------------------------------------------------

TEST_F(WorkflowPagesTest, CorrectionPageShowsTheGreySampleWithItsMarksAndTheMeasures) {
  OpenAndMark();
  form->ButtonOpenFile2()->click();  // to the markup page, on its correction
  Settle();
  ASSERT_EQ(Page(), kPageLayout);
  ASSERT_EQ(form->PageControlCrop()->currentIndex(), 3);
  LayeredImageView* sample = form->ImageCrop4();
  ASSERT_TRUE(sample->isVisible());
  TIdsnapProject& preview = *Ctx().IdsnapPreview;
  EXPECT_TRUE(preview.SrcFile().endsWith("001_gray.jpg"));
  const uint32_t p = sample->Bitmap().ScanLine(100)[100];
  EXPECT_TRUE(((p >> 16) & 0xFF) == (p & 0xFF)) << "grey";
  ASSERT_EQ(sample->Layers().Count(), 1);
  auto* layer = dynamic_cast<TCropLayer*>(sample->Layers().At(0));
  ASSERT_TRUE(layer);
  const Rect r = preview.FinalRect();
  EXPECT_EQ(layer->CropStep, csFinish);
  EXPECT_EQ(layer->CropRect, r);
  EXPECT_EQ(layer->CropInfo, preview.PreviewCropInfo());
  EXPECT_FALSE(layer->DrawBlackBorder);
  EXPECT_FALSE(layer->MouseEvents());
  // The frame with five per cent of its size around it.
  const double scale = sample->width() / (1.1 * r.Width());
  EXPECT_NEAR(sample->Scale(), scale, 1e-9);
  EXPECT_NEAR(sample->Offset().x(), 0.05 * r.Width() * scale - r.Left * scale, 1e-6);
  EXPECT_NEAR(sample->Offset().y(), 0.05 * r.Height() * scale - r.Top * scale, 1e-6);

  // The measures, none marked without limits.
  EXPECT_TRUE(form->LabelInfoLayout(0)->text().startsWith("Площадь лица: "));
  EXPECT_TRUE(form->LabelInfoLayout(1)->text().contains("мм ("));
  EXPECT_TRUE(form->LabelInfoLayout(2)->text().endsWith("мм"));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Marked(i));

  // Back on the format page the sample view empties.
  form->ItemPageClick(kPageFormat);
  EXPECT_TRUE(sample->Bitmap().Empty());
  EXPECT_FALSE(form->ImageFormat()->Bitmap().Empty());
}

TEST_F(WorkflowPagesTest, MeasuresOutsideTheLimitsAreMarked) {
  OpenAndMark();
  const TIdsnapInfo info = Project().Croper().GetIdsnapInfo();
  TFormatInfo f;
  f.FaceSizeEnabled = true;
  f.FaceSizeMin = 0;
  f.FaceSizeMax = float(std::nearbyint(info.HeadAreaPercent));  // the rounded area is still inside
  f.EyesDistanceEnabled = true;
  f.EyesDistanceMin = info.EyeDistance;  // inclusive
  f.EyesDistanceMax = 100;
  SetFormat(f);
  EXPECT_FALSE(Marked(0));
  EXPECT_FALSE(Marked(2));
  EXPECT_FALSE(form->LabelInfoLayout(0)->autoFillBackground());

  f.FaceSizeMax = float(std::nearbyint(info.HeadAreaPercent)) - 1;
  f.EyesDistanceMin = std::nextafter(info.EyeDistance, 100.0f);
  SetFormat(f);
  for (int i : {0, 2}) {
    EXPECT_TRUE(Marked(i)) << i;
    EXPECT_EQ(form->ImageInfoLayout(i)->property("Tag").toInt(), 1);
    EXPECT_TRUE(form->LabelInfoLayout(i)->autoFillBackground()) << "drawn on its own background";
    EXPECT_EQ(form->LabelInfoLayout(i)->cursor().shape(), Qt::PointingHandCursor);
  }
  EXPECT_FALSE(Marked(1)) << "the head size is never marked";

  // The face area counts only while its check is on.
  f.FaceSizeEnabled = false;
  SetFormat(f);
  EXPECT_FALSE(Marked(0));
}

// --- The format check and the page machine ---------------------------------------------

class CheckFormatTest : public WorkflowPagesTest {
 protected:
  // Limits the marked sample cannot meet: the face area, the eye distance or both.
  void Limits(bool face, bool eyes) {
    TFormatInfo f;
    f.FaceSizeEnabled = face;
    f.FaceSizeMin = 99;
    f.FaceSizeMax = 100;
    f.EyesDistanceEnabled = eyes;
    f.EyesDistanceMin = 30;
    f.EyesDistanceMax = 31;
    SetFormat(f);
  }
};

TEST_F(CheckFormatTest, QuestionsOnTheWayToProcessingAndIgnoreUntilTheNextPhoto) {
  OpenAndMark();
  Limits(false, true);  // eye distance limits on, face limits off
  form->ItemPageClick(kPageLayout);

  prompts.confirmAnswers = {MsgResult::Yes};  // "Исправить разметку"
  form->ButtonNext2()->click();
  ASSERT_EQ(prompts.confirms.size(), 1u);
  const ConfirmRequest& asked = prompts.confirms[0];
  EXPECT_EQ(asked.caption, "Idsnap");
  EXPECT_EQ(asked.text, "Расстояние между глазами не соответствует формату. Исправить?");
  EXPECT_EQ(asked.yes, "Исправить разметку");
  EXPECT_EQ(asked.no, "Игнорировать");
  EXPECT_TRUE(asked.cancel.isEmpty()) << "two buttons";
  EXPECT_EQ(Page(), kPageLayout);
  EXPECT_EQ(Ctx().LastPageControlIndex, kPageLayout);

  prompts.confirmAnswers = {MsgResult::No};  // "Игнорировать"
  form->ButtonNext2()->click();
  EXPECT_EQ(prompts.confirms.size(), 2u);
  EXPECT_EQ(Page(), kPageEditor);
  EXPECT_EQ(Ctx().LastPageControlIndex, kPageEditor);
  EXPECT_EQ(form->PageControlProject()->currentIndex(), 1);
  EXPECT_FALSE(form->ImageCropProject()->Bitmap().Empty()) << "the document photo";
  EXPECT_TRUE(Ctx().IgnoreEyeDistance);
  EXPECT_FALSE(Ctx().IgnoreFaceArea);

  // Ignored: no question again for the same deviation.
  ClickTab(kPageLayout);
  form->ButtonNext2()->click();
  EXPECT_EQ(prompts.confirms.size(), 2u);
  EXPECT_EQ(Page(), kPageEditor);

  // A deviation of the other kind still asks, about both.
  Limits(true, true);
  ClickTab(kPageLayout);
  prompts.confirmAnswers = {MsgResult::No};
  form->ButtonNext2()->click();
  ASSERT_EQ(prompts.confirms.size(), 3u);
  EXPECT_EQ(prompts.confirms[2].text, "Площадь лица и расстояние между глазами не соответствуют формату. Исправить?");
  EXPECT_TRUE(Ctx().IgnoreFaceArea && Ctx().IgnoreEyeDistance);

  // The next photo forgets what was ignored.
  prompts.messageAnswers = {MsgResult::No};  // not saved
  OpenAndMark();
  EXPECT_FALSE(Ctx().IgnoreFaceArea || Ctx().IgnoreEyeDistance);
  form->ItemPageClick(kPageLayout);
  form->ButtonNext2()->click();
  ASSERT_EQ(prompts.confirms.size(), 4u);
  EXPECT_EQ(Page(), kPageLayout) << "closed without an answer: back where it came from";
}

TEST_F(CheckFormatTest, FaceAreaAloneAsksAboutTheFaceArea) {
  OpenAndMark();
  Limits(true, false);
  form->ItemPageClick(kPageLayout);
  form->ButtonNext2()->click();
  ASSERT_EQ(prompts.confirms.size(), 1u);
  EXPECT_EQ(prompts.confirms[0].text, "Площадь лица не соответствует формату. Исправить?");
}

// Closing the question while going from print to processing goes back to
// print, which asks once more for itself.
TEST_F(CheckFormatTest, ADismissedQuestionFromPrintToProcessingAsksOnceMore) {
  OpenAndMark();
  Limits(false, true);
  prompts.confirmAnswers = {MsgResult::No};
  form->ItemPageClick(kPagePrint);  // by code: the print page's tab is not shown yet
  ASSERT_EQ(prompts.confirms.size(), 1u);
  ASSERT_EQ(Page(), kPagePrint);
  ASSERT_EQ(Ctx().LastPageControlIndex, kPagePrint);
  EXPECT_EQ(form->PageControlProject()->currentIndex(), 2);

  Limits(true, true);  // a new deviation: asked again
  prompts.confirmAnswers = {MsgResult::Cancel, MsgResult::Cancel};
  ClickTab(kPageEditor);
  EXPECT_EQ(prompts.confirms.size(), 3u) << "processing asked, then print once more";
  EXPECT_EQ(Page(), kPagePrint);
  EXPECT_EQ(Ctx().LastPageControlIndex, kPagePrint);
}

TEST_F(WorkflowPagesTest, PagesNeedAPhotoAndAFinishedMarkup) {
  QMenu* view = Child<QMenu>("MenuView");
  emit view->aboutToShow();
  auto item = [&](const char* name) { return Child<QAction>(name); };
  EXPECT_TRUE(item("ItemPage1")->isEnabled());
  EXPECT_FALSE(item("ItemPage2")->isEnabled());
  EXPECT_FALSE(item("ItemPage3")->isEnabled());
  EXPECT_TRUE(item("ItemPage1")->isChecked());
  ClickTab(kPageLayout);
  EXPECT_EQ(Page(), kPageFormat) << "refused without a photo";
  EXPECT_EQ(prompts.messages.back().text, kMsgLoadPhotoFirst);

  ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
  EXPECT_FALSE(form->PageControlMain()->isTabVisible(kPageEditor));
  emit view->aboutToShow();
  EXPECT_TRUE(item("ItemPage2")->isEnabled());
  EXPECT_FALSE(item("ItemPage3")->isEnabled());
  EXPECT_FALSE(item("ItemPage4")->isEnabled());
  EXPECT_FALSE(form->PageControlMain()->isTabVisible(kPagePrint));
  OpenAndMark();
  emit view->aboutToShow();
  EXPECT_TRUE(item("ItemPage3")->isEnabled());
  EXPECT_TRUE(item("ItemPage4")->isEnabled());
  EXPECT_TRUE(form->PageControlMain()->isTabVisible(kPageEditor));
  EXPECT_TRUE(form->PageControlMain()->isTabVisible(kPagePrint));
  item("ItemPage3")->trigger();
  EXPECT_EQ(Page(), kPageEditor);
  emit view->aboutToShow();
  EXPECT_TRUE(item("ItemPage3")->isChecked());
  Child<QPushButton>("ButtonNext3")->click();
  EXPECT_EQ(Page(), kPagePrint) << "Далее leads to the print page";
}

// An unfinished markup on the way to processing goes back to the last page
// once; when that is processing itself, the markup page ends it.
TEST_F(WorkflowPagesTest, AnUnfinishedMarkupIsRetriedOnceThenTheMarkupPage) {
  OpenAndMark();
  form->ButtonNext2Click();
  ASSERT_EQ(Ctx().LastPageControlIndex, kPageEditor);
  Markup().StartCrop();  // the wizard anew, with nothing to go back to
  Markup().PreviousCropFound = false;
  form->ItemPageClick(kPageEditor);
  EXPECT_EQ(Page(), kPageLayout);
  EXPECT_EQ(Ctx().LastPageControlIndex, kPageLayout);
  EXPECT_EQ(Markup().CropStep(), csEyeLeft);

  // With marks to go back to, the wizard is stopped and processing entered.
  prompts.messageAnswers = {MsgResult::No};  // the prepared photo is not saved
  OpenAndMark();
  form->ButtonNext2Click();
  Markup().StartCrop();
  ASSERT_TRUE(Markup().PreviousCropFound);
  form->ItemPageClick(kPageEditor);
  EXPECT_EQ(Page(), kPageEditor);
  EXPECT_EQ(Markup().CropStep(), csFinish);
}

TEST_F(WorkflowPagesTest, AFormatThatCannotBeCutSendsTheUserBackAndSaysSo) {
  OpenAndMark();
  form->ItemPageClick(kPageLayout);
  TFormatInfo impossible;
  impossible.Name = QStringLiteral("Неверный");
  impossible.BorderTop = 30;
  impossible.BorderBottom = 30;
  SetFormat(impossible);
  form->ButtonNext2Click();
  EXPECT_EQ(Page(), kPageLayout);
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.back().text,
            "Не удалось установить формат \"Неверный\", возможно в нем установлены неверные значения.");
  EXPECT_EQ(prompts.messages.back().flags.icon, MsgIcon::Information);

  // From processing itself the way back is the markup page.
  SetFormat(TFormatInfo());
  form->ButtonNext2Click();
  ASSERT_EQ(Page(), kPageEditor);
  prompts.messages.clear();
  SetFormat(impossible);  // empties the cropped view
  form->PageControlMainChange(nullptr);
  EXPECT_EQ(Page(), kPageLayout);
  EXPECT_EQ(prompts.messages.size(), 1u);
}

// --- The processing page ------------------------------------------------------------------

class ProcessingTest : public WorkflowPagesTest {
 protected:
  void SetUp() override {
    WorkflowPagesTest::SetUp();
    OpenAndMark();
    form->ButtonNext2Click();
    ASSERT_EQ(Page(), kPageEditor);
    before = form->ImageCropProject()->Bitmap().Image();
    ASSERT_FALSE(before.isNull());
  }
  Gauge* GaugeNamed(const char* name) { return Child<Gauge>(name); }
  void Drag(Gauge* gauge, int x) {
    QTest::mousePress(gauge, Qt::LeftButton, {}, QPoint(x, gauge->height() / 2));
    QTest::mouseRelease(gauge, Qt::LeftButton, {}, QPoint(x, gauge->height() / 2));
  }
  TPhotoParams& Params() { return Project().Effects().PhotoParams; }
  QImage before;
};

// Scrolling "Основные параметры" with the pointer over "Улучшение": a real
// wheel turn (spontaneous, at a point of the window) scrolls the column and
// leaves the choice and the photo as they were.
TEST_F(ProcessingTest, TheWheelOverAChoiceScrollsTheSettingsAndChangesNothing) {
  Child<QPushButton>("ButtonEditor1")->click();
  form->resize(1000, 420);  // short enough for the column to scroll
  Settle();
  QComboBox* autoMode = Child<QComboBox>("ComboBoxAutoMode");
  QScrollArea* column = nullptr;
  for (QWidget* w = autoMode->parentWidget(); w && !column; w = w->parentWidget())
    column = qobject_cast<QScrollArea*>(w);
  ASSERT_TRUE(column);
  QScrollBar* bar = column->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the column does not scroll at this height";
  column->ensureWidgetVisible(autoMode);
  Settle();
  // "Авто контраст": a turn either way would change it.
  autoMode->setCurrentIndex(1);
  ASSERT_EQ(Params().AutoMode, 1);
  const QImage shown = form->ImageCropProject()->Bitmap().Image();
  const int scrolled = bar->value();
  const int delta = scrolled > 0 ? 120 : -120;  // towards the room left

  QWidget* window = autoMode->window();
  const QPoint at = autoMode->mapTo(window, autoMode->rect().center());
  QWheelEvent turn(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&turn);
  qApp->notify(window->windowHandle(), &turn);
  Settle();

  EXPECT_NE(bar->value(), scrolled) << "the column did not scroll";
  EXPECT_EQ(autoMode->currentIndex(), 1);
  EXPECT_EQ(Params().AutoMode, 1);
  EXPECT_TRUE(form->ImageCropProject()->Bitmap().Image() == shown) << "the photo changed";
}

TEST_F(ProcessingTest, BasicAdjustmentWithGaugesUndoRedoAndApply) {
  Child<QPushButton>("ButtonEditor1")->click();
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorBasic);
  EXPECT_FALSE(Child<QPushButton>("ButtonParamsUndo")->isEnabled()) << "one snapshot";
  QComboBox* presets = Child<QComboBox>("ComboBoxPresets");
  EXPECT_EQ(presets->currentText(), "Пользовательский");

  Gauge* brightness = GaugeNamed("GaugeBrightness");
  Drag(brightness, brightness->width() * 3 / 4);
  EXPECT_EQ(Params().Brightness, brightness->PositionAt(brightness->width() * 3 / 4));
  EXPECT_GT(Params().Brightness, 70);
  EXPECT_NE(form->ImageCropProject()->Bitmap().Image(), before) << "the cropped view follows";
  EXPECT_TRUE(Child<QPushButton>("ButtonParamsUndo")->isEnabled());

  // A colour shape moves its gauge by ten.
  Child<QToolButton>("ShapeIntensityR2")->click();
  EXPECT_EQ(Params().IntensityR, 60);
  EXPECT_EQ(GaugeNamed("GaugeIntensityR")->Progress(), 60);
  Child<QToolButton>("ShapeIntensityB1")->click();
  EXPECT_EQ(Params().IntensityB, 40);
  Child<QComboBox>("ComboBoxSharpen")->setCurrentIndex(2);
  EXPECT_EQ(Params().SharpenMode, 2);

  Child<QPushButton>("ButtonParamsUndo")->click();
  EXPECT_EQ(Params().SharpenMode, 0);
  EXPECT_EQ(Child<QComboBox>("ComboBoxSharpen")->currentIndex(), 0);
  Child<QPushButton>("ButtonParamsRedo")->click();
  EXPECT_EQ(Params().SharpenMode, 2);

  Child<QPushButton>("ButtonParamsReset")->click();
  EXPECT_EQ(Params().Brightness, 50);
  EXPECT_EQ(Params().SharpenMode, 0);
  EXPECT_EQ(GaugeNamed("GaugeIntensityR")->Progress(), 50);
  Drag(GaugeNamed("GaugeContrast"), 0);
  EXPECT_EQ(Params().Contrast, 0);

  Ctx().ModifiedProject = false;
  Child<QPushButton>("ButtonSaveEditor1")->click();
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorMenu);
  EXPECT_EQ(Params().Contrast, 0) << "kept";
  EXPECT_TRUE(Ctx().ModifiedProject);
  const auto edits = Journal(LogKind::Edit);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].Msg, "Редактирование фото: Основные параметры");
}

TEST_F(ProcessingTest, CancelRestoresAndPresetsAreSavedAndChosen) {
  Child<QPushButton>("ButtonEditor1")->click();
  Drag(GaugeNamed("GaugeSaturation"), 0);
  ASSERT_EQ(Params().Saturation, 0);
  prompts.presetAnswers = {QStringLiteral("Тусклый")};
  Child<QToolButton>("ButtonSaveBCS")->click();
  QComboBox* presets = Child<QComboBox>("ComboBoxPresets");
  ASSERT_EQ(presets->count(), 2);
  EXPECT_EQ(presets->itemText(0), "Тусклый");
  EXPECT_EQ(presets->currentIndex(), 0);
  // A gauge moved afterwards no longer matches the preset.
  Drag(GaugeNamed("GaugeBrightness"), 10);
  EXPECT_EQ(presets->currentText(), "Пользовательский");
  presets->setCurrentIndex(0);
  EXPECT_EQ(GaugeNamed("GaugeSaturation")->Progress(), 0);
  EXPECT_EQ(GaugeNamed("GaugeBrightness")->Progress(), 50);
  EXPECT_EQ(Params().Brightness, 50);

  Child<QPushButton>("ButtonCancelEditor1")->click();
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorMenu);
  EXPECT_EQ(Params().Saturation, 50) << "as before the edit";
  EXPECT_EQ(form->ImageCropProject()->Bitmap().Image(), before);
  EXPECT_TRUE(Journal(LogKind::Edit).empty());
}

// The table of sub-pages: a tab click leaving processing applies the open
// sub-page when its row says so, a change by code when its row says so.
TEST_F(ProcessingTest, TheElectronicCopyButtonOpensItsWindowOverTheFinishedPhoto) {
  QPushButton* button = Child<QPushButton>("BtnSaveElectron");
  ASSERT_TRUE(button->isEnabled());
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<print::TFormSaveElectron*>(QApplication::activeModalWidget());
    ASSERT_TRUE(window);
    seen = true;
    EXPECT_EQ(window->windowTitle(), "Сохранение фото");
    window->reject();
  });
  button->click();
  EXPECT_TRUE(seen);
}

// The photo stays cut at the resolution the program started with; an output
// resolution changed since must not change the copy's size on paper.
TEST_F(ProcessingTest, TheElectronicCopyTakesTheResolutionThePhotoWasCutAt) {
  ASSERT_EQ(Project().DPI(), 600);
  const Bitmap32* electron = Project().ElectronBitmap();
  ASSERT_TRUE(electron);
  ASSERT_EQ(QSize(electron->Width(), electron->Height()), QSize(827, 1063)) << "35 x 45 mm at 600 dpi";
  ApplicationSettings().GlobalDPI = 300;
  // A portal's format given in pixels: the format mode scales it by the chosen
  // resolution over the photo's.
  Ctx().Format->Units = unPixels;
  Ctx().Format->W = 827;
  Ctx().Format->H = 1063;
  struct Case {
    const char* mode;
    bool pixels;
    int32_t dpi;
    QSize size;
  } const cases[] = {
      {"pixels, 1400 high", true, 790, QSize(1089, 1400)},  // 35 mm wide still
      {"format at 300 dpi", false, 300, QSize(414, 532)},
  };
  for (const Case& c : cases) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* window = qobject_cast<print::TFormSaveElectron*>(QApplication::activeModalWidget());
      ASSERT_TRUE(window);
      seen = true;
      (c.pixels ? window->ButtonPagePixels() : window->ButtonPageFormat())->click();
      window->VnSpinEditHMax()->SetValue(1400);
      window->VNFileEdit2()->SetValue(9999);
      window->ComboBoxDPI()->setCurrentIndex(2);
      EXPECT_TRUE(window->UpdSize());
      EXPECT_EQ(window->Result().Dpi, c.dpi) << c.mode;
      EXPECT_EQ(window->Result().NewImageSize, c.size) << c.mode;
      window->reject();
    });
    Child<QPushButton>("BtnSaveElectron")->click();
    EXPECT_TRUE(seen) << c.mode;
  }
}

TEST_F(ProcessingTest, TheRetouchButtonOpensTheRetouchWindowAndItsApplyComesBack) {
  QPushButton* button = Child<QPushButton>("ButtonEditor3");
  ASSERT_TRUE(button->isEnabled());
  EXPECT_EQ(form->EditorButtonCaption(retouch::EditorButton::Retouch), "Ретушь фотографии");
  const Bitmap32 source = Project().SrcBitmap();
  bool seen = false;
  // The window is modal: it is driven from inside its own loop.
  QTimer::singleShot(0, [&] {
    auto* editor = qobject_cast<retouch::TFormEditor*>(QApplication::activeModalWidget());
    ASSERT_TRUE(editor);
    seen = true;
    EXPECT_EQ(editor->windowTitle(), "Ретушь фотографий");
    EXPECT_EQ(editor->Image32()->Bitmap().DrawMode, dmOpaque);
    EXPECT_EQ(editor->Image32()->Bitmap().Resampler, ResamplerKind::Draft);
    QWidget* viewport = editor->Image32()->viewport();
    const QPointF at = editor->Image32()->BitmapToControl(QPointF(source.Width() / 2, source.Height() / 2));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }
    editor->ButtonSave()->click();
  });
  button->click();
  ASSERT_TRUE(seen);
  EXPECT_NE(Project().SrcBitmap(), source) << "the painted photo came back";
  EXPECT_EQ(Page(), kPageEditor);
  const std::vector<TLogRecord> edits = Journal(LogKind::Edit);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].Msg, "Редактирование фото: Ретушь фотографии");
  EXPECT_TRUE(Ctx().ModifiedProject);
}

TEST_F(ProcessingTest, LeavingProcessingAppliesTheOpenSubPageByItsRow) {
  Child<QPushButton>("ButtonEditor1")->click();
  Drag(GaugeNamed("GaugeBrightness"), 0);
  ClickTab(kPageLayout);
  EXPECT_EQ(Page(), kPageLayout);
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorMenu);
  EXPECT_EQ(Journal(LogKind::Edit).size(), 1u);
  EXPECT_EQ(Params().Brightness, 0);

  // A background-like row: only a tab click applies it; a lights-like row:
  // any change of page does.
  int backgroundSaved = 0, lightsSaved = 0, lightsLeft = 0;
  EXPECT_TRUE(Child<QPushButton>("ButtonEditor2")->isEnabled()) << "the background's own row";
  EditorSubPage background;
  background.index = kEditorBackground;
  background.gaugeTag = 2;
  background.applyOnTabLeave = true;
  background.applyOnPageChange = false;
  background.save = [&] { ++backgroundSaved; };
  form->RegisterEditorSubPage(background);
  EditorSubPage lights;
  lights.index = kEditorLights;
  lights.gaugeTag = 4;
  lights.applyOnTabLeave = false;
  lights.applyOnPageChange = true;
  lights.save = [&] { ++lightsSaved; };
  lights.leave = [&] { ++lightsLeft; };
  form->RegisterEditorSubPage(lights);
  EXPECT_TRUE(Child<QPushButton>("ButtonEditor2")->isEnabled()) << "its row opens it";

  form->ButtonNext2Click();
  Child<QPushButton>("ButtonEditor2")->click();
  ASSERT_EQ(form->PageControlEditor()->currentIndex(), kEditorBackground);
  form->ItemPageClick(kPageLayout);
  EXPECT_EQ(backgroundSaved, 0) << "not by code";
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorBackground);
  form->ButtonNext2Click();
  ClickTab(kPageLayout);
  EXPECT_EQ(backgroundSaved, 1);
  EXPECT_EQ(Journal(LogKind::Edit).back().Msg, "Редактирование фото: Замена фона");

  form->ButtonNext2Click();
  Child<QPushButton>("ButtonEditor7_Shadows")->click();
  ClickTab(kPageLayout);
  EXPECT_EQ(lightsSaved, 1) << "by the change that follows the tab click";
  EXPECT_EQ(lightsLeft, 1);
  EXPECT_EQ(form->PageControlEditor()->currentIndex(), kEditorMenu);

  // The gauges of a Tag go to their row.
  int lightsApplied = 0;
  lights.formToParams = [&] { ++lightsApplied; };
  form->RegisterEditorSubPage(lights);
  Gauge probe;
  probe.SetTag(4);
  form->GaugeMouseUp(&probe);
  EXPECT_EQ(lightsApplied, 1);
}

TEST_F(ProcessingTest, ResetAllReloadsThePhotoAndAFailureKeepsEverything) {
  Child<QPushButton>("ButtonEditor1")->click();
  Drag(GaugeNamed("GaugeBrightness"), 0);
  Child<QPushButton>("ButtonSaveEditor1")->click();
  ASSERT_EQ(Params().Brightness, 0);

  prompts.messageAnswers = {MsgResult::No};
  Child<QPushButton>("ButtonAllReset")->click();
  EXPECT_EQ(prompts.messages.back().text, "Сбросить все параметры редактирования?");
  EXPECT_EQ(prompts.messages.back().flags.buttons, MsgButtons::YesNo);
  EXPECT_EQ(Params().Brightness, 0);

  prompts.messageAnswers = {MsgResult::Yes};
  Child<QPushButton>("ButtonAllReset")->click();
  EXPECT_EQ(Params().Brightness, 50);
  EXPECT_EQ(form->ImageCropProject()->Bitmap().Image(), before);
  EXPECT_EQ(Markup().CropStep(), csFinish) << "the marks stay";
  const auto resets = Journal(LogKind::ResetEdits);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].Msg, "Все параметры редактирования сброшены.");

  // The file went bad meanwhile: the photo and its edits stay, the reason shows.
  Params().Brightness = 20;
  QFile file(photo);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("no longer a picture");
  file.close();
  prompts.messageAnswers = {MsgResult::Yes};
  Child<QPushButton>("ButtonAllReset")->click();
  EXPECT_TRUE(prompts.messages.back().text.startsWith(kMsgOpenFailed));
  EXPECT_EQ(Params().Brightness, 20);
  EXPECT_FALSE(Project().SrcBitmap().Empty());
  EXPECT_EQ(Journal(LogKind::ResetEdits).size(), 1u);
}

// --- Full screen -----------------------------------------------------------------------------

TEST_F(WorkflowPagesTest, FullScreenShowsThePicturesOfThePageShown) {
  QAction* item = Child<QAction>("ItemFullScreen");
  emit Child<QMenu>("MenuSettings")->aboutToShow();
  EXPECT_FALSE(item->isEnabled()) << "needs a photo";
  form->ItemFullScreenClick();
  EXPECT_TRUE(prompts.fullScreenPictures.empty()) << "nothing to show";

  OpenAndMark();
  emit Child<QMenu>("MenuSettings")->aboutToShow();
  EXPECT_TRUE(item->isEnabled());
  item->trigger();
  ASSERT_EQ(prompts.fullScreenPictures.size(), 1u);
  EXPECT_EQ(prompts.fullScreenPictures[0], form->ImageProject()->Bitmap().Image());

  form->ButtonNext2Click();
  item->trigger();
  ASSERT_EQ(prompts.fullScreenPictures.size(), 2u);
  EXPECT_EQ(prompts.fullScreenPictures[1], form->ImageCropProject()->Bitmap().Image());
  EXPECT_EQ(prompts.fullScreenPictures[1].width(), 827) << "35 mm at 600 dpi";
}

// Maximized on a 1366 x 768 screen, every page of the main window keeps its
// buttons in reach in every skin.
TEST_F(WorkflowPagesTest, EveryPageFitsASmallScreen) {
  OpenAndMark();
  for (const int page : {kPageFormat, kPageLayout, kPageEditor, kPagePrint}) {
    SCOPED_TRACE(page);
    form->ItemPageClick(page);
    Settle();
    ASSERT_EQ(Page(), page);
    form->resize(test::kSmallScreenRoom - (form->frameGeometry().size() - form->size()));
    EXPECT_EQ(test::SmallScreenFaults(*form), "");
  }
}

// Un-maximised on a 1366 × 768 laptop (1229 × 614) and at the window's
// least size, every page and every processing panel keeps its controls
// whole in every skin: no label, gauge or box crushed, no caption cut, no
// button over the eye view of the markup's first step.
TEST_F(WorkflowPagesTest, EveryPageAndPanelStaysWholeOnALaptop) {
  OpenAndMark();
  struct View {
    const char* name;
    int page;
    const char* opener;  // the processing menu's button of a panel
    int subPage;
    bool markupAnew = false;  // the markup's steps instead of its correction
  };
  const View views[] = {
      {"format", kPageFormat, nullptr, 0},
      {"markup", kPageLayout, nullptr, 0},
      {"markup, the eyes", kPageLayout, nullptr, 0, true},
      {"processing menu", kPageEditor, nullptr, 0},
      {"Основные", kPageEditor, "ButtonEditor1", kEditorBasic},
      {"Фон", kPageEditor, "ButtonEditor2", kEditorBackground},
      {"Уровни", kPageEditor, "ButtonEditor4", kEditorLevels},
      {"Освещение", kPageEditor, "ButtonEditor7_Shadows", kEditorLights},
      {"print", kPagePrint, nullptr, 0},
  };
  for (const QSize size : {QSize(1229, 614), QSize(800, 580)}) {
    for (const View& v : views) {
      SCOPED_TRACE(QStringLiteral("%1 at %2 x %3").arg(v.name).arg(size.width()).arg(size.height()).toStdString());
      form->setWindowState(Qt::WindowNoState);
      form->resize(size);
      if (v.markupAnew) Markup().StartCrop();
      form->ItemPageClick(v.page);
      Settle();
      ASSERT_EQ(Page(), v.page);
      if (v.markupAnew) {
        ASSERT_EQ(form->PageControlCrop()->currentIndex(), 0);
        ASSERT_TRUE(form->ImageEyeCrop()->isVisible());
      }
      if (v.opener) {
        auto* opener = Child<QPushButton>(v.opener);
        ASSERT_TRUE(opener && opener->isEnabled());
        opener->click();
        Settle();
        ASSERT_EQ(form->PageControlEditor()->currentIndex(), v.subPage);
      }
      EXPECT_EQ(test::CrushedAt(*form, size), "");
      if (v.opener) {
        form->CancelEditorSubPage(v.subPage);
        Settle();
      }
      if (v.markupAnew) {
        Markup().StopCrop();  // back to the marks it had
        ASSERT_EQ(Markup().CropStep(), csFinish);
      }
    }
  }
}

// The notice of a face not found stays whole over a narrow photo view.
TEST_F(WorkflowPagesTest, TheNoFaceNoticeKeepsAllItsLinesOnANarrowView) {
  ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
  form->ItemPageClick(kPageFormat);
  Settle();
  auto* notice = Child<QLabel>("PanelNotFaceDetect");
  for (const QSize size : {QSize(1229, 614), QSize(800, 580)}) {
    SCOPED_TRACE(size.width());
    form->resize(size);
    Settle();
    form->ShowFaceNotice(kFaceNotDetected);
    Settle();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    EXPECT_LE(notice->geometry().right(), notice->parentWidget()->width());
    // Made larger, the window takes the notice along.
    form->resize(size + QSize(300, 0));
    Settle();
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    form->ShowFaceNotice(QString());
  }
}

}  // namespace
}  // namespace idsnap
