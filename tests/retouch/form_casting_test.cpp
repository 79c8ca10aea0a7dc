/*
 * Drives the clothes window and its import dialog through a fake host, a temporary folder tree and
 * scripted prompts. The tests check where a chosen costume lands on the photo, how drags, gauges
 * and undo change it, what applying writes back to the project and the journal, and how an import
 * fills the data folder. SetUp builds a grey photo and two costume files. Open then shows a window
 * at zoom 1 with the bitmap origin at the viewport origin, and the tests feed it list choices,
 * synthetic mouse events and button clicks. The prompt recorder answers message boxes from queued
 * replies and keeps every message shown, so the tests can read them back.
 */
#include "retouch/ui/form_casting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "costume_support.h"
#include "fake_editor_host.h"
#include "fakes.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/spin_edits.h"
#include "journal/log_manager.h"
#include "photo/idsnap_project.h"
#include "retouch/bitmap_layers.h"
#include "retouch/costume_layer.h"
#include "retouch/ui/editor_view_wiring.h"
#include "retouch/ui/form_import_cast.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

// Opaque colours in 0xAARRGGBB. The photo is filled with kGrey and the costume's visible pixels
// are kBlue, so a pixel read back tells photo from costume.
constexpr uint32_t kGrey = 0xFF606060u;
constexpr uint32_t kBlue = 0xFF2040C0u;
const QString kMale = QStringLiteral("Мужская штатская");
// The text the window shows when a costume's files fail to load; two tests compare against it.
const QString kMsgBadCostume =
    QStringLiteral("Не удалось загрузить файлы костюмов. Возможно они имеют неверный формат или были удалены.");

// The caption given for the Clothes button becomes the window title and the tail of the journal
// message written on apply.
class FakeHost : public FakeEditorHost {
 public:
  FakeHost() : FakeEditorHost(EditorButton::Clothes, QStringLiteral("Замена одежды")) {}
};

class FormCastingTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::TempDirTest::SetUp();
    // The journal lives under appdata, so records written by apply or import can be reloaded and
    // counted.
    host_.KeepJournalIn(TempPath("appdata") + "/Log/");
    // A 500×600 photo. The costume box is the lower band (0,325)-(500,575), 500 wide and 250 high,
    // which the tests below expect.
    host_.project.ReplaceSrcBitmap(test::Solid(500, 600, kGrey));
    // A wide and a square costume, opaque but for a transparent left column.
    wide_ = Costume("01. Пиджак", 400, 200);
    // Both files go to program/Clothes/<male category>, so the window lists them in file-name
    // order. The "01. " prefix is left out of the list caption.
    square_ = Costume("02. Блузка", 200, 200);
  }

  // Writes the costume through WriteCostumeFiles and returns its thumbnail path. Choose matches
  // list items against that path. Every pixel with x < 10 is fully transparent and every other
  // pixel is kBlue.
  QString Costume(const QString& base, int w, int h, const QString& root = "program") {
    const QString folder = TempPath(root) + "/Clothes/" + kMale;
    test::WriteCostumeFiles(folder, base, test::Picture(w, h, [](int x, int) { return x < 10 ? 0x00FFFFFFu : kBlue; }));
    return folder + "/" + base + ".png";
  }

  // Forcing a normal window state and a fixed size keeps the geometry off the offscreen screen's
  // size. The first processEvents lets the view take its size before the zoom and offset are set.
  // Zoom 1 with offset zero keeps the tests' bitmap coordinates plain.
  std::unique_ptr<TFormCasting> Open() {
    auto form = std::make_unique<TFormCasting>(host_, TempPath("appdata"), false);
    form->setWindowState(Qt::WindowNoState);
    form->resize(1200, 800);
    form->show();
    QApplication::processEvents();
    form->SetZoom(1, 0);
    form->Image32()->SetOffset(QPointF(0, 0));
    QApplication::processEvents();
    return form;
  }

  // Picks the item whose UserRole+1 data equals the thumbnail path, then clicks Select. A path
  // that matches no item leaves the current row as it was before the click.
  void Choose(TFormCasting& form, const QString& thumbnail) {
    QListWidget* viewer = form.ViewerCasting();
    for (int i = 0; i < viewer->count(); ++i)
      if (viewer->item(i)->data(Qt::UserRole + 1).toString() == thumbnail) viewer->setCurrentRow(i);
    form.SelectButton()->click();
  }

  // Maps a bitmap point to viewport coordinates through the view's own mapping and sends the event
  // straight to the viewport. No real cursor or window focus is needed.
  void Mouse(TFormCasting& form, QEvent::Type type, QPointF bitmapAt, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = form.Image32()->viewport();
    const QPointF at = form.Image32()->BitmapToControl(bitmapAt);
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(viewport, &event);
  }
  // The move between press and release is a single step, so the window sees the whole offset at
  // once.
  void Drag(TFormCasting& form, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
    Mouse(form, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    Mouse(form, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    Mouse(form, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
  }
  // Sets the value first and then releases. The tests show that a release after a change adds one
  // history entry.
  void ReleaseGauge(Gauge* gauge, int value) {
    gauge->SetProgress(value);
    QTest::mouseRelease(gauge, Qt::LeftButton, {}, QPoint(1, 1));
  }

  FakeHost host_;
  test::ScopedPrompts prompts_;
  QString wide_, square_;
};

// Nothing is placed yet, so the costume controls stay disabled. The green intensity starts at 50,
// the value a right press also centres to.
TEST_F(FormCastingTest, OpensOnTheMaleCategoryWithCaptionsAndNoUndo) {
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), "Замена одежды");
  EXPECT_EQ(form->ComboBoxCasting()->currentText(), kMale);
  ASSERT_EQ(form->ViewerCasting()->count(), 2);
  EXPECT_EQ(form->ViewerCasting()->item(0)->text(), "Пиджак");
  EXPECT_FALSE(form->ButtonUndo()->isEnabled());
  EXPECT_FALSE(form->ButtonReset()->isEnabled());
  EXPECT_FALSE(form->GaugeBrightness()->isEnabled()) << "no costume yet";
  EXPECT_FALSE(form->ButtonDelCasting()->isEnabled());
  EXPECT_EQ(form->GaugeIntensityG()->Progress(), 50);
}

TEST_F(FormCastingTest, OpensWithThePhotoFittedToTheShownWindow) {
  double zoom = 0, fit = 0;
  int viewWidth = 0;
  // The window runs its own loop: look at it once it is on screen with its
  // real size (the deadline only keeps a window that never shows from
  // holding the test).
  QTimer look;
  // Bounds the wait at 30 s, so a window that never becomes exposed still lets the test finish
  // with the failed assertion below.
  const QDeadlineTimer deadline(30000);
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TFormCasting*>(w); form && form->isVisible()) {
        const bool shown =
            form->windowHandle() && form->windowHandle()->isExposed() && form->Image32()->viewport()->width() > 200;
        // Keeps polling until the window is exposed and the viewport is wider than 200, because a
        // fit computed before that point would use a stub size.
        if (!shown && !deadline.hasExpired()) return;
        look.stop();
        zoom = form->Zoom();
        fit = FitZoom(*form->Image32()).value_or(-1);
        viewWidth = form->Image32()->viewport()->width();
        form->reject();
      }
  });
  // An interval of 0 fires from inside the loop that OpenClothesEditor runs. That call does not
  // return until the lambda calls reject.
  look.start(0);
  OpenClothesEditor(host_, TempPath("appdata"), false, nullptr);
  ASSERT_GT(viewWidth, 200) << "the window was never shown";
  // The opening zoom must equal the fit zoom for the viewport's real size.
  EXPECT_DOUBLE_EQ(zoom, fit) << "fitted to the viewport's stub size before the window had its size";
}

