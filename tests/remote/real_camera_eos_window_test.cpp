// The camera program's window on an EOS body, over the real-camera backend
// and the real libgphoto2: connecting, the shooting parameters both ways in
// the EOS texts, the shots with and without AF and at the body, live view's
// focus, autofocus, depth-of-field and zoom controls (greyed out on a body
// without them), a transfer cut short and connecting again.
#include <fcntl.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>

#include "fakes.h"
#include "ptpip_camera.h"
#include "real_camera_window_fixture.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/shutterlink.h"
#include "remote/ui/form_camera_settings.h"
#include "remote/ui/form_remote.h"
#include "remote/ui/form_view_finder_eos.h"
#include "remote/ui/message_box_presenter.h"
#include "remote/ui/remote_image_browser.h"
#include "short_writes.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using idsnap::test::Personality;
using idsnap::test::PtpIpCamera;
namespace ptp = idsnap::test::ptp;

class RealCameraEosWindowTest : public test::RealCameraWindowFixture {
 protected:
  RealCameraEosWindowTest() : RealCameraWindowFixture(Personality::kEos) {}

  bool WaitForPhotos(int count) {
    return QTest::qWaitFor([&] { return form->ImageBrowser->Count() == count; }, 60000);
  }
  std::vector<uint32_t> FirstParams(uint16_t code, size_t from = 0) {
    std::vector<uint32_t> firsts;
    const auto requests = camera_.Requests();
    for (size_t i = from; i < requests.size(); ++i)
      if (requests[i].code == code) firsts.push_back(requests[i].params.empty() ? 0 : requests[i].params[0]);
    return firsts;
  }
  static void Choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }
  static QStringList ItemTexts(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
    return list;
  }
  // Sets each aperture of the window's list on the body in turn: what the
  // body took each time.
  std::vector<int64_t> SetEveryAperture() {
    std::vector<int64_t> taken;
    for (int i = 0; i < form->ComboBoxAv->count(); ++i) {
      form->ComboBoxAv->setCurrentIndex(i);
      form->ButtonSetCameraSettings->click();
      taken.push_back(camera_.GetProperty(ptp::kEosAperture).current);
    }
    return taken;
  }
  // Opens live view, runs `use` on its window once a frame is painted, and
  // closes it. Answers the live-view controls that were greyed out.
  QStringList InLiveView(const std::function<void(TFormViewFinderEOS&)>& use) {
    form->ComboBoxViewfinderThread->setCurrentIndex(0);
    TFormViewFinderEOS& window = form->LiveView().FormViewFinderEOS();
    bool painted = false;
    QStringList greyed;
    QTimer::singleShot(0, [&] {
      painted = QTest::qWaitFor([&] { return window.Sx > 0; }, 60000);
      for (QWidget* w :
           std::vector<QWidget*>{window.ButtonNear3, window.ButtonNear2, window.ButtonNear1, window.ButtonFar1,
                                 window.ButtonFar2, window.ButtonFar3, window.ComboBoxAutofocus, window.ButtonAutofocus,
                                 window.ComboBoxZoom, window.CheckBoxDofp})
        if (!w->isEnabled()) greyed << w->objectName();
      use(window);
      QApplication::processEvents();
      form->LiveView().CloseWindows();
    });
    form->ItemLiveView->trigger();
    EXPECT_TRUE(painted) << "a frame of the body's viewfinder reached the window";
    return greyed;
  }
  size_t Count(uint16_t code) { return FirstParams(code).size(); }
};

TEST_F(RealCameraEosWindowTest, ConnectsAndTheParametersGoBothWaysInTheEosTexts) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBoxAv->currentText() == QStringLiteral("5.6"); }, 60000));
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("100"));
  EXPECT_EQ(form->ComboBoxWhiteBalance->currentText(), QStringLiteral("Auto"));
  for (const char* wb : {"Daylight", "Shade", "Kelvin", "PCSet1", "PCSet3"})
    EXPECT_GE(form->ComboBoxWhiteBalance->findText(QLatin1String(wb)), 0) << wb;

  Choose(form->ComboBoxISO, QStringLiteral("200"));
  Choose(form->ComboBoxWhiteBalance, QStringLiteral("PCSet1"));
  Choose(form->ComboBoxAv, QStringLiteral("8.0"));
  form->ButtonSetCameraSettings->click();
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
  EXPECT_EQ(camera_.GetProperty(ptp::kEosIso).current, 0x50);
  EXPECT_EQ(camera_.GetProperty(ptp::kEosWhiteBalance).current, 10);
  EXPECT_EQ(camera_.GetProperty(ptp::kEosAperture).current, 0x38);

  // Turned at the body: the next event fetch brings it into the controls.
  PtpIpCamera::Property wb = camera_.GetProperty(ptp::kEosWhiteBalance);
  wb.current = 1;
  camera_.SetProperty(ptp::kEosWhiteBalance, wb);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        form->Shutterlink.OnRemoteEvent(RemoteEventCallbackType::RemoteEventCallbackChangedByUI, {});
        return form->ComboBoxWhiteBalance->currentText() == QStringLiteral("Daylight");
      },
      60000))
      << form->ComboBoxWhiteBalance->currentText().toStdString();
}

