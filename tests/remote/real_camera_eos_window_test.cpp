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
#include "remote/ui/form_remote.h"
#include "remote/ui/form_view_finder_eos.h"
#include "remote/ui/message_box_presenter.h"
#include "remote/ui/remote_image_browser.h"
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
    return QTest::qWaitFor([&] { return form->ImageBrowser->Count() == count; }, 15000);
  }
  std::vector<uint32_t> FirstParams(uint16_t code, size_t from = 0) {
    std::vector<uint32_t> firsts;
    const auto requests = camera_.Requests();
    for (size_t i = from; i < requests.size(); ++i)
      if (requests[i].code == code) firsts.push_back(requests[i].params.empty() ? 0 : requests[i].params[0]);
    return firsts;
  }
  static void Choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }
  // Opens live view, runs `use` on its window once a frame is painted, and
  // closes it. Answers the live-view controls that were greyed out.
  QStringList InLiveView(const std::function<void(TFormViewFinderEOS&)>& use) {
    form->ComboBoxViewfinderThread->setCurrentIndex(0);
    TFormViewFinderEOS& window = form->LiveView().FormViewFinderEOS();
    bool painted = false;
    QStringList greyed;
    QTimer::singleShot(0, [&] {
      painted = QTest::qWaitFor([&] { return window.Sx > 0; }, 10000);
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ComboBoxAv->currentText() == QStringLiteral("5.6"); }, 5000));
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
      5000))
      << form->ComboBoxWhiteBalance->currentText().toStdString();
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

// A body whose live view focuses only by hand.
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Connected(); }, 15000)) << "the lost link ends the session";
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusText() == QStringLiteral("Камера отключена"); }, 3000))
      << form->StatusText().toStdString();
  EXPECT_TRUE(QDir(photos_).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  EXPECT_EQ(form->ImageBrowser->Count(), 0);

  Connect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Connected(); }, 10000)) << Errors().toStdString();
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  ASSERT_TRUE(WaitForPhotos(1)) << Errors().toStdString();
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(0)), picture_);
}

}  // namespace
}  // namespace remote
