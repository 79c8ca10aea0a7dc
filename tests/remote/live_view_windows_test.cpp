// The live-view windows over the facade and the simulated EOS camera: frames
// painted with their overlays, the controls' camera calls, the white-balance
// pick, turning, placement and margins; the PowerShot window's direct frames
// and its mailbox frames from another thread.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>
#include <thread>

#include "fakes.h"
#include "foundation/ui/skin_manager.h"
#include "remote/drivers/pr_driver.h"
#include "remote/live_view_bounds.h"
#include "remote/shutterlink.h"
#include "remote/ui/form_view_finder.h"
#include "remote/ui/form_view_finder_eos.h"
#include "remote/ui/live_view_controller.h"
#include "remote/ui/live_view_picture.h"
#include "sim_fixture.h"
#include "small_screen.h"
#include "test_support.h"

namespace remote {
namespace {

using sdk::SdkKind;

// The simulated camera is one EOS body. The tests compare against these numbers: 960x640 frames
// fitted into the view, and 640 in the CoordSystem.Width label. The frame interval of 0 adds no
// pause between frames.
const char kCamera[] = R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 5D Mark II", "subtype": 1,
    "pictureSize": [640, 400], "frameSize": [960, 640], "frameIntervalMs": 0}]})";

// Opaque white is the colour the zoom frame and the histogram columns are checked for.
constexpr QRgb kWhite = 0xFFFFFFFF;