// A body set to half stops: every aperture and compensation it offers is
// in the window's lists, the one it holds is shown, and each aperture chosen
// is taken.
TEST_F(RealCameraEosWindowTest, AHalfStopBodyTakesEveryApertureOfItsList) {
  const std::vector<int64_t> apertures{0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C, 0x40};  // f/4 to f/11
  camera_.SetProperty(ptp::kEosAperture, {ptp::kUint16, true, apertures, 0x30});
  camera_.SetProperty(ptp::kEosExposureCompensation,
                      {ptp::kUint8, true, {0xF4, 0xF8, 0xFC, 0x00, 0x04, 0x08, 0x0C}, 0x04});  // -1.5 to +1.5
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBoxAv->currentText() == QStringLiteral("5.6"); }, 60000));
  QComboBox* compensation = form->FormSettings()->ComboBoxExpComp;
  EXPECT_EQ(compensation->count(), 7);
  EXPECT_FALSE(compensation->currentText().isEmpty());
  auto warnings = [&] {
    QStringList texts;
    for (const auto& m : prompts_.messages)
      if (m.flags.icon == idsnap::MsgIcon::Warning) texts << m.text;
    return texts;
  };
  EXPECT_EQ(SetEveryAperture(), apertures);
  EXPECT_EQ(warnings(), QStringList());
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

// A half-stop body's lists show its own values, not the third stops beside
// them; on a lens opening at f/6.3 its f/6.7 is a value of its own, and each
// value chosen is the one the body takes.
TEST_F(RealCameraEosWindowTest, AHalfStopBodyShowsItsOwnValuesAndEachCanBeChosen) {
  const std::vector<int64_t> apertures{0x33, 0x34, 0x38, 0x3C, 0x40, 0x44, 0x48};  // f/6.3, then f/6.7 to f/16
  camera_.SetProperty(ptp::kEosAperture, {ptp::kUint16, true, apertures, 0x34});
  camera_.SetProperty(ptp::kEosShutterSpeed, {ptp::kUint16, true, {0x60, 0x64, 0x68, 0x6C, 0x70}, 0x6C});
  camera_.SetProperty(ptp::kEosExposureCompensation,
                      {ptp::kUint8, true, {0xF4, 0xF8, 0xFC, 0x00, 0x04, 0x08, 0x0C}, 0x04});  // -1.5 to +1.5
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBoxAv->currentText() == QStringLiteral("6.7"); }, 60000))
      << form->ComboBoxAv->currentText().toStdString();
  EXPECT_EQ(ItemTexts(form->ComboBoxAv), QString("6.3 6.7 8.0 9.5 11 13 16").split(u' '));
  EXPECT_EQ(ItemTexts(form->ComboBoxTv), QString("1/30 1/45 1/60 1/90 1/125").split(u' '));
  EXPECT_EQ(form->ComboBoxTv->currentText(), QStringLiteral("1/90"));
  QComboBox* compensation = form->FormSettings()->ComboBoxExpComp;
  EXPECT_EQ(ItemTexts(compensation), QString("+1.50 +1.00 +0.50 0 -0.50 -1.00 -1.50").split(u' '));
  EXPECT_EQ(compensation->currentText(), QStringLiteral("+0.50"));

  EXPECT_EQ(SetEveryAperture(), apertures);
  Choose(form->ComboBoxTv, QStringLiteral("1/45"));
  form->ButtonSetCameraSettings->click();
  EXPECT_EQ(camera_.GetProperty(ptp::kEosShutterSpeed).current, 0x64);
  for (const auto& m : prompts_.messages) EXPECT_NE(m.flags.icon, idsnap::MsgIcon::Warning) << m.text.toStdString();
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