TEST_F(FormCastingTest, ACostumeGoesIntoTheLowerHalfAndOneChangeIsUndone) {
  auto form = Open();
  Choose(*form, wide_);
  TImageLayer* layer = form->CastingLayer();
  ASSERT_TRUE(layer);
  // The 400×200 costume keeps its 2:1 shape and fills the 500×250 box exactly, at scale 1.25.
  EXPECT_EQ(layer->Location(), QRectF(QPointF(0, 325), QPointF(500, 575)));
  EXPECT_EQ(form->Selection(), layer);
  EXPECT_TRUE(form->RBLayer()->Visible());
  EXPECT_TRUE(form->GaugeBrightness()->isEnabled());
  EXPECT_TRUE(form->ButtonUndo()->isEnabled());

  ReleaseGauge(form->GaugeBrightness(), 80);
  // Three entries: the start, the placed costume and the brightness change. Undo goes back to the
  // placement, with brightness 50 and the same location.
  EXPECT_EQ(form->CastingParamsManager().HistoryBase().GetSize(), 3);
  form->ButtonUndo()->click();
  EXPECT_EQ(form->GaugeBrightness()->Progress(), 50);
  EXPECT_EQ(form->CastingLayer()->Location(), QRectF(QPointF(0, 325), QPointF(500, 575)));
  EXPECT_TRUE(form->ButtonRedo()->isEnabled());
  // Ctrl+R redoes. The two Ctrl+Z presses then undo the brightness change and the placement,
  // leaving no layer.
  QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(form->GaugeBrightness()->Progress(), 80);
  QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(form->CastingLayer()) << "back to the start: no costume";
  EXPECT_FALSE(form->ButtonUndo()->isEnabled());
}

TEST_F(FormCastingTest, BrightnessAfterAMoveKeepsThePlace) {
  auto form = Open();
  Choose(*form, wide_);
  // An offset of (-20,-50) moves (0,325)-(500,575) to (-20,275)-(480,525). The left edge may go
  // negative.
  Drag(*form, QPointF(250, 450), QPointF(230, 400));
  const QRectF moved(QPointF(-20, 275), QPointF(480, 525));
  ASSERT_EQ(form->CastingLayer()->Location(), moved);
  EXPECT_EQ(form->CastingParams().Location.Top, 275);
  // The brightness change redraws the costume's pixels but must keep the location it was moved to.
  ReleaseGauge(form->GaugeBrightness(), 70);
  EXPECT_EQ(form->CastingLayer()->Location(), moved);
  // The brighter costume: blue channel up, its place unchanged.
  EXPECT_GT(form->CastingLayer()->Bitmap().Pixel(200, 100) & 0xFF, kBlue & 0xFF);
}

TEST_F(FormCastingTest, ShiftAndCtrlDragsOfTheBand) {
  auto form = Open();
  Choose(*form, wide_);
  // Shift on the right side: proportions kept, the height grows about the middle.
  Drag(*form, QPointF(500, 450), QPointF(400, 450), Qt::ShiftModifier);
  // The right edge goes from 500 to 400, so the width is 400. Keeping 2:1 makes the height 200,
  // centred on y 450, which gives 350..550. The left edge stays at 0.
  EXPECT_EQ(form->CastingLayer()->Location(), QRectF(QPointF(0, 350), QPointF(400, 550)));
  // Ctrl on the bottom right corner: both sides about the centre (200, 450).
  Drag(*form, QPointF(400, 550), QPointF(420, 570), Qt::ControlModifier);
  // Ctrl mirrors the corner about the centre (200,450). A right edge of 420 gives a left edge of
  // 400-420 = -20, and a bottom of 570 gives a top of 900-570 = 330.
  EXPECT_EQ(form->CastingLayer()->Location(), QRectF(QPointF(-20, 330), QPointF(420, 570)));
  // Four entries: the start, the placement and the two drags.
  EXPECT_EQ(form->CastingParamsManager().HistoryBase().GetSize(), 4);
}

TEST_F(FormCastingTest, ASecondCostumeKeepsItsOwnAspectInTheBox) {
  auto form = Open();
  Choose(*form, wide_);
  Choose(*form, square_);
  // The 200×200 costume fits the 500×250 box at height 250 and is centred across the 500 width: x
  // runs from 125 to 375.
  EXPECT_EQ(form->CastingLayer()->Location(), QRectF(QPointF(125, 325), QPointF(375, 575)));
  EXPECT_EQ(form->CastingFile(), square_);
}