// Builds a real, decodable JPEG of the given size in one flat colour. A frame made this way
// reaches the painting code, and the PowerShot tests can compare the shown bitmap's size with it,
// for example 64x48.
QByteArray Jpeg(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(0xFF3060A0);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// Stands in for the main form. Each action the live-view controller asks of it is appended to
// `calls` in order, so tests compare whole sequences. The flags decide what the controller sees.
// In the tests, threadIndex -1 makes the start buttons prompt, 1 gives PowerShot frames drawn
// directly and 0 sends them through the mailbox.
class FakeHost : public LiveViewHost {
 public:
  int threadIndex = 1;
  bool eosButton = true;
  bool powerShotButton = false;
  bool noAFVisible = true;
  QStringList calls;
  std::function<void()> onShow;

  int ViewfinderThreadIndex() const override { return threadIndex; }
  void ApplyRemoteParamsBeforeLiveView() override { calls << QStringLiteral("Apply"); }
  bool ViewfinderEOSButtonAvailable() const override { return eosButton; }
  bool ViewFinderButtonAvailable() const override { return powerShotButton; }
  void PressTakePicture() override { calls << QStringLiteral("TakePic"); }
  void PressTakePictureNoAF() override { calls << QStringLiteral("TakePicNoAF"); }
  bool TakePictureNoAFVisible() const override { return noAFVisible; }
  void ZoomTrackBarChanged(int position) override { calls << QStringLiteral("Zoom %1").arg(position); }
};

class LiveViewWindowsTest : public test::SimBackendTest {
 protected:
  // The camera must reset to kCamera with result 0 before anything else runs. The windows are made
  // before Connect and RemoteStart, so the link's OnViewfinderEvent hook already leads to the
  // controller when the session starts.
  void SetUp() override {
    TempDirTest::SetUp();
    StartBackend(sdk::SdkKind::EDS);
    ASSERT_EQ(control_->Reset(kCamera), 0u);
    control_->SetThreaded(false);
    TShutterlink::ResetForTests();
    link_ = std::make_unique<TShutterlink>();
    link_->SetEOSViewfinderRefreshInterval(0);  // frames only when the test asks
    MakeWindows();
    link_->OpenCameraEnumeration();
    link_->Connect(CamModType::CamModEOS, 0);
    link_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture, false,
                       QString());
  }
  // Runs in reverse order of SetUp. The windows go first because the controller holds a reference
  // to *link_, and the link's hook calls into the controller.
  void TearDown() override {
    DropWindows();
    link_.reset();
    TShutterlink::ResetForTests();
    StopBackend();
    TempDirTest::TearDown();
  }
  void MakeWindows() {
    main_ = std::make_unique<QWidget>();
    live_ = std::make_unique<LiveViewController>(*link_, host_, main_.get());
    // The lambda reads live_ each time it is called. For that reason DropWindows clears the hook
    // before resetting the controller, so no frame can reach a destroyed controller.
    link_->OnViewfinderEvent = [this](const QByteArray& jpeg, const ViewfinderPositionType& m) {
      live_->ShutterlinkViewfinderEvent(jpeg, m);
    };
  }
  // Also used in the middle of a test to rebuild the windows, which shows that a window's
  // placement outlives the window objects. The controller is reset before main_, its parent
  // widget.
  void DropWindows() {
    if (live_) live_->CloseWindows();
    link_->OnViewfinderEvent = nullptr;
    live_.reset();
    main_.reset();
  }
  // 1400x600 is about 2.33:1 against the frame's 1.5:1, so the fitted picture leaves black bands
  // left and right. The OffsetX > 0 checks depend on this. processEvents lets the layout settle so
  // ImageLCD has its final size before any frame is drawn.
  TFormViewFinderEOS& ShowEos() {
    TFormViewFinderEOS& w = live_->FormViewFinderEOS();
    w.resize(1400, 600);  // a view wider than the frame's 3:2
    w.show();
    QCoreApplication::processEvents();
    return w;
  }
  // With the refresh interval at 0, a frame is delivered only by this pair of calls: ask for the
  // picture, then run the timer handler once.
  void EosFrame() {
    link_->RemoteGetViewfinderImage();
    link_->TimerEOSViewfinderTimer();
  }
  // Passed as the context argument of PRViewfinderCallback, so the PowerShot frames are sent for
  // this link's camera instance.
  uint32_t Context() const { return link_->EDSDK().mInstanceNumber; }
  // A position in the simulated backend's call log. A log whose size is unchanged afterwards means
  // no camera call was made at all.
  qsizetype LogMark() { return control_->Log().size(); }
  // The live-view commands (EdsSendCommand: command, parameter) since `mark`.
  QStringList Commands(qsizetype mark) {
    QStringList out;
    // Drops the first argument and keeps the command and its parameter. For example,
    // "EdsSendCommand(h, 259, 32769)" becomes "259 32769"; the parameter may be negative.
    static const QRegularExpression re(QStringLiteral("^EdsSendCommand\\([^,]*, (\\d+), (-?\\d+)\\)"));
    for (const QString& line : control_->Log().mid(mark))
      if (auto m = re.match(line); m.hasMatch()) out << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    return out;
  }

  // Members are destroyed in reverse order, so live_ goes before host_ and link_, which it refers
  // to.
  std::unique_ptr<TShutterlink> link_;
  FakeHost host_;
  // Collects the message boxes instead of showing them, so tests can check their text and icon.
  idsnap::test::ScopedPrompts prompts_;
  std::unique_ptr<QWidget> main_;
  std::unique_ptr<LiveViewController> live_;
};

// A picture smaller than its control: black where it does not reach, the
// picture itself where it does; nothing with no picture at all.
TEST(LiveViewPictureTest, PaintsThePictureAndBlackAroundIt) {
  // Unstretched, the 20x10 picture covers only its own size from the top-left corner. So (5,5) is
  // the picture, while (35,25), and (5,25) below its tenth row, stay black. Stretched, it covers
  // the whole 40x30 control.
  for (const bool stretch : {false, true}) {
    LiveViewPicture control(stretch);
    control.resize(40, 30);
    QImage bitmap(20, 10, QImage::Format_RGB32);
    bitmap.fill(0xFF336699);
    control.SetBitmap(bitmap);
    const QImage shown = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(5, 5), 0xFF336699u) << stretch;
    EXPECT_EQ(shown.pixel(35, 25), stretch ? 0xFF336699u : 0xFF000000u) << stretch;
    EXPECT_EQ(shown.pixel(5, 25), stretch ? 0xFF336699u : 0xFF000000u) << stretch;
  }
  // With no bitmap set, the whole control paints black.
  LiveViewPicture empty(false);
  empty.resize(8, 8);
  EXPECT_EQ(empty.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(4, 4), 0xFF000000u);
}

