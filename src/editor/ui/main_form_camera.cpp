// The camera program: started from the file menu with this editor's path and
// hand-over token, and the photos it hands over opened here.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <utility>

#include "editor/ui/main_form.h"
#include "foundation/paths.h"
#include "foundation/process_launcher.h"
#include "foundation/prompts.h"
#include "handover/handover.h"
#include "journal/log_manager.h"

namespace idsnap {

// The camera program below the editor's program folder.
QString CameraProgramPath() { return Paths::ProgramDir() + QStringLiteral("Remote/remote"); }

void TMainForm::ItemCanonClick() {
  const QFileInfo program(CameraProgramPath());
  if (!program.isFile() || !program.isExecutable()) return;
  const QStringList arguments{QCoreApplication::applicationFilePath(), QString::number(context_->handoverToken_)};
  if (!ProcessLauncher::Current().StartDetached(program.absoluteFilePath(), arguments, program.absolutePath())) return;
  if (TLogManager* log = LogManager()) log->AddRecord(LogKind::CameraProgramStart, LogText::CameraProgramStarted());
}

void EditorContext::StartHandover(std::function<void(const handover::HandoverFrame&)> received) {
  handoverToken_ = handover::NewHandoverToken();
  handover_ = std::make_unique<handover::HandoverServer>(std::move(received));
  QString error;
  // Without the socket the editor runs on; only the camera program's photos
  // cannot reach it.
  if (handover_->Listen(handoverToken_, &error) != handover::HandoverServer::ListenResult::Listening)
    startupProblems_ << QStringLiteral("Handover: ") + error;
}

void TMainForm::ReceiveHandover(const handover::HandoverFrame& frame) {
  if (frame.dwData != handover::kPhotoPath) return;
  // Only an existing regular file: a FIFO or a device would block the loader.
  const QFileInfo photo(frame.text);
  if (!photo.exists() || !photo.isFile()) return;
  if (TLogManager* log = LogManager()) log->AddRecord(LogKind::CameraPhoto, LogText::PhotoFromCameraProgram());
  // The camera program waits for the answer, so the photo opens from the
  // loop afterwards: a save question must not hold the camera, and a photo
  // opened under a modal editor would take that editor's "Применить".
  cameraPhoto_ = frame.text;
  if (!timerCameraPhoto_) {
    timerCameraPhoto_ = new QTimer(this);
    timerCameraPhoto_->setSingleShot(true);
    connect(timerCameraPhoto_, &QTimer::timeout, this, [this] { OpenCameraPhoto(); });
  }
  timerCameraPhoto_->start(0);
}

void TMainForm::OpenCameraPhoto() {
  if (cameraPhoto_.isEmpty()) return;
  if (QApplication::activeModalWidget() || LoadInProgress()) {
    // Checked again shortly, as the review request does.
    constexpr int kModalRetryMs = 200;
    timerCameraPhoto_->start(kModalRetryMs);
    return;
  }
  // Emptied first: the road's start drops only a photo still waiting.
  const QString photo = std::exchange(cameraPhoto_, QString());
  OpenFile(photo);
}

void TMainForm::DropWaitingCameraPhoto() {
  if (cameraPhoto_.isEmpty()) return;
  const QString dropped = std::exchange(cameraPhoto_, QString());
  if (timerCameraPhoto_) timerCameraPhoto_->stop();
  Prompts::Current().ShowMessageBox(kMsgCameraPhotoNotOpened.arg(QDir::toNativeSeparators(dropped)),
                                    {MsgButtons::OK, MsgIcon::Information});
}

}  // namespace idsnap