// A lens changed on a half-stop body: the body tells its new aperture list,
// the window reads it, and each value chosen is the body's value of that
// name, shown as the body holds it. With the old list, "6.7" was the stop
// beside f/6.3 and set f/6.3 on the new lens.
TEST_F(RealCameraEosWindowTest, ALensChangedOnAHalfStopBodyBringsItsApertures) {
  camera_.SetProperty(ptp::kEosAperture, {ptp::kUint16, true, {0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C, 0x40}, 0x30});
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBoxAv->currentText() == QStringLiteral("5.6"); }, 60000));
  EXPECT_EQ(ItemTexts(form->ComboBoxAv), QString("4.0 4.5 5.6 6.7 8.0 9.5 11").split(u' '));

  // A lens opening at f/6.3, at f/8.
  camera_.SetProperty(ptp::kEosAperture, {ptp::kUint16, true, {0x33, 0x34, 0x38, 0x3C, 0x40, 0x44, 0x48}, 0x38});
  const QStringList lens = QString("6.3 6.7 8.0 9.5 11 13 16").split(u' ');
  EXPECT_TRUE(QTest::qWaitFor([&] { return ItemTexts(form->ComboBoxAv) == lens; }, 60000))
      << ItemTexts(form->ComboBoxAv).join(u' ').toStdString();
  EXPECT_EQ(form->ComboBoxAv->currentText(), QStringLiteral("8.0"));

  const struct {
    const char* chosen;
    int64_t code;
  } rows[] = {{"6.7", 0x34}, {"6.3", 0x33}, {"16", 0x48}};
  for (const auto& row : rows) {
    Choose(form->ComboBoxAv, QLatin1String(row.chosen));
    form->ButtonSetCameraSettings->click();
    EXPECT_EQ(camera_.GetProperty(ptp::kEosAperture).current, row.code) << row.chosen;
    EXPECT_EQ(form->ComboBoxAv->currentText(), QLatin1String(row.chosen));
  }
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

// A lens changed on a third-stop body that tells only its new list: "Get
// camera settings" reads it, the value the body holds is shown, and a value
// only the new lens has is taken.
TEST_F(RealCameraEosWindowTest, GetCameraSettingsReadsTheListOfANewLens) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBoxAv->currentText() == QStringLiteral("5.6"); }, 60000));
  ASSERT_EQ(form->ComboBoxAv->findText(QStringLiteral("14")), -1);

  // f/5.6 to f/16, the body still at f/5.6.
  camera_.SetPropertyList(ptp::kEosAperture, {0x30, 0x33, 0x35, 0x38, 0x3B, 0x3D, 0x40, 0x43, 0x45, 0x48});
  const QStringList lens = QString("5.6 6.3 7.1 8.0 9.0 10 11 13 14 16").split(u' ');
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        form->ButtonGetCamSet->click();
        return ItemTexts(form->ComboBoxAv) == lens;
      },
      60000))
      << ItemTexts(form->ComboBoxAv).join(u' ').toStdString();
  EXPECT_EQ(form->ComboBoxAv->currentText(), QStringLiteral("5.6"));

  Choose(form->ComboBoxAv, QStringLiteral("14"));
  form->ButtonSetCameraSettings->click();
  EXPECT_EQ(camera_.GetProperty(ptp::kEosAperture).current, 0x45);
  EXPECT_EQ(form->ComboBoxAv->currentText(), QStringLiteral("14"));
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

TEST_F(RealCameraEosWindowTest, BothShotsAndAShotAtTheBodyAreSaved) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  ASSERT_TRUE(WaitForPhotos(1)) << Errors().toStdString();
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(0)), picture_);

  // Without AF: released completely at once, never half-pressed with AF.
  const size_t from = camera_.Requests().size();
  QTest::mouseClick(form->ButtonTakePicNoAF, Qt::LeftButton);
  ASSERT_TRUE(WaitForPhotos(2)) << Errors().toStdString();
  EXPECT_EQ(FirstParams(ptp::kEosRemoteReleaseOn, from), (std::vector<uint32_t>{3}));
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(1)), picture_);

  camera_.PressShutter();
  ASSERT_TRUE(WaitForPhotos(3)) << Errors().toStdString();
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(2)), picture_);
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