TEST_F(LiveViewWindowsTest, EosWindowPaintsFramesWithZoomFrameHistogramAndFocusFrames) {
  TFormViewFinderEOS& w = ShowEos();
  EXPECT_TRUE(live_->ViewFinderEnabled());
  EXPECT_EQ(w.ComboBoxAutofocus->count(), 5);
  EXPECT_EQ(w.ComboBoxAutofocus->itemText(1), QStringLiteral("Автофокус: Quick mode"));
  EXPECT_EQ(w.ComboBoxAutofocus->itemText(4), QStringLiteral("Live mode multi"));
  EXPECT_EQ(w.ComboBoxHistogram->currentText(), QStringLiteral("Канал: Яркость")) << "the channel reads in Russian";
  const QImage& lcd = w.ImageLCD->Bitmap();
  // The bitmap matches the control's size, so pixel positions in lcd are widget positions.
  ASSERT_EQ(lcd.size(), w.ImageLCD->size());

  EosFrame();
  ASSERT_GT(w.Sx, 0.f);
  // The fit is computed again here, independently of the window, for the 960x640 frame in the
  // LCD's size. The window's offsets must equal it.
  const LiveViewFit fit = FitLiveView({960, 640}, lcd.size());
  EXPECT_EQ(w.OffsetX, fit.OffsetX);
  EXPECT_EQ(w.OffsetY, fit.OffsetY);
  // Black beside the fitted picture.
  ASSERT_GT(fit.OffsetX, 0);
  EXPECT_EQ(lcd.pixel(fit.OffsetX - 1, lcd.height() / 2), 0xFF000000u);
  // A pixel in the picture's middle column, just below its top edge, must not be black.
  EXPECT_NE(lcd.pixel(fit.OffsetX + fit.rect_.Width() / 2, fit.OffsetY + 3), 0xFF000000u);
  // The metadata reached the labels; the zoom frame sits where computed.
  EXPECT_EQ(w.LabelCoordSystemWidth->text(), QStringLiteral("CoordSystem.Width: 640"));
  EXPECT_EQ(w.mVFSize.Width, 960);
  // The rectangle is computed with rotation 0. The zoom frame is drawn in white, so both its
  // corners are checked.
  const auto zoom = ZoomFrameRect(w.mVFPosition, {960, 640}, 0, fit);
  ASSERT_TRUE(zoom);
  EXPECT_EQ(lcd.pixel(zoom->Left, zoom->Top), kWhite);
  EXPECT_EQ(lcd.pixel(zoom->Right - 1, zoom->Bottom - 1), kWhite);
  // The focus frames the camera reports, framed green or yellow.
  const auto focus = FocusFrameRects(link_->RemoteGetViewfinderAutofocusInfo(), {960, 640}, 0, fit);
  ASSERT_FALSE(focus.empty());
  for (const FocusFrameRect& f : focus)
    EXPECT_EQ(lcd.pixel(f.rect.Left, f.rect.Top), f.justFocus ? kFocusFrameFocused : kFocusFrameSearching);
  // A bright histogram: white columns from the bottom row.
  const QImage& histogram = w.ImageHistogram->Bitmap();
  int white = 0;
  // Counts which of the 256 histogram columns reach the bottom row in white.
  for (int x = 0; x < 256; ++x) white += histogram.pixel(x, histogram.height() - 1) == kWhite;
  EXPECT_GT(white, 0);

  // x5: the camera zooms and no zoom frame is drawn.
  w.ComboBoxZoom->setCurrentIndex(1);
  w.ComboBoxZoomChange();
  EXPECT_EQ(control_->GetProperty(0, 0x507), 5u);
  // mVFSize is cleared before the frame, so staying 0 shows the zoomed frame skipped the
  // zoom-frame path that sets it.
  w.mVFSize = {};
  EosFrame();
  EXPECT_EQ(w.mVFSize.Width, 0);

  // The histogram switch on the hidden page hides the panel.
  w.CheckBoxHistogram->click();
  EXPECT_FALSE(w.PanelHistogram->isVisible());
  w.CheckBoxHistogram->click();
  EXPECT_TRUE(w.PanelHistogram->isVisible());

  // A frame that does not decode leaves the last one.
  const QImage before = lcd.copy();
  live_->ShutterlinkViewfinderEvent(QByteArray("no jpeg"), w.mVFPosition);
  EXPECT_EQ(lcd, before);
  // So does one whose decode would cost more than a frame may.
  live_->ShutterlinkViewfinderEvent(
      idsnap::test::WithDeclaredSize(Jpeg(64, 64), kLiveViewFrameMaxSide, kLiveViewFrameMaxSide), w.mVFPosition);
  EXPECT_EQ(lcd, before);

  // Closing the window is what ends live view.
  w.reject();
  EXPECT_FALSE(live_->ViewFinderEnabled());
}