TEST_F(FormCastingTest, DamagedPartsShowTheMessageAndMakeNoLayer) {
  const QString folder = TempPath("program") + "/Clothes/" + kMale;
  // The files are written with the extra QSize argument. The test expects this costume to fail to
  // load.
  test::WriteCostumeFiles(folder, "03. Плохой", test::Solid(50, 50, kBlue), QSize(40, 50));
  auto form = Open();
  Choose(*form, folder + "/03. Плохой.png");
  ASSERT_FALSE(prompts_.messages.empty());
  EXPECT_EQ(prompts_.messages.back().text, kMsgBadCostume);
  EXPECT_FALSE(form->CastingLayer());
  // With a costume shown, a damaged one leaves it in place.
  Choose(*form, wide_);
  Choose(*form, folder + "/03. Плохой.png");
  // A failed load keeps the shown costume: its source, its file name and the active parameters all
  // stay on the wide one.
  ASSERT_TRUE(form->CastingLayer());
  EXPECT_EQ(form->CastingLayer()->SourceBitmap().Width(), 400);
  EXPECT_EQ(form->CastingFile(), wide_);
  EXPECT_EQ(form->CastingParamsManager().ActiveParams().FileName, wide_);
}

TEST_F(FormCastingTest, RemoveDisablesTheGauges) {
  auto form = Open();
  Choose(*form, wide_);
  // Removing the costume also hides the resize band and disables every control that edits the
  // costume.
  form->ButtonDelCasting()->click();
  EXPECT_FALSE(form->CastingLayer());
  EXPECT_FALSE(form->RBLayer()->Visible());
  for (Gauge* g : {form->GaugeBrightness(), form->GaugeIntensityR(), form->GaugeIntensityB()})
    EXPECT_FALSE(g->isEnabled());
  EXPECT_FALSE(form->TrackBarAngle()->isEnabled());
  EXPECT_FALSE(form->Shape(2, true)->isEnabled());
  EXPECT_FALSE(form->ButtonDelCasting()->isEnabled());
}

TEST_F(FormCastingTest, TheAngleBarShowsTheNegativeAngle) {
  auto form = Open();
  Choose(*form, wide_);
  // Setting the edit only starts the update timer. The layer and the bar change once the timer has
  // fired.
  form->EditAngle()->SetValue(5.0L);
  EXPECT_TRUE(form->TimerUpdate()->isActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->TimerUpdate()->isActive(); }, idsnap::test::kHangMs));
  // The bar shows the edit's angle negated: 5 in the edit is -5 on the bar. Setting the bar to 3
  // writes -3 back into the edit.
  EXPECT_EQ(form->TrackBarAngle()->value(), -5);
  EXPECT_FLOAT_EQ(form->CastingParams().Angle, 5.0f);
  EXPECT_FLOAT_EQ(form->CastingLayer()->Angle(), 5.0f);
  form->TrackBarAngle()->setValue(3);
  EXPECT_EQ(double(form->EditAngle()->Value()), -3.0);
  // A right press on a gauge centres it; the shapes step by ten.
  Gauge* red = form->GaugeIntensityR();
  red->SetProgress(80);
  // A right press and release on a gauge sets it back to 50.
  QTest::mousePress(red, Qt::RightButton, {}, QPoint(2, 2));
  QTest::mouseRelease(red, Qt::RightButton, {}, QPoint(2, 2));
  EXPECT_EQ(red->Progress(), 50);
  // Shape(1,true) adds 10 to the red gauge, 50 → 60, and the value reaches the costume parameters.
  form->Shape(1, true)->click();
  EXPECT_EQ(red->Progress(), 60);
  EXPECT_EQ(form->CastingParams().PhotoParams.IntensityR, 60);
}