TEST_F(RealCameraEosWindowTest, LiveViewFocusAutofocusDepthOfFieldAndZoomReachTheBody) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  // Set at the body before live view: the window shows it.
  PtpIpCamera::Property dof = camera_.GetProperty(ptp::kEosDepthOfFieldPreview);
  dof.current = 1;
  camera_.SetProperty(ptp::kEosDepthOfFieldPreview, dof);
  bool dofShown = false;
  size_t afBeforeClick = 0, cancelsBeforeClick = 0;
  const QStringList greyed = InLiveView([&](TFormViewFinderEOS& window) {
    dofShown = window.CheckBoxDofp->isChecked();
    QTest::mouseClick(window.ButtonFar2, Qt::LeftButton);
    QTest::mouseClick(window.ButtonNear1, Qt::LeftButton);
    window.ComboBoxZoom->setCurrentIndex(1);  // x5
    emit window.ComboBoxZoom->activated(1);
    afBeforeClick = Count(ptp::kEosDoAf);
    cancelsBeforeClick = Count(ptp::kEosAfCancel);
    QTest::mouseClick(window.ButtonAutofocus, Qt::LeftButton);
    window.CheckBoxDofp->click();  // off
    window.CheckBoxDofp->click();  // on again
    window.CheckBoxDofp->click();  // off
  });
  // libgphoto2 sets no live-view focus mode on an EOS body: "Фокус" focuses
  // in the body's own mode.
  EXPECT_EQ(greyed, QStringList{QStringLiteral("ComboBoxAutofocus")});
  EXPECT_TRUE(dofShown);
  EXPECT_EQ(Count(ptp::kEosDoAf), afBeforeClick + 1);
  EXPECT_EQ(Count(ptp::kEosAfCancel), cancelsBeforeClick);
  EXPECT_EQ(camera_.GetProperty(ptp::kEosDepthOfFieldPreview).current, 0);
  std::vector<uint32_t> dofWrites;
  for (const PtpIpCamera::Request& r : camera_.Requests())
    if (r.code == ptp::kEosSetDevicePropValueEx && r.data.size() >= 12 &&
        qFromLittleEndian<uint32_t>(r.data.constData() + 4) == ptp::kEosDepthOfFieldPreview)
      dofWrites.push_back(qFromLittleEndian<uint32_t>(r.data.constData() + 8));
  EXPECT_EQ(dofWrites, (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_EQ(FirstParams(ptp::kEosDriveLens), (std::vector<uint32_t>{0x8002, 1}));
  EXPECT_EQ(FirstParams(ptp::kEosZoom), (std::vector<uint32_t>{5}));
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

// A press the body keeps refusing is told in Russian once the wrapper's
// tries are spent; a shot it refuses too, and the status leaves "Получение
// снимка..." then as it does once a shot is saved.
TEST_F(RealCameraEosWindowTest, ARefusedPressIsToldAndTheStatusMovesOnAfterAShot) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  test::RecordingSleeper sleeper;  // the wrapper's tries go on at once
  for (int i = 0; i < 30; ++i) camera_.FailNext(ptp::kEosRemoteReleaseOn, ptp::kDeviceBusy);
  form->ButtonShutterHalfPressed->click();
  ASSERT_EQ(ErrorBoxes().size(), 1);
  EXPECT_TRUE(ErrorBoxes()[0].endsWith(QStringLiteral(
      "\nКамера не приняла нажатие кнопки спуска. Подождите, пока камера будет готова, и нажмите ещё раз.")))
      << ErrorBoxes()[0].toStdString();
  EXPECT_EQ(camera_.HeldButtons(), 0u);

  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  ASSERT_EQ(ErrorBoxes().size(), 2);
  EXPECT_TRUE(ErrorBoxes()[1].contains(QStringLiteral("Камера не приняла нажатие кнопки спуска")))
      << ErrorBoxes()[1].toStdString();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Камера подключена"));

  camera_.ClearFaults();
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  ASSERT_TRUE(WaitForPhotos(1)) << Errors().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusText() == QStringLiteral("Камера подключена"); }, 60000))
      << form->StatusText().toStdString();
  EXPECT_EQ(ErrorBoxes().size(), 2);
}

// Quick bursts pressed at the body, which keeps its shots in its memory for
// the computer and lets each go once libgphoto2 took it: RAW and JPEG twice
// 150 ms apart, six JPEGs 40 ms apart. Every file is saved whole, in order.
TEST_F(RealCameraEosWindowTest, ABurstAtTheBodyIsSavedWholeAndInOrder) {
  const std::vector<PtpIpCamera::Burst> bursts = PtpIpCamera::QuickBursts(picture_);
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  ASSERT_EQ(camera_.GetProperty(ptp::kEosCaptureDestination).current, ptp::kEosToHost);
  camera_.NumberShots(true);
  int shot = 0, saved = 0;
  for (const auto& burst : bursts) {
    SCOPED_TRACE(burst.presses);
    camera_.SetCaptureShots(burst.files);
    camera_.PressShutter(burst.presses, burst.gap);
    const int files = burst.presses * static_cast<int>(burst.files.size());
    ASSERT_TRUE(WaitForPhotos(saved + files)) << form->ImageBrowser->Count() << " " << Errors().toStdString();
    for (int i = 0; i < files; ++i) {
      const int taken = shot + 1 + i / static_cast<int>(burst.files.size());
      const PtpIpCamera::Shot& file = burst.files[i % burst.files.size()];
      const QString name = form->ImageBrowser->FileName(saved + i);
      EXPECT_TRUE(idsnap::test::FileBytes(name) == PtpIpCamera::Numbered(file.bytes, taken))
          << "file " << i << " " << name.toStdString();
      EXPECT_EQ(QFileInfo(name).suffix(), file.extension.toLower()) << name.toStdString();
    }
    saved += files;
    shot += burst.presses;
    EXPECT_TRUE(camera_.Files().empty());
  }
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
  EXPECT_TRUE(Connected());
}