TEST_F(LiveViewWindowsTest, EosControlsDriveTheCamera) {
  TFormViewFinderEOS& w = ShowEos();
  // The simulated body offers every live-view control.
  for (QWidget* c :
       std::vector<QWidget*>{w.ButtonNear3, w.ButtonNear2, w.ButtonNear1, w.ButtonFar1, w.ButtonFar2, w.ButtonFar3,
                             w.ComboBoxAutofocus, w.ButtonAutofocus, w.ComboBoxZoom, w.CheckBoxDofp})
    EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
  // Focus buttons: manual focus, and the lens drive codes.
  w.ComboBoxAutofocus->setCurrentIndex(2);
  qsizetype mark = LogMark();
  for (QPushButton* b : {w.ButtonNear3, w.ButtonNear2, w.ButtonNear1, w.ButtonFar1, w.ButtonFar2, w.ButtonFar3})
    b->click();
  EXPECT_EQ(Commands(mark), (QStringList{"259 3", "259 2", "259 1", "259 32769", "259 32770", "259 32771"}));
  EXPECT_EQ(w.ComboBoxAutofocus->currentIndex(), 0);

  // "Фокус" with manual focus: no camera call at all.
  mark = LogMark();
  // Index 0 is manual focus, so "Фокус" sends nothing, and the log size stays equal to the mark.
  w.ButtonAutofocus->click();
  EXPECT_EQ(LogMark(), mark);
  // An autofocus mode: set, then locked; a second one unlocks first.
  w.ComboBoxAutofocus->setCurrentIndex(2);
  w.ButtonAutofocus->click();
  EXPECT_EQ(Commands(mark), QStringList{"258 1"});
  EXPECT_EQ(link_->RemoteGetViewfinderAutofocusMode(), RemoteViewFinderAFModeType::RemoteViewFinderAFModeLive);
  EXPECT_FALSE(w.ButtonPerformViewfinderAFLock->isEnabled());
  EXPECT_TRUE(w.ButtonPerformViewfinderAFUnlock->isEnabled());
  mark = LogMark();
  w.ComboBoxAutofocus->setCurrentIndex(1);
  w.ButtonAutofocus->click();
  // Changing mode while autofocus is locked unlocks first (258 0) and then locks again (258 1).
  EXPECT_EQ(Commands(mark), (QStringList{"258 0", "258 1"}));

  // Shooting with autofocus locked unlocks it and waits first.
  {
    // The recording sleeper catches waits in place of real sleeping. Only the first shot unlocks
    // and waits 100 ms; the no-AF shot finds autofocus already unlocked. Both shots reach the
    // host.
    test::RecordingSleeper sleeper;
    mark = LogMark();
    w.ButtonTakePic->click();
    EXPECT_EQ(Commands(mark), QStringList{"258 0"});
    EXPECT_EQ(sleeper.waits(), std::vector<int32_t>{100});
    w.ButtonTakePicNoAF->click();
    EXPECT_EQ(sleeper.waits().size(), 1u);
    EXPECT_EQ(host_.calls, (QStringList{"TakePic", "TakePicNoAF"}));
  }

  // The camera's screen.
  w.CheckBoxLCD->click();
  // Only bit 0 of property 0x500 is checked after the first click. After the second click the
  // whole value must be exactly 2.
  EXPECT_EQ(control_->GetProperty(0, 0x500) & 1, 1u);
  w.CheckBoxLCD->click();
  EXPECT_EQ(control_->GetProperty(0, 0x500), 2u);
  w.CheckBoxDofp->click();
  EXPECT_TRUE(link_->RemoteGetViewfinderDepthOfFieldPreview());

  // Turning: right four times, then left four times.
  std::vector<int32_t> turns;
  // Right turns add 90 and wrap at 360 back to 0. Left turns go negative down to -270 and then
  // wrap back to 0, so the value never reaches ±360.
  for (int i = 0; i < 4; ++i) w.BtnRotateRight->click(), turns.push_back(w.RotateVal);
  for (int i = 0; i < 4; ++i) w.BtnRotateLeft->click(), turns.push_back(w.RotateVal);
  EXPECT_EQ(turns, (std::vector<int32_t>{90, 180, 270, 0, -90, -180, -270, 0}));
}

