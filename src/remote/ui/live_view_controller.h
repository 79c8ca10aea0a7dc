// The main window's side of live view: the start buttons, the frames of the
// facade's viewfinder event (painted at once, or posted to the mailbox by
// the SDK's thread for the PowerShot window's timer) and the painting of an
// EOS frame into the EOS window. It makes the two windows (children of the
// main window, living as long as it) and is their link back to the main
// window; the windows keep their own controls' rules.
//
// Wiring in the main window (TFormRemote), in this order:
//   - a member `std::unique_ptr<remote::LiveViewController> liveView_;` and
//     TFormRemote implementing remote::LiveViewHost (below);
//   - in the constructor, at the live-view windows' place in the form order,
//     after the facade and ComboBoxViewfinderThread exist:
//       liveView_ = std::make_unique<remote::LiveViewController>(*Shutterlink, *this, this);
//       Shutterlink->OnViewfinderEvent = [this](const QByteArray& j, const remote::ViewfinderPositionType& m) {
//         liveView_->ShutterlinkViewfinderEvent(j, m);  // may run on an SDK thread
//       };
//   - ButtonLiveViewClick (button and menu item) -> liveView_->ButtonLiveViewClick();
//     ButtonViewFinderClick -> liveView_->ButtonViewFinderClick();
//     ButtonViewfinderEOSClick -> liveView_->ButtonViewfinderEOSClick();
//     UpdateVFPicOnEOSForm(JPG, Metadata) -> liveView_->UpdateVFPicOnEOSForm(JPG, Metadata);
//   - on disconnect and on close: liveView_->CloseWindows();
//   - in the destructor, before the facade goes: Shutterlink->OnViewfinderEvent
//     = nullptr; liveView_.reset(); (closes and deletes both windows, which
//     saves the EOS window's placement).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <atomic>

#include "remote/cam_defines.h"
#include "remote/ui/form_view_finder.h"
#include "remote/ui/form_view_finder_eos.h"
#include "remote/viewfinder_mailbox.h"

class QWidget;

namespace remote {

class TShutterlink;

// What live view needs of the main window.
class LiveViewHost {
 public:
  virtual ~LiveViewHost() = default;
  // The index of ComboBoxViewfinderThread: 0 "Canon", 1 "TShutterlink", -1 none chosen.
  virtual int ViewfinderThreadIndex() const = 0;
  // Applies the shooting-parameter controls to the camera before live view.
  virtual void ApplyRemoteParamsBeforeLiveView() = 0;
  // "Start V&iewfinder EOS" / "Start &ViewFinder PowerShot": enabled and visible.
  virtual bool ViewfinderEOSButtonAvailable() const = 0;
  virtual bool ViewFinderButtonAvailable() const = 0;
  // Presses the main window's "Сделать снимок" / "Сделать снимок без AF".
  virtual void PressTakePicture() = 0;
  virtual void PressTakePictureNoAF() = 0;
  virtual bool TakePictureNoAFVisible() const = 0;
  // The PowerShot window's zoom moved: the settings dialog's zoom track bar
  // takes the position and the main window's zoom change runs.
  virtual void ZoomTrackBarChanged(int position) = 0;
};

class LiveViewController {
 public:
  // Makes both windows as children of `windowParent` (the main window); they
  // are closed and deleted with the controller, which must go before `link`.
  LiveViewController(TShutterlink& link, LiveViewHost& host, QWidget* windowParent);
  ~LiveViewController();
  LiveViewController(const LiveViewController&) = delete;
  LiveViewController& operator=(const LiveViewController&) = delete;

  TFormViewFinder& FormViewFinder() { return *finder_; }
  TFormViewFinderEOS& FormViewFinderEOS() { return *finderEOS_; }

  // "Режим LiveView": parameters to the camera, then the EOS window when its
  // start button is available, else the PowerShot one when that is.
  void ButtonLiveViewClick();
  // Empty the mailbox; without a thread model a message, else the window, modally.
  void ButtonViewFinderClick();
  void ButtonViewfinderEOSClick();

  // The facade's viewfinder event. Painted at once (GUI thread) when the EOS
  // window runs live view or the thread model is "TShutterlink"; with the
  // "Canon" model the frame is also posted to the mailbox while it is empty,
  // which is all that happens on an SDK thread: no widget is touched there.
  void ShutterlinkViewfinderEvent(const QByteArray& Jpegdata, const ViewfinderPositionType& Metadata);
  // Paints a frame with its overlays into the EOS window (GUI thread); the
  // pictures are repainted also when the camera fails.
  void UpdateVFPicOnEOSForm(const QImage& JPG, const ViewfinderPositionType& Metadata);

  // Closes whichever window is open (disconnect, end of the program).
  void CloseWindows();

  // For the windows.
  LiveViewHost& Host() { return host_; }
  ViewfinderMailbox& Mailbox() { return mailbox_; }
  bool ViewFinderEnabled() const { return mViewFinderEnabled; }
  // Starts the viewfinder with the chosen thread model and notes which
  // window shows it, for the frames that arrive on other threads.
  void StartViewfinder(bool eosWindow);
  void StopViewfinder();

 private:
  TShutterlink& link_;
  LiveViewHost& host_;
  QPointer<TFormViewFinder> finder_;
  QPointer<TFormViewFinderEOS> finderEOS_;
  ViewfinderMailbox mailbox_;
  bool mViewFinderEnabled = false;
  std::atomic<bool> canonThread_{false};
  std::atomic<bool> eosWindow_{false};
};

}  // namespace remote