// One click is one shot at most: a press the body took, though libgphoto2
// reports it failed (the event fetch after it fails), is not pressed again
// and its shot is saved; a press the body keeps refusing is tried a few
// times and told in Russian.
TEST_F(RealCameraEosWindowTest, OneClickIsOneShotAtMost) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  test::RecordingSleeper sleeper;  // the wrapper's tries go on at once
  size_t from = camera_.Requests().size();
  camera_.FailNextAfter(ptp::kEosRemoteReleaseOn, ptp::kEosGetEvent, ptp::kGeneralError);
  QTest::mouseClick(form->ButtonTakePicNoAF, Qt::LeftButton);
  ASSERT_TRUE(WaitForPhotos(1)) << Errors().toStdString();
  EXPECT_EQ(FirstParams(ptp::kEosRemoteReleaseOn, from), (std::vector<uint32_t>{3}));
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(0)), picture_);
  EXPECT_EQ(camera_.HeldButtons(), 0u);
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();

  from = camera_.Requests().size();
  for (int i = 0; i < 30; ++i) camera_.FailNext(ptp::kEosRemoteReleaseOn, ptp::kGeneralError);
  QTest::mouseClick(form->ButtonTakePicNoAF, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ErrorBoxes().isEmpty(); }, 60000));
  EXPECT_LE(FirstParams(ptp::kEosRemoteReleaseOn, from).size(), 3u);
  EXPECT_TRUE(ErrorBoxes()[0].contains(QStringLiteral("\nКамера не приняла нажатие кнопки спуска")))
      << ErrorBoxes()[0].toStdString();
  EXPECT_EQ(camera_.HeldButtons(), 0u);
  EXPECT_EQ(form->ImageBrowser->Count(), 1);
}

// The body stamps its owner into every picture as the bytes it was given:
// a name with a letter outside printable ASCII (Cyrillic, a Latin-1 letter
// libgphoto2 would hand over as two UTF-8 bytes, a tab) or a name longer
// than the body keeps is refused in Russian and nothing is written; a plain
// name goes in whole.
TEST_F(RealCameraEosWindowTest, AnOwnerNameTheBodyCannotKeepIsRefusedAndNothingIsWritten) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  auto ownerWrites = [&] {
    QByteArrayList written;
    for (const PtpIpCamera::Request& r : camera_.Requests())
      if (r.code == ptp::kEosSetDevicePropValueEx && r.data.size() >= 8 &&
          qFromLittleEndian<uint32_t>(r.data.constData() + 4) == ptp::kEosOwner)
        written << r.data.mid(8);
    return written;
  };
  const struct {
    QString name, refused;
  } refusals[] = {{QStringLiteral("Фото Studio"), QStringLiteral("Фот")},
                  {QStringLiteral("Müller"), QStringLiteral("ü")},
                  {QStringLiteral("Studio\tOne"), QStringLiteral("\t")}};
  for (const auto& row : refusals) {
    form->EditOwnerName->setText(row.name);
    const qsizetype before = ErrorBoxes().size();
    QTest::mouseClick(form->ButtonSetOwnerName, Qt::LeftButton);
    ASSERT_EQ(ErrorBoxes().size(), before + 1) << row.name.toStdString();
    EXPECT_TRUE(ErrorBoxes().last().contains(
        QStringLiteral("камера принимает только латинские буквы, цифры, пробел и знаки препинания")))
        << ErrorBoxes().last().toStdString();
    EXPECT_TRUE(ErrorBoxes().last().contains(QStringLiteral("«%1»").arg(row.refused)))
        << ErrorBoxes().last().toStdString();
  }
  // A name longer than the body keeps is refused with the limit.
  form->EditOwnerName->setText(QStringLiteral("Ivanov & Sons, foto-studio No. 1"));
  QTest::mouseClick(form->ButtonSetOwnerName, Qt::LeftButton);
  ASSERT_EQ(ErrorBoxes().size(), 4);
  EXPECT_TRUE(ErrorBoxes().last().contains(QStringLiteral("камера принимает имя не длиннее 31 знака")))
      << ErrorBoxes().last().toStdString();
  EXPECT_EQ(ownerWrites(), QByteArrayList());
  EXPECT_EQ(camera_.GetProperty(ptp::kEosOwner).text, QByteArray("Studio Owner"));

  form->EditOwnerName->setText(QStringLiteral("Ivanov & Sons, foto-studio №1"));
  QTest::mouseClick(form->ButtonSetOwnerName, Qt::LeftButton);
  EXPECT_EQ(ErrorBoxes().size(), 5) << "№ is no ASCII";
  form->EditOwnerName->setText(QStringLiteral("Ivanov & Sons, foto-studio N1"));
  QTest::mouseClick(form->ButtonSetOwnerName, Qt::LeftButton);
  EXPECT_EQ(ErrorBoxes().size(), 5) << Errors().toStdString();
  EXPECT_EQ(camera_.GetProperty(ptp::kEosOwner).text, QByteArray("Ivanov & Sons, foto-studio N1"));
  EXPECT_EQ(ownerWrites().size(), 1);
}