TEST_F(LiveViewWindowsTest, WhiteBalancePickSendsTheFramePointAlsoWhenTurned) {
  TFormViewFinderEOS& w = ShowEos();
  // Before any frame: even in pick mode a click has no frame point.
  w.ButtonSetWhitebalance->click();
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text,
            QStringLiteral("Для установки баланса белого кликните мышью по белому участку на фото."));
  EXPECT_EQ(prompts_.messages[0].flags.icon, idsnap::MsgIcon::Information);
  EXPECT_TRUE(w.ButtonSetWhitebalance->isChecked());
  EXPECT_EQ(w.ImageLCD->cursor().shape(), Qt::CrossCursor);
  qsizetype mark = LogMark();
  // Pick mode with no frame shown yet: the click has no frame point to send, so the log does not
  // grow.
  QTest::mouseClick(w.ImageLCD, Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_EQ(LogMark(), mark);
  w.ButtonSetWhitebalance->click();  // leaves pick mode
  EXPECT_FALSE(w.ButtonSetWhitebalance->isChecked());
  EXPECT_EQ(w.ImageLCD->cursor().shape(), Qt::ArrowCursor);

  EosFrame();
  // Outside pick mode a click does nothing.
  mark = LogMark();
  QTest::mouseClick(w.ImageLCD, Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_EQ(LogMark(), mark);

  // RotateVal is set before the frame, so the frame is drawn turned. The click at (101, 57) past
  // the offsets is scaled by Sx and Sy into the turned frame, and UnturnFramePoint maps it back
  // onto the 960x640 frame.
  for (int32_t rotate : {0, 90}) {
    w.RotateVal = rotate;
    EosFrame();
    w.ButtonSetWhitebalance->click();
    const QPoint click(w.OffsetX + 101, w.OffsetY + 57);
    mark = LogMark();
    QTest::mouseClick(w.ImageLCD, Qt::LeftButton, {}, click);
    const QPointF frame =
        UnturnFramePoint({101 / static_cast<double>(w.Sx), 57 / static_cast<double>(w.Sy)}, {960, 640}, rotate);
    const int x = static_cast<int>(std::nearbyint(frame.x())), y = static_cast<int>(std::nearbyint(frame.y()));
    // Command 260 packs x into the high 16 bits and y into the low 16 bits. For example, (300,
    // 200) gives 300 * 65536 + 200 = 19661000.
    EXPECT_EQ(Commands(mark), QStringList{QStringLiteral("260 %1").arg(x * 65536 + y)}) << rotate;
    EXPECT_EQ(w.mPopupPosition, QPoint(x, y));
    EXPECT_FALSE(w.PickMode());
    // One pick click ends pick mode: the button is unchecked and PickMode() is false.
    EXPECT_FALSE(w.ButtonSetWhitebalance->isChecked());
  }
}

// The bottom row's captions fit in every skin, also at the window's smallest
// size; in a wider window the row sits centred; the placement is kept.
TEST_F(LiveViewWindowsTest, EosBottomRowFitsItsCaptionsAndPlacementIsKept) {
  TFormViewFinderEOS& w = ShowEos();
  // Each skin is applied to this window under its name plus kInternalSkinSuffix.
  idsnap::SkinComponent skins;
  skins.SetTarget(&w);
  for (const QString& name : idsnap::TAppSkinManager::SkinNames()) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(skins.SetSkinName(name + idsnap::kInternalSkinSuffix));
    QCoreApplication::processEvents();
    // Resizing to 1x1 clamps the window to its minimum width. Every visible bottom-row control
    // must then be at least as wide as its size hint, so no caption is cut.
    w.resize(1, 1);  // as small as the window goes
    QCoreApplication::processEvents();
    ASSERT_EQ(w.width(), w.minimumWidth());
    for (const std::vector<QWidget*>& controls : w.BottomRows())
      for (QWidget* control : controls) {
        if (!control->isVisible()) continue;
        EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
      }
  }

  // 201 spare pixels split as 100 and 101 (one side gets the odd pixel), hence left >= 100 and a
  // difference of at most 1. geometry().right() is inclusive, so 1 is subtracted from the right
  // margin.
  w.resize(w.minimumWidth() + 201, 700);
  QCoreApplication::processEvents();
  for (const std::vector<QWidget*>& controls : w.BottomRows()) {
    std::vector<QWidget*> row;
    for (QWidget* control : controls)
      if (control->isVisible()) row.push_back(control);
    ASSERT_FALSE(row.empty());
    const int left = row.front()->x(), right = w.PanelBottom->width() - row.back()->geometry().right() - 1;
    EXPECT_GE(left, 100);
    EXPECT_LE(std::abs(left - right), 1);
  }

  // Kept as placed, within the screen (a larger size is bounded by it).
  const QSize placed = QSize(w.minimumWidth() + 150, 777).boundedTo(w.screen()->availableGeometry().size());
  ASSERT_GE(placed.width(), w.minimumWidth());
  w.resize(placed);
  DropWindows();
  MakeWindows();
  // A newly made controller's EOS window comes up at the size the old one was given.
  EXPECT_EQ(live_->FormViewFinderEOS().size(), placed);
}

