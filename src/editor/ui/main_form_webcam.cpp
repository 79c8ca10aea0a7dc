// The web camera window: its file menu item, right after the camera
// program's, and the window shown modally over this main window.

#include "editor/ui/form_web_camera.h"
#include "editor/ui/main_form.h"
#include "editor/ui/qt_video_capture.h"
#include "foundation/busy_cursor.h"
#include "journal/log_manager.h"

namespace idsnap {

namespace {

class MainFormWebCameraHost : public WebCameraHost {
 public:
  MainFormWebCameraHost(TMainForm& form, EditorContext& context) : form_(form), context_(context) {}
  OpenFileResult OpenWebPhoto(const QString& fileName) override { return form_.OpenFile(fileName); }
  QString WebFolder() override {
    const QString root = context_.AppDirectory();
    return root.isEmpty() ? QString() : root + QStringLiteral("Web/");
  }
  TLogManager* WebLog() override { return form_.LogManager(); }

 private:
  TMainForm& form_;
  EditorContext& context_;
};

}  // namespace

void TMainForm::ItemWebCameraClick() {
  MainFormWebCameraHost host(*this, *context_);
  std::unique_ptr<TFormWebCamera> window;
  {
    BusyCursor busy;
    window = std::make_unique<TFormWebCamera>(MakeVideoCapture(), host, this);
  }
  if (TLogManager* log = LogManager()) log->AddRecord(LogKind::WebCamera, LogText::WebCameraOpened());
  // Without any camera the window would only lead to an empty device list.
  if (window->FindDevices()) window->exec();
}

}  // namespace idsnap