// The photo disk fills while the body keeps its shots in its memory for the
// computer: a click without the room of a shot is refused before the body
// shoots; shots pressed at the body are held, the user reads why in
// Russian and the session stays; once space is freed "Сохранить снимки
// снова" saves each held shot in order, once, and the next shot follows.
TEST_F(RealCameraEosWindowTest, AFullPhotoDiskLosesNoShot) {
  idsnap::test::SmallTmpfs disk(photos_, 700);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  ASSERT_EQ(camera_.GetProperty(ptp::kEosCaptureDestination).current, ptp::kEosToHost);
  camera_.NumberShots(true);
  idsnap::test::FillLeaving(photos_, 64 * 1024);
  const QString filler = QDir(photos_).filePath(QStringLiteral("filler"));

  const size_t from = camera_.Requests().size();
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  ASSERT_EQ(ErrorBoxes().size(), 1);
  EXPECT_TRUE(ErrorBoxes()[0].startsWith(QStringLiteral("На диске с папкой снимков «") + photos_ +
                                         QStringLiteral("» свободно 64 КБ, а снимок займёт около ")))
      << ErrorBoxes()[0].toStdString();
  EXPECT_TRUE(FirstParams(ptp::kEosRemoteReleaseOn, from).empty()) << "the body did not shoot";

  camera_.PressShutter(3, std::chrono::milliseconds(150));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Session().HeldShotCount() == 3; }, 60000))
      << form->Session().HeldShotCount() << " " << Errors().toStdString();
  ASSERT_EQ(ErrorBoxes().size(), 2) << Errors().toStdString();
  EXPECT_TRUE(ErrorBoxes()[1].startsWith(QStringLiteral("Снимок не записан: на диске с папкой снимков «") + photos_ +
                                         QStringLiteral("» нет свободного места.")))
      << ErrorBoxes()[1].toStdString();
  EXPECT_TRUE(ErrorBoxes()[1].contains(QStringLiteral("Снимок не потерян")));
  EXPECT_FALSE(ErrorBoxes()[1].contains(QStringLiteral("карте")));
  EXPECT_TRUE(Connected());
  EXPECT_TRUE(form->ButtonSaveHeld->isVisible());
  EXPECT_EQ(form->ImageBrowser->Count(), 0);
  EXPECT_EQ(QDir(photos_).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("filler")});
  EXPECT_TRUE(camera_.Files().empty()) << "the body let its shots go";

  // Closing with shots held asks first; "Нет" keeps the window.
  prompts_.messageAnswers.push_back(idsnap::MsgResult::No);
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(prompts_.messages.back().text,
            QStringLiteral("Снимки, не записанные на диск (3), пропадут при закрытии программы. Закрыть программу?"));

  // Still full: told again, nothing lost.
  QTest::mouseClick(form->ButtonSaveHeld, Qt::LeftButton);
  ASSERT_EQ(ErrorBoxes().size(), 3);
  EXPECT_TRUE(ErrorBoxes()[2].startsWith(QStringLiteral("Не записанные ранее снимки (3)")))
      << ErrorBoxes()[2].toStdString();

  ASSERT_TRUE(QFile::remove(filler));
  QTest::mouseClick(form->ButtonSaveHeld, Qt::LeftButton);
  ASSERT_TRUE(WaitForPhotos(3)) << Errors().toStdString();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(idsnap::test::FileBytes(form->ImageBrowser->FileName(i)) == PtpIpCamera::Numbered(picture_, i + 1))
        << i;
  EXPECT_FALSE(form->ButtonSaveHeld->isVisible());
  camera_.PressShutter();
  ASSERT_TRUE(WaitForPhotos(4)) << Errors().toStdString();
  EXPECT_TRUE(idsnap::test::FileBytes(form->ImageBrowser->FileName(3)) == PtpIpCamera::Numbered(picture_, 4));
  EXPECT_EQ(QDir(photos_).entryList(QDir::Files | QDir::Hidden).size(), 4);
  EXPECT_EQ(ErrorBoxes().size(), 3) << Errors().toStdString();

  // A RAW and JPEG shot: the room of both is asked before the next one.
  camera_.SetCaptureShots(PtpIpCamera::QuickBursts(picture_)[0].files);
  camera_.PressShutter();
  ASSERT_TRUE(WaitForPhotos(6)) << Errors().toStdString();
  EXPECT_EQ(form->Session().ExpectedShotBytes(),
            QFileInfo(form->ImageBrowser->FileName(4)).size() + QFileInfo(form->ImageBrowser->FileName(5)).size());
}