TEST_F(LiveViewWindowsTest, StartButtonsAskForAThreadModelAndOpenTheirWindowModally) {
  // With no thread model chosen, both start buttons only prompt. Two prompts appear, and neither
  // the EOS timer nor live view starts.
  host_.threadIndex = -1;
  live_->ButtonViewfinderEOSClick();
  live_->ButtonViewFinderClick();
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0].text, QStringLiteral("Пожалуйста выберите модель управления для LiveView"));
  EXPECT_EQ(prompts_.messages[0].flags.icon, idsnap::MsgIcon::Information);
  EXPECT_FALSE(link_->EOSViewfinderTimerActive() || live_->ViewFinderEnabled());

  host_.threadIndex = 1;
  for (bool eos : {true, false}) {
    host_.calls.clear();
    host_.eosButton = eos;
    host_.powerShotButton = true;
    QDialog* expected = eos ? static_cast<QDialog*>(&live_->FormViewFinderEOS()) : &live_->FormViewFinder();
    bool shown = false;
    // The single shot runs inside the modal dialog's own event loop, while ButtonLiveViewClick is
    // still blocked. It records whether the expected window is up, then closes the windows so the
    // click returns.
    QTimer::singleShot(0, [&] {
      shown = expected->isVisible() && live_->ViewFinderEnabled();
      live_->CloseWindows();
    });
    live_->ButtonLiveViewClick();
    EXPECT_TRUE(shown) << eos;
    EXPECT_FALSE(live_->ViewFinderEnabled());
    // The host's remote parameters are applied exactly once before each live view; eosButton
    // decides which window opens.
    EXPECT_EQ(host_.calls, QStringList{"Apply"});
  }
}