TEST_F(FormCastingTest, ApplyDrawsTheCostumeAtItsRoundedPlaceAndRecordsIt) {
  auto form = Open();
  Choose(*form, wide_);
  // A fractional offset of (0.4,0.6).
  Drag(*form, QPointF(250, 450), QPointF(250.4, 450.6));  // a fraction: drawn at whole pixels
  form->ButtonSave()->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  const Bitmap32& photo = host_.project.SrcBitmap();
  // Location (0.4, 325.6)-(500.4, 575.6) rounds to (0, 326)-(500, 576).
  EXPECT_EQ(photo.Pixel(250, 326), kBlue);
  EXPECT_EQ(photo.Pixel(250, 575), kBlue);
  // Rows 325 and 576 lie outside the rounded rectangle, whose bottom edge is exclusive, so they
  // keep the photo's grey.
  EXPECT_EQ(photo.Pixel(250, 325), kGrey);
  EXPECT_EQ(photo.Pixel(250, 576), kGrey);
  // The costume's transparent columns, scaled by 1.25, cover x < 12.5, so x = 5 still shows the
  // photo.
  EXPECT_EQ(photo.Pixel(5, 400), kGrey) << "the costume's transparent column";
  // Applying presses Next2 once, marks the project modified and writes one Edit record that ends
  // with the window's caption.
  EXPECT_EQ(host_.next2Presses, 1);
  EXPECT_TRUE(host_.modified);
  host_.log->LoadAllRecords();
  ASSERT_EQ(host_.log->List().size(), 1u);
  EXPECT_EQ(host_.log->List()[0]->IdAction, LogKind::Edit);
  EXPECT_EQ(host_.log->List()[0]->Msg, "Редактирование фото: Замена одежды");
}

TEST_F(FormCastingTest, APhotoArrivingWhileOpenKeepsTheCostumeUntilTheUserDecides) {
  auto form = Open();
  Choose(*form, wide_);  // placed at (0, 325)-(500, 575)
  const Bitmap32 arrived = test::Solid(500, 600, 0xFF00FF00u);
  // Replaces the project's photo while the window is open.
  host_.project.ReplaceSrcBitmap(arrived);

  // Answering No to the replace question keeps the window open and the arrived photo in the
  // project. The costume stays a separate layer, and the view's pixel under it is still the grey
  // photo.
  prompts_.messageAnswers = {MsgResult::No};
  form->ButtonSave()->click();
  EXPECT_NE(form->result(), QDialog::Accepted);
  EXPECT_EQ(prompts_.messages.back().text, kAskReplaceChangedSource);
  EXPECT_EQ(host_.project.SrcBitmap(), arrived);
  EXPECT_NE(form->CastingLayer(), nullptr) << "the costume is still movable";
  EXPECT_EQ(form->Image32()->Bitmap().Pixel(250, 400), kGrey) << "and not drawn in yet";

  // Answering Yes draws the costume onto the photo the window opened on and puts that into the
  // project. Outside the costume, at y 100, the pixel stays grey rather than the arrived green.
  prompts_.messageAnswers = {MsgResult::Yes};
  form->ButtonSave()->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(host_.project.SrcBitmap().Pixel(250, 400), kBlue);
  EXPECT_EQ(host_.project.SrcBitmap().Pixel(250, 100), kGrey) << "the photo the window opened on";
}

TEST_F(FormCastingTest, ClosingAfterAChangeAsksAndCancelKeepsTheWindow) {
  auto form = Open();
  Choose(*form, wide_);
  // Cancel to the save question keeps the window open. A later No closes it and writes no journal
  // record.
  prompts_.messageAnswers.push_back(MsgResult::Cancel);
  form->close();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(prompts_.messages.back().text, "Фотография была изменена. Сохранить изменения?");
  prompts_.messageAnswers.push_back(MsgResult::No);
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(host_.log->List().size(), 0u);
}