// "На компьютер и камеру" on a read-only photo disk: the shot is held, the
// user reads it is still on the card, and it is saved into another folder
// the user chooses; the card keeps its copy.
TEST_F(RealCameraEosWindowTest, AShotHeldInBothModesIsOnTheCardAndGoesToAnotherFolder) {
  idsnap::test::SmallTmpfs disk(photos_, 700);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  form->ComboBoxTransferMode->setCurrentIndex(1);
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  {
    idsnap::test::RefusingDisk refusing(disk, photos_, idsnap::test::DiskRefusal::ReadOnly);
    ASSERT_TRUE(refusing.ok());
    camera_.PressShutter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Session().HeldShotCount() == 1; }, 60000)) << Errors().toStdString();
    ASSERT_EQ(ErrorBoxes().size(), 1);
    EXPECT_TRUE(ErrorBoxes()[0].startsWith(QStringLiteral("Снимок не записан: диск с папкой снимков «") + photos_ +
                                           QStringLiteral("» доступен только для чтения.")))
        << ErrorBoxes()[0].toStdString();
    EXPECT_TRUE(ErrorBoxes()[0].endsWith(QStringLiteral("Снимок также остаётся на карте памяти камеры.")))
        << ErrorBoxes()[0].toStdString();
    const QString other = TempPath(QStringLiteral("other"));
    prompts_.folderAnswers.push_back(other);
    QTest::mouseClick(form->ButtonSaveHeldElsewhere, Qt::LeftButton);
    ASSERT_TRUE(WaitForPhotos(1)) << Errors().toStdString();
    EXPECT_EQ(QFileInfo(form->ImageBrowser->FileName(0)).path(), other);
    EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(0)), picture_);
  }
  EXPECT_EQ(form->Session().HeldShotCount(), 0);
  EXPECT_EQ(camera_.Files().size(), 1u) << "the card keeps its copy";
  EXPECT_EQ(ErrorBoxes().size(), 1) << Errors().toStdString();
}

// A shot held in the body's memory whose stated size is smaller than the
// shot comes cut: it is not saved under a shot's name but kept aside, and
// the user reads so in Russian; the session goes on.
TEST_F(RealCameraEosWindowTest, AShotThatCameCutIsKeptAsideAndTold) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  camera_.MisstateSizes(-1000);
  camera_.PressShutter();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ErrorBoxes().isEmpty(); }, 60000));
  const QString aside = QDir(photos_).filePath(QStringLiteral("261214090507.jpg.part"));
  EXPECT_EQ(ErrorBoxes()[0],
            QStringLiteral("Снимок пришёл с камеры не целиком и не сохранён как снимок. Полученная часть отложена в "
                           "файл «") +
                aside + QStringLiteral("». Сделайте снимок ещё раз."));
  EXPECT_EQ(QDir(photos_).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("261214090507.jpg.part")});
  EXPECT_EQ(idsnap::test::FileBytes(aside), picture_.left(picture_.size() - 1000));
  EXPECT_EQ(form->ImageBrowser->Count(), 0);
  EXPECT_TRUE(Connected());

  camera_.MisstateSizes(0);
  camera_.PressShutter();
  ASSERT_TRUE(WaitForPhotos(1)) << Errors().toStdString();
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(0)), picture_);
}