TEST_F(LiveViewWindowsTest, PowerShotWindowDrawsQueuedFramesDirectlyWithTheShutterlinkModel) {
  host_.threadIndex = 1;
  TFormViewFinder& w = live_->FormViewFinder();
  w.show();
  EXPECT_TRUE(live_->ViewFinderEnabled());
  EXPECT_TRUE(w.TimerUpdateViewfinder.isActive());
  EXPECT_EQ(w.TimerUpdateViewfinder.interval(), 30);
  const QByteArray frame = Jpeg(64, 48);
  // With thread model 1 the callback only queues a notification. Draining the queue on this thread
  // paints the frame directly and leaves the mailbox empty.
  PrDriver::PRViewfinderCallback(static_cast<uint32_t>(frame.size()), frame.constData(), Context());
  while (link_->NotifyQueueCount() > 0) link_->ProcessNotifyQueue();
  EXPECT_EQ(w.Image->Bitmap().size(), QSize(64, 48));
  EXPECT_FALSE(live_->Mailbox().Waiting());
  w.Image->SetBitmap({});
  // A timer tick with an empty mailbox draws nothing, so the bitmap cleared above stays null.
  w.TimerUpdateViewfinderTimer();
  EXPECT_TRUE(w.Image->Bitmap().isNull());

  // Output mode, once per showing.
  w.ComboBoxViewFinderMode->setCurrentIndex(2);
  w.ComboBoxViewFinderModeChange();
  EXPECT_EQ(control_->GetProperty(0, 0x500) & 1, 1u);
  EXPECT_FALSE(w.ComboBoxViewFinderMode->isEnabled());
  const qsizetype mark = LogMark();
  w.ButtonSetAE->click();
  EXPECT_EQ(Commands(mark), QStringList{"258 0"});
  w.ButtonTakePic->click();
  w.ButtonTakePicNoAF->click();
  w.TrackBarZoom->setRange(0, 10);
  // Once the range allows 3, moving the slider to 3 reaches the host as ZoomTrackBarChanged(3).
  w.TrackBarZoom->setValue(3);
  EXPECT_EQ(host_.calls, (QStringList{"TakePic", "TakePicNoAF", "Zoom 3"}));
  // Exit hides the window, ends live view and stops the 30 ms timer.
  w.ButtonExit->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(live_->ViewFinderEnabled());
  EXPECT_FALSE(w.TimerUpdateViewfinder.isActive());
  w.show();
  EXPECT_TRUE(w.ComboBoxViewFinderMode->isEnabled());
}

TEST_F(LiveViewWindowsTest, PowerShotFramesOfTheCanonModelPassOnlyThroughTheMailbox) {
  host_.threadIndex = 0;
  TFormViewFinder& w = live_->FormViewFinder();
  w.show();
  const QByteArray frame = Jpeg(64, 48);
  // The SDK's thread: the handler runs there and only fills the mailbox.
  std::thread sdk(
      [&] { PrDriver::PRViewfinderCallback(static_cast<uint32_t>(frame.size()), frame.constData(), Context()); });
  sdk.join();
  EXPECT_TRUE(w.Image->Bitmap().isNull());
  ASSERT_TRUE(live_->Mailbox().Waiting());
  w.TimerUpdateViewfinderTimer();
  EXPECT_EQ(w.Image->Bitmap().size(), QSize(64, 48));
  EXPECT_FALSE(live_->Mailbox().Waiting());

  // Frames keep coming while the timer takes them.
  std::atomic<bool> done{false};
  // 300 frames are written from another thread while this thread keeps ticking.
  std::thread stream([&] {
    for (int i = 0; i < 300; ++i)
      PrDriver::PRViewfinderCallback(static_cast<uint32_t>(frame.size()), frame.constData(), Context());
    done = true;
  });
  int shown = 0;
  // The loop runs until the writer is done and the mailbox is empty, so the last frame is taken
  // too. Each tick starts from a null bitmap, so `shown` counts ticks that found a frame.
  while (!done || live_->Mailbox().Waiting()) {
    w.Image->SetBitmap({});
    w.TimerUpdateViewfinderTimer();
    shown += !w.Image->Bitmap().isNull();
  }
  stream.join();
  EXPECT_GT(shown, 0);
  w.reject();
}

TEST_F(LiveViewWindowsTest, BothLiveViewWindowsFitASmallScreen) {
  // An empty string means no small-screen fault was found for the window. Both windows are
  // rejected afterwards so they close before teardown.
  EXPECT_EQ(idsnap::test::SmallScreenFaults(live_->FormViewFinderEOS()), "");
  EXPECT_EQ(idsnap::test::SmallScreenFaults(live_->FormViewFinder()), "");
  live_->FormViewFinderEOS().reject();
  live_->FormViewFinder().reject();
}

}  // namespace
}  // namespace remote
