/*
 * Routes drag-and-drop on the main window's widgets and supplies the progress window of a long
 * load. InstallDropTarget attaches a DropFilter, owned by the widget, that accepts or refuses each
 * drag by its data formats. On a drop, the filter sends browser thumbnails to opening or to the
 * comparison, depending on the target, and sends desktop file lists to DropFiles. A static
 * initializer registers ShowLoadProgress with InstallLoadProgressWindow when the program loads.
 * ShowLoadProgress then blocks in a nested event loop until its `ended` callback answers true or
 * the user cancels.
 */
#include "editor/ui/open_file_widgets.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

namespace idsnap {

namespace {

// Parented to the filtered widget, so it is destroyed together with that widget.
class DropFilter : public QObject {
 public:
  DropFilter(QWidget* widget, OpenFileHost& host, DropTarget target) : QObject(widget), host_(host), target_(target) {}

 protected:
  // Drag and drop events are consumed here by returning true, so the widget's own drag handlers
  // never see them; all other events pass on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // The cast also serves DragEnter, because QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (Accepts(drag->mimeData())) {
          drag->acceptProposedAction();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drop->mimeData();
        if (!Accepts(mime)) {
          drop->ignore();
          return true;
        }
        drop->acceptProposedAction();
        // The browser format is checked before the URL list, so a drag carrying both is handled as
        // a thumbnail.
        if (mime->hasFormat(QLatin1String(kBrowserDragMime))) {
          const QString path = QString::fromUtf8(mime->data(QLatin1String(kBrowserDragMime)));
          // A Window target cannot get here with the browser format, because Accepts refuses that
          // combination.
          if (target_ == DropTarget::PhotoPage) {
            OpenBrowserFile(host_, path);
          } else if (target_ == DropTarget::Comparison) {
            if (PhotoComparison* comparison = host_.Comparison()) comparison->AddPhoto(path);
          }
        } else {
          DropFiles(host_, DroppedPaths(mime));
        }
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  // A null payload is refused. The browser format is accepted only by the photo page and the
  // comparison. Any other payload is accepted by every target as long as it carries URLs.
  bool Accepts(const QMimeData* mime) const {
    if (!mime) return false;
    if (mime->hasFormat(QLatin1String(kBrowserDragMime)))
      return target_ == DropTarget::PhotoPage || target_ == DropTarget::Comparison;
    return mime->hasUrls();
  }

  OpenFileHost& host_;
  DropTarget target_;
};

}  // namespace

// A null widget is ignored without error.
void InstallDropTarget(QWidget* widget, OpenFileHost& host, DropTarget target) {
  if (!widget) return;
  widget->setAcceptDrops(true);
  widget->installEventFilter(new DropFilter(widget, host, target));
}

namespace {

// Returns true once `ended` reports true and false after Cancel. The `ended` callback is polled
// every 10 ms from a nested event loop, so events keep flowing while the load runs.
bool ShowLoadProgress(const std::function<bool()>& ended) {
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (ended()) loop.quit();
  });
  // Parentless: the main window's updates are locked while a photo opens.
  QProgressDialog progress(kLoadProgressText, kLoadProgressCancel, 0, 0);
  progress.setObjectName(QStringLiteral("LoadProgress"));
  progress.setWindowTitle(QApplication::applicationDisplayName());
  progress.setWindowModality(Qt::ApplicationModal);
  // The window shows at once. Auto close and auto reset are off, so wasCanceled still reads true
  // after the loop has quit.
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
  progress.show();
  poll.start();
  loop.exec();
  poll.stop();
  return !progress.wasCanceled();
}

// Runs during static initialization, before main, so the progress window is registered without any
// call from the program.
const bool gProgressInstalled = [] {
  InstallLoadProgressWindow(ShowLoadProgress);
  return true;
}();

}  // namespace

}  // namespace idsnap

// Nothing calls into this file when a program drops no files: the linker is
// told to take it (and with it the progress window) all the same.
extern "C" void idsnap_open_file_widgets_linked() {}
