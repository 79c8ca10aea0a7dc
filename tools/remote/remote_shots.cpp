// Pictures of the camera program's main window without a camera and
// connected to the simulated camera with three photos (one selected), its
// settings page, the warning when the camera refuses a chosen ISO, the EOS
// live-view window with a frame, the same window on a body without lens drive,
// autofocus modes, zoom and depth-of-field preview (its hidden settings page
// shown for the picture), each dialog, and the PowerShot live-view window on
// the simulated PowerShot, for people to look at:
//   idsnap_remote_shots [<folder>]   (the current folder by default)
// Settings, photos and the camera's scenario live in a temporary folder.
// Prints the path of every file written; exits non-zero when one fails.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/ui/form_about.h"
#include "remote/ui/form_camera_settings.h"
#include "remote/ui/form_picture_style.h"
#include "remote/ui/form_remote.h"
#include "remote/ui/form_select_camera.h"
#include "remote/ui/form_view_finder.h"
#include "remote/ui/form_view_finder_eos.h"
#include "remote/ui/form_whitebalance_shift.h"
#include "remote/ui/live_view_picture.h"
#include "remote/ui/message_box_presenter.h"
#include "remote/ui/remote_image_browser.h"
#include "remote/ui/wait_dialog.h"

using namespace remote;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QTemporaryDir temp;
  // The shipped simulated camera with a weak battery, read when its backend starts.
  const QString scenario = temp.filePath("camera.json");
  {
    QFile shipped(QStringLiteral(IDSNAP_SOURCE_DIR "/data/remote/eos-5d.json"));
    if (!shipped.open(QIODevice::ReadOnly)) return 1;
    QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonArray cameras = root.value("cameras").toArray();
    QJsonObject camera = cameras.at(0).toObject();
    camera["pictureSize"] = QJsonArray{1200, 800};
    camera["battery"] = 49;
    // Lists every ISO but takes only the one it holds (100), as a body in a
    // mode that fixes it does.
    QJsonObject properties = camera["properties"].toObject();
    QJsonObject iso = properties["0x402"].toObject();
    iso["accepts"] = QJsonArray{0x48};
    properties["0x402"] = iso;
    camera["properties"] = properties;
    cameras[0] = camera;
    root["cameras"] = cameras;
    QFile f(scenario);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(QJsonDocument(root).toJson());
  }
  qputenv("REMOTE_SIM_SCENARIO", QFile::encodeName(scenario));
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  idsnap::PathsOverride paths(QStringLiteral(IDSNAP_PROGRAM_DIR "/Remote"), temp.filePath("appdata"),
                              temp.filePath("config"), temp.filePath("tmp"));
  int failures = 0;
  auto shot = [&](QWidget& w, const QString& name) {
    w.show();
    QApplication::processEvents();
    const QString path = out.filePath(name);
    if (w.grab().save(path))
      QTextStream(stdout) << path << '\n';
    else
      ++failures;
  };
  {
    TFormRemote form({});
    form.resize(1000, 680);
    form.EditPCDirectory->setText(temp.filePath("photos"));
    shot(form, QStringLiteral("remote_no_camera.png"));

    try {
      form.ButtonStartRemoteProcessClick();
      // Each shot arrives through the camera's events and the window's timers.
      for (int i = 0; i < 3; ++i) {
        form.ButtonTakePicClick();
        QElapsedTimer waited;
        waited.start();
        while (form.ImageBrowser->Count() <= i && waited.elapsed() < 10000)
          QApplication::processEvents(QEventLoop::AllEvents, 50);
      }
    } catch (const idsnap::Exception& e) {
      QTextStream(stderr) << "camera: " << e.Message() << '\n';
      ++failures;
    }
    if (form.ImageBrowser->Count() != 3) {
      QTextStream(stderr) << "photos listed: " << form.ImageBrowser->Count() << '\n';
      ++failures;
    }
    // The thumbnails come from a worker thread.
    QElapsedTimer waited;
    waited.start();
    while (form.ImageBrowser->Loading() && waited.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    form.ImageBrowser->Select(1);
    form.ImageBrowserImageSelect(1);
    shot(form, QStringLiteral("remote_connected.png"));

    // The settings page reads the camera when shown.
    form.PageControlMain->setCurrentWidget(form.PageSettings);
    shot(form, QStringLiteral("remote_settings_page.png"));
    // The same page offering every value, not only the camera's.
    form.mCurrentCamera = AvailRemoteCamerasType::AllParameters;
    form.FillParameterLists();
    form.ButtonGetCamSetClick();
    shot(form, QStringLiteral("remote_settings_page_all_values.png"));
    form.mCurrentCamera = AvailRemoteCamerasType::ConnectedCameraParameters;
    form.FillParameterLists();
    form.ButtonGetCamSetClick();
    // "Установить" with an ISO the camera refuses: the warning, modal, is
    // pictured from inside its own loop.
    form.ComboBoxISO->setCurrentIndex(form.ComboBoxISO->findText(QStringLiteral("400")));
    bool refusalTold = false;
    QTimer::singleShot(0, &form, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      refusalTold = true;
      shot(*box, QStringLiteral("remote_setting_refused.png"));
      box->accept();
    });
    form.ButtonSetCameraSettings->click();
    if (!refusalTold) {
      QTextStream(stderr) << "no warning for the refused ISO\n";
      ++failures;
    }
    shot(form, QStringLiteral("remote_setting_refused_page.png"));
    form.PageControlMain->setCurrentWidget(form.PageFotos);
    // The EOS live-view window, modal, with a simulated frame.
    TFormViewFinderEOS& live = form.LiveView().FormViewFinderEOS();
    QTimer::singleShot(0, &form, [&] {
      QElapsedTimer painted;
      painted.start();
      while (live.Sx == 0 && painted.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
      if (live.Sx == 0) {
        QTextStream(stderr) << "no live-view frame\n";
        ++failures;
      }
      shot(live, QStringLiteral("remote_live_view_eos.png"));
      // A colour channel's histogram on a frame turned a quarter to the right.
      live.ComboBoxHistogram->setCurrentIndex(1);
      live.BtnRotateRightClick();
      painted.restart();  // a few frames at the simulated camera's rate
      while (painted.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
      shot(live, QStringLiteral("remote_live_view_eos_turned.png"));
      live.BtnRotateLeftClick();  // upright again for the next pictures
      form.LiveView().CloseWindows();
    });
    try {
      form.ButtonLiveViewClick();
    } catch (const idsnap::Exception& e) {
      QTextStream(stderr) << "live view: " << e.Message() << '\n';
      ++failures;
    }
    // A body without the live-view extras: the window asks for the lens drive
    // and then the sizes of the autofocus mode, depth-of-field preview and
    // zoom properties when it opens; the simulated camera refuses each once.
    using FailCall = uint32_t (*)(const char*, int32_t, uint32_t);
    QLibrary eds(sdk::BackendPath(sdk::SdkKind::EDS));
    const auto failCall = reinterpret_cast<FailCall>(eds.resolve("SimControlFailCall"));
    if (!failCall || failCall("EdsSendCommand", 1, 0x07) != 0 || failCall("EdsGetPropertySize", 1, 0x50) != 0 ||
        failCall("EdsGetPropertySize", 1, 0x50) != 0 || failCall("EdsGetPropertySize", 1, 0x50) != 0) {
      QTextStream(stderr) << "no faults on the simulated EOS camera\n";
      ++failures;
    } else {
      QTimer::singleShot(0, &form, [&] {
        QElapsedTimer painted;
        painted.start();
        while (painted.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
        shot(live, QStringLiteral("remote_live_view_eos_no_extras.png"));
        // The hidden page holding zoom and the preview, shown for the picture.
        live.PageControl->setCurrentIndex(1);
        shot(live, QStringLiteral("remote_live_view_eos_no_extras_settings.png"));
        live.PageControl->setCurrentIndex(0);
        form.LiveView().CloseWindows();
      });
      try {
        form.ButtonLiveViewClick();
      } catch (const idsnap::Exception& e) {
        QTextStream(stderr) << "live view without extras: " << e.Message() << '\n';
        ++failures;
      }
    }

    TFormSelectCamera select(&form);
    select.ComboBoxCameras->addItems({QStringLiteral("Canon EOS 5D Mark II"), QStringLiteral("Canon EOS 40D")});
    select.ComboBoxCameras->setCurrentIndex(0);
    shot(select, QStringLiteral("remote_select_camera.png"));
    TFormAbout about(&form);
    shot(about, QStringLiteral("remote_about.png"));
    shot(*form.FormSettings(), QStringLiteral("remote_camera_settings.png"));
    // The parameter dialogs as the connected camera filled them.
    shot(*form.FormPictureStyle(), QStringLiteral("remote_picture_style.png"));
    shot(*form.FormWhitebalanceShift(), QStringLiteral("remote_whitebalance_shift.png"));
    ShowWaitDialog(&form, QStringLiteral("Подключение..."),
                   QStringLiteral("Пожалуйста подождите...\nПодключение может занять до двух минут..."),
                   [&](QObject* sender) { shot(*static_cast<QWidget*>(sender), QStringLiteral("remote_wait.png")); });
    form.ShutterlinkEvent({EventSeverityType::EventSeverityWarning, EventEnumType::EventBatteryLevelWeak});
    QApplication::processEvents();
    if (QMessageBox* box = form.Presenter().OpenBox()) {
      shot(*box, QStringLiteral("remote_camera_warning.png"));
      box->close();
      QApplication::processEvents();
    } else {
      ++failures;
    }
    form.close();
  }
  // A PowerShot on the simulated CD camera (it goes before the EOS camera),
  // its live view drawn straight from the camera's callback.
  using Reset = uint32_t (*)(const char*);
  QLibrary cd(sdk::BackendPath(sdk::SdkKind::CD));
  const auto reset = reinterpret_cast<Reset>(cd.resolve("SimControlReset"));
  if (!reset || reset(R"({"cameras": [{"sdk": "cd", "name": "Canon PowerShot G5", "cdFaculty": "0x4000001F",
      "cdZoom": [8, 32], "frameSize": [320, 240], "frameIntervalMs": 30}]})") != 0) {
    QTextStream(stderr) << "no simulated PowerShot\n";
    return 1;
  }
  {
    TFormRemote form({});
    form.resize(1000, 680);
    form.EditPCDirectory->setText(temp.filePath("photos"));
    form.ComboBoxViewfinderThread->setCurrentIndex(1);
    try {
      form.ButtonStartRemoteProcessClick();
      TFormViewFinder& live = form.LiveView().FormViewFinder();
      QTimer::singleShot(0, &form, [&] {
        QElapsedTimer painted;
        painted.start();
        while (live.Image->Bitmap().isNull() && painted.elapsed() < 10000)
          QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (live.Image->Bitmap().isNull()) {
          QTextStream(stderr) << "no PowerShot live-view frame\n";
          ++failures;
        }
        shot(live, QStringLiteral("remote_live_view_powershot.png"));
        form.LiveView().CloseWindows();
      });
      form.ButtonLiveViewClick();
    } catch (const idsnap::Exception& e) {
      QTextStream(stderr) << "PowerShot: " << e.Message() << '\n';
      ++failures;
    }
    form.close();
  }
  return failures == 0 ? 0 : 1;
}
