/*
 * Carries live view between the main window, the facade and the two viewfinder windows. A start
 * button empties the mailbox, checks that a thread model is chosen and runs a window modally.
 * StartViewfinder publishes the thread model and the window through atomics for frames that arrive
 * on SDK threads. Each frame is decoded and painted on the GUI thread when a window is visible;
 * with the Canon model it is also offered to the mailbox. EOS frames are painted with the window's
 * rotation, zoom and histogram settings, and then its geometry, position labels and focus frames
 * are updated.
 */
#include "remote/ui/live_view_controller.h"

#include <QCoreApplication>
#include <QThread>

#include "foundation/prompts.h"
#include "remote/live_view_frame.h"
#include "remote/remote_texts.h"
#include "remote/shutterlink.h"
#include "remote/ui/form_view_finder.h"
#include "remote/ui/form_view_finder_eos.h"
#include "remote/ui/live_view_picture.h"
#include "remote/viewfinder_picture.h"

namespace remote {

namespace {

// False when no application object exists, so a frame arriving then is never painted.
bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Repaints both pictures of the EOS window when the painting ends, also by a
// camera error.
class RepaintAtEnd {
 public:
  explicit RepaintAtEnd(TFormViewFinderEOS& window) : window_(window) {}
  // Runs on every exit from UpdateVFPicOnEOSForm, early returns included.
  ~RepaintAtEnd() {
    window_.ImageLCD->update();
    window_.ImageHistogram->update();
  }

 private:
  TFormViewFinderEOS& window_;
};

}  // namespace

LiveViewController::LiveViewController(TShutterlink& link, LiveViewHost& host, QWidget* windowParent)
    : link_(link), host_(host) {
  finder_ = new TFormViewFinder(link, *this, windowParent);
  finderEOS_ = new TFormViewFinderEOS(link, *this, windowParent);
}

LiveViewController::~LiveViewController() {
  // The windows call back into this object: they go with it, closed first so
  // the viewfinder stops while the facade is still there.
  CloseWindows();
  // QPointer becomes null if the main window already destroyed a window as its child; deleting
  // null then does nothing.
  delete finder_.data();
  delete finderEOS_.data();
}

void LiveViewController::ButtonLiveViewClick() {
  host_.ApplyRemoteParamsBeforeLiveView();
  if (host_.ViewfinderEOSButtonAvailable())
    ButtonViewfinderEOSClick();
  else if (host_.ViewFinderButtonAvailable())
    ButtonViewFinderClick();
}

namespace {

bool ThreadModelChosen(LiveViewHost& host) {
  // -1 means no model is chosen; the user gets a message and no window opens.
  if (host.ViewfinderThreadIndex() >= 0) return true;
  idsnap::Prompts::Current().ShowMessageBox(texts::ChooseLiveViewModel,
                                            {idsnap::MsgButtons::OK, idsnap::MsgIcon::Information});
  return false;
}

}  // namespace

void LiveViewController::ButtonViewFinderClick() {
  // The mailbox is emptied first, so no frame from an earlier run is waiting when the window
  // opens; exec blocks until the window closes.
  mailbox_.Clear();
  if (!ThreadModelChosen(host_)) return;
  finder_->exec();
}

void LiveViewController::ButtonViewfinderEOSClick() {
  mailbox_.Clear();
  if (!ThreadModelChosen(host_)) return;
  finderEOS_->exec();
}

void LiveViewController::StartViewfinder(bool eosWindow) {
  // Index 0 is the "Canon" model; index 1, "TShutterlink", gives false.
  const bool canon = host_.ViewfinderThreadIndex() == 0;
  // Published before the first frame can arrive on an SDK thread.
  canonThread_.store(canon, std::memory_order_release);
  eosWindow_.store(eosWindow, std::memory_order_release);
  link_.RemoteStartViewfinder(canon);
  mViewFinderEnabled = true;
}

void LiveViewController::StopViewfinder() {
  link_.RemoteStopViewfinder();
  mViewFinderEnabled = false;
}

void LiveViewController::ShutterlinkViewfinderEvent(const QByteArray& Jpegdata,
                                                    const ViewfinderPositionType& Metadata) {
  // These acquire loads pair with the release stores in StartViewfinder.
  const bool canon = canonThread_.load(std::memory_order_acquire);
  const bool eos = eosWindow_.load(std::memory_order_acquire);
  QImage picture;
  // Only the GUI thread paints; the Canon model's PowerShot frames come on
  // the SDK's thread and take the mailbox alone.
  if ((eos || !canon) && OnGuiThread() &&
      ((finder_ && finder_->isVisible()) || (finderEOS_ && finderEOS_->isVisible()))) {
    picture = DecodeLiveViewFrame(Jpegdata);
    if (!picture.isNull()) {  // a frame that does not decode leaves the last one shown
      if (finder_ && finder_->isVisible()) finder_->ShowPicture(picture);
      if (finderEOS_ && finderEOS_->isVisible()) UpdateVFPicOnEOSForm(picture, Metadata);
    }
  }
  // While an earlier frame waits untaken, new frames are dropped. A frame already decoded here is
  // offered as an image, so it is not decoded twice; otherwise the raw JPEG goes in.
  if (canon && !mailbox_.Waiting()) {
    if (picture.isNull())
      mailbox_.Offer(Jpegdata, Metadata);
    else
      mailbox_.Offer(picture, Metadata);
  }
}

void LiveViewController::UpdateVFPicOnEOSForm(const QImage& JPG, const ViewfinderPositionType& Metadata) {
  TFormViewFinderEOS& w = *finderEOS_;
  RepaintAtEnd repaint(w);
  if (JPG.isNull()) return;
  LiveViewPaintRequest request;
  request.frame = JPG;
  request.metadata = Metadata;
  request.rotateVal = w.RotateVal;
  request.zoomFit = w.ZoomFit();
  request.histogram = w.HistogramOn();
  request.channel = w.Channel();
  const LiveViewPaintResult painted = PaintLiveView(w.ImageLCD->Bitmap(), w.ImageHistogram->Bitmap(), request);
  // A zero scale means nothing was placed, so geometry, labels and focus frames keep their last
  // values.
  if (painted.fit.Sx == 0) return;
  w.SetPaintedGeometry(painted.fit, JPG.size());
  if (painted.zoomFrame) w.mVFSize = TPicRect{JPG.width(), JPG.height()};
  if (Metadata.Valid) w.UpdateVFPositionLabels(Metadata);
  const AFFocusInfoType focus = link_.RemoteGetViewfinderAutofocusInfo();
  PaintFocusFrames(w.ImageLCD->Bitmap(), focus, JPG.size(), request.rotateVal, painted.fit);
}

void LiveViewController::CloseWindows() {
  // reject ends the modal exec started by the matching button handler.
  if (finder_ && finder_->isVisible()) finder_->reject();
  if (finderEOS_ && finderEOS_->isVisible()) finderEOS_->reject();
}

}  // namespace remote