TEST_F(FormCastingTest, TheShippedCostumesOpen) {
  // IDSNAP_BUILT_PROGRAM_DIR is supplied at build time and points at the program's built Clothes
  // folder.
  const QDir built(QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/Clothes"));
  int opened = 0;
  for (const QString& category : {kMale, QStringLiteral("Женская штатская")}) {
    const QDir folder(built.filePath(category));
    const QStringList thumbs = folder.entryList({"*.png"}, QDir::Files);
    EXPECT_GE(thumbs.size(), 2) << category.toStdString();
    for (const QString& thumb : thumbs) {
      const Bitmap32 costume = LoadCostume(folder.filePath(thumb));
      ASSERT_FALSE(costume.Empty()) << thumb.toStdString();
      // Each thumbnail is one tenth of the full costume's width.
      EXPECT_EQ(QImage(folder.filePath(thumb)).width(), costume.Width() / 10);
      // The top byte of the corner pixel is its alpha, which must be below 16.
      EXPECT_LT(costume.Pixel(0, 0) >> 24, 16u) << "the corner is see-through";
      ++opened;
    }
  }
  // Two categories with at least two costumes each give at least four.
  EXPECT_GE(opened, 4);
}

// ---- Import -----------------------------------------------------------------------

class FormImportCastTest : public FormCastingTest {
 protected:
  // Both pictures are 120×90. The alpha one uses ARGB32 with its top row set to 0, fully
  // transparent. The plain one uses RGB32 and has no alpha channel.
  QString Picture(const QString& name, bool alpha) {
    QDir().mkpath(TempPath("in"));
    QImage image(120, 90, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? 0xFF2040C0u : 0xFF40A040u);
    if (alpha)
      for (int x = 0; x < 120; ++x) image.setPixel(x, 0, 0);
    const QString path = TempPath("in/" + name);
    image.save(path);
    return path;
  }
  // The Clothes root in the data folder, where imports land.
  QString DataClothes() const { return TempPath("appdata") + "/Clothes/"; }
};

TEST_F(FormImportCastTest, NumberedImportIntoTheMaleGroupClosesWithSuccess) {
  TFormImportCast form(TempPath("appdata"), host_.log.get());
  EXPECT_EQ(form.windowTitle(), "Импорт шаблонов");
  EXPECT_EQ(form.ComboBoxCategory()->currentText(), kMale);
  EXPECT_FALSE(form.ButtonImport()->isEnabled());
  // Queues one chooser answer with three paths; clicking Add consumes it.
  prompts_.fileAnswers.push_back({true, {Picture("a.png", true), Picture("b.png", true), Picture("c.png", true)}, {}});
  form.ButtonAdd()->click();
  ASSERT_FALSE(prompts_.choosers.empty());
  EXPECT_EQ(prompts_.choosers.back().request.filter, "Файлы костюмов (*.png *.psd)");
  EXPECT_EQ(form.ImageBrowser()->count(), 3);
  EXPECT_TRUE(form.ButtonImport()->isEnabled());
  // With numbering on, the files are named 001, 002 and 003 instead of after their sources.
  form.CheckBoxNumbers()->setChecked(true);
  form.ButtonImport()->click();
  EXPECT_EQ(prompts_.messages.back().text, "Импорт костюмов был успешно завершен.");
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const QDir group(DataClothes() + kMale);
  EXPECT_EQ(group.entryList({"*.png"}, QDir::Files), QStringList({"001.png", "002.png", "003.png"}));
  // Each imported picture also gets a .part1 and a .part2 beside its thumbnail: 3 × 2 = 6.
  EXPECT_EQ(group.entryList({"*.part1", "*.part2"}, QDir::Files).size(), 6);
  // The program folder still holds only the six files that SetUp wrote for the two costumes.
  EXPECT_EQ(QDir(TempPath("program") + "/Clothes/" + kMale).entryList(QDir::Files).size(), 6)
      << "the program folder is not written";
  host_.log->LoadAllRecords();
  ASSERT_EQ(host_.log->List().size(), 1u);
  EXPECT_EQ(host_.log->List()[0]->IdAction, LogKind::ImportCostumes);
  EXPECT_EQ(host_.log->List()[0]->Msg, "Импортированы новые костюмы.");

  // The imported costume opens in the clothes window with its size and alpha.
  auto casting = Open();
  const QString thumb = group.filePath("002.png");
  // The clothes window also lists costumes from the data folder, so the imported thumbnail can be
  // chosen by its path.
  Choose(*casting, thumb);
  ASSERT_TRUE(casting->CastingLayer());
  const Bitmap32& source = casting->CastingLayer()->SourceBitmap();
  EXPECT_EQ(source.Width(), 120);
  EXPECT_EQ(source.Height(), 90);
  // The transparent top row stays mostly transparent and the inside stays nearly opaque. The
  // bounds allow a small deviation.
  EXPECT_LT(source.Pixel(60, 0) >> 24, 40u);
  EXPECT_GT(source.Pixel(60, 50) >> 24, 247u);
}

TEST_F(FormImportCastTest, APictureWithoutTransparencyWarnsTheOthersAreImported) {
  TFormImportCast form(TempPath("appdata"), nullptr);
  // AddFiles fills the list without going through the chooser.
  form.AddFiles({Picture("plain.png", false), Picture("coat.png", true)});
  form.show();
  form.ButtonImport()->click();
  EXPECT_EQ(prompts_.messages.back().text,
            "Не удалось импортировать один или несколько файлов. При импорте используйте файлы PNG или PSD с "
            "каналом прозрачности.");
  EXPECT_EQ(prompts_.messages.back().flags.icon, MsgIcon::Warning);
  // The warning leaves the dialog open. Only the picture with alpha is written, with its thumbnail
  // and two parts.
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(QDir(DataClothes() + kMale).entryList(QDir::Files), QStringList({"coat.part1", "coat.part2", "coat.png"}));
}

TEST_F(FormImportCastTest, ANewGroupIsCheckedAndMadeInTheDataFolderOnly) {
  TFormImportCast form(TempPath("appdata"), nullptr);
  // The answers are taken in order. ".." is rejected as an invalid name. "мужская штатская" is
  // reported as existing because it matches the male category apart from case. The third is
  // trimmed and its colon dropped, giving "Форма летняя".
  prompts_.editAnswers = {QString(".."), QString("мужская штатская"), QString("  Форма: летняя ")};
  form.ButtonNewGroup()->click();
  ASSERT_EQ(prompts_.edits.size(), 1u);
  EXPECT_EQ(prompts_.edits[0].message, "Введите название новой группы одежды:");
  EXPECT_EQ(prompts_.edits[0].text, "Новая группа");
  EXPECT_EQ(prompts_.edits[0].title, "Создать группу");
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0].text, "Недопустимое название группы.");
  EXPECT_EQ(prompts_.messages[1].text, "Группа с таким названием уже существует.");
  EXPECT_EQ(form.ComboBoxCategory()->currentText(), "Форма летняя");

  form.AddFiles({Picture("x.png", true)});
  form.ButtonImport()->click();
  // The new group's folder is made under the data Clothes root only, not in the program folder and
  // not in appdata itself.
  EXPECT_TRUE(QFileInfo::exists(DataClothes() + "Форма летняя/x.part1"));
  EXPECT_FALSE(QFileInfo::exists(TempPath("program") + "/Clothes/Форма летняя"));
  EXPECT_FALSE(QFileInfo::exists(TempPath("appdata") + "/x.part1"));
}

TEST_F(FormImportCastTest, RemovingFilesAndTheEmptyHint) {
  TFormImportCast form(TempPath("appdata"), nullptr);
  form.show();
  // The hint is shown only while the list is empty.
  EXPECT_TRUE(form.LabelAdd()->isVisible());
  form.AddFiles({Picture("a.png", true), Picture("b.png", true)});
  EXPECT_FALSE(form.LabelAdd()->isVisible());
  // Delete needs a current row; after it is clicked, only the row that was not current remains.
  EXPECT_FALSE(form.ButtonDel()->isEnabled());
  form.ImageBrowser()->setCurrentRow(0);
  EXPECT_TRUE(form.ButtonDel()->isEnabled());
  form.ButtonDel()->click();
  ASSERT_EQ(form.Files().size(), 1);
  EXPECT_TRUE(form.Files()[0].endsWith("b.png"));
}

}  // namespace
}  // namespace idsnap::retouch