// A body that states more bytes than it sends for a shot in its memory:
// libgphoto2 asks for the rest again and again without end. The transfer
// that stands still is ended, the user reads in Russian that the shot did
// not come and is not on the card, no file is left, and the window closes.
// Closing while such a transfer runs ends it too.
TEST_F(RealCameraEosWindowTest, ATransferThatStandsStillIsEndedToldAndTheProgramCloses) {
  qputenv("IDSNAP_GPHOTO_STALL_MS", "3000");
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  camera_.MisstateSizes(5000);
  camera_.PressShutter();
  const QString told = QStringLiteral(
      "Камера перестала передавать снимок, и передача остановлена: снимок не получен. На карте камеры снимка нет: "
      "сделайте снимок ещё раз.");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QMessageBox* box = form->Presenter().OpenBox();
        return box && box->text().endsWith(told);
      },
      60000))
      << (form->Presenter().OpenBox() ? form->Presenter().OpenBox()->text().toStdString() : "no box");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Connected(); }, 60000));
  EXPECT_TRUE(QDir(photos_).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  qunsetenv("IDSNAP_GPHOTO_STALL_MS");

  // Again, closed while the body keeps libgphoto2 asking (the stall limit
  // far off): the close ends the transfer.
  while (QMessageBox* box = form->Presenter().OpenBox()) {
    box->close();
    QApplication::processEvents();
  }
  Connect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Connected(); }, 60000)) << Errors().toStdString();
  // The settings are read once after connecting: a read queued behind the
  // transfer would wait for the stall limit before the close is even asked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->TimerUpdateSettings.isActive(); }, 60000));
  const size_t from = camera_.Requests().size();
  camera_.PressShutter();
  ASSERT_TRUE(QTest::qWaitFor([&] { return FirstParams(ptp::kGetPartialObject, from).size() >= 100; }, 60000))
      << "libgphoto2 asks for the missing bytes again and again";
  EXPECT_TRUE(form->close());
  form.reset();
  TShutterlink::ResetForTests();
  sdk::ResetLoadersForTests();
}

// A body whose live view focuses only by hand.
// A whole JPEG with data after its end marker, as some bodies record it,
// is a shot: saved byte for byte as the camera sent it, listed, not told.
TEST_F(RealCameraEosWindowTest, AWholeJpegWithDataAfterItsEndIsSavedAsSent) {
  const QByteArray shot = picture_ + QByteArray("\x01\x02BODY-RECORD\xFF\xD8", 15) + QByteArray(2000, '\x5A');
  camera_.SetCaptureShots({{QStringLiteral("JPG"), ptp::kFormatExifJpeg, shot}});
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  camera_.PressShutter();
  ASSERT_TRUE(WaitForPhotos(1)) << Errors().toStdString();
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(0)), shot);
  EXPECT_EQ(QDir(photos_).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("261214090507.jpg")});
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << Errors().toStdString();
}

class RealCameraEosWithoutAfWindowTest : public RealCameraEosWindowTest {
 protected:
  RealCameraEosWithoutAfWindowTest() {
    camera_.RemoveOperation(ptp::kEosDoAf);
    camera_.RemoveOperation(ptp::kEosAfCancel);
    camera_.RemoveProperty(ptp::kEosDepthOfFieldPreview);
  }
};

TEST_F(RealCameraEosWithoutAfWindowTest, AutofocusAndDepthOfFieldAreGreyedOut) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  const QStringList greyed = InLiveView([](TFormViewFinderEOS& window) {
    QTest::mouseClick(window.ButtonNear1, Qt::LeftButton);  // the lens drive still goes
  });
  EXPECT_EQ(greyed, (QStringList{QStringLiteral("ComboBoxAutofocus"), QStringLiteral("ButtonAutofocus"),
                                 QStringLiteral("CheckBoxDofp")}));
  EXPECT_EQ(FirstParams(ptp::kEosDriveLens), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

// A shot held in the body's memory is fetched by libgphoto2 itself as it
// reports it: a link lost there ends the session as a pulled cable does.
TEST_F(RealCameraEosWindowTest, ATransferCutShortLeavesNoFileAndTheBodyConnectsAgain) {
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  camera_.DropNext(ptp::kGetPartialObject, 20000);
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Connected(); }, 60000)) << "the lost link ends the session";
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusText() == QStringLiteral("Камера отключена"); }, 60000))
      << form->StatusText().toStdString();
  EXPECT_TRUE(QDir(photos_).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  EXPECT_EQ(form->ImageBrowser->Count(), 0);
  // The shot held in the body's memory is lost, and the user reads so.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QMessageBox* box = form->Presenter().OpenBox();
        return box && box->text() == QStringLiteral(
                                         "Camera event-Shutdown reason not known\nСвязь с камерой прервалась, пока "
                                         "снимок передавался на компьютер: снимок не получен и в камере не "
                                         "сохранён. Проверьте кабель, подключите камеру снова и сделайте снимок "
                                         "ещё раз.");
      },
      60000))
      << (form->Presenter().OpenBox() ? form->Presenter().OpenBox()->text().toStdString() : "no box");

  Connect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Connected(); }, 60000)) << Errors().toStdString();
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  ASSERT_TRUE(WaitForPhotos(1)) << Errors().toStdString();
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(0)), picture_);
}

}  // namespace
}  // namespace remote
