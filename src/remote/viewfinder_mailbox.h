// One live-view frame handed from an SDK thread to the GUI thread. The
// producer fills the slot only while it is empty and publishes it with a
// release store; the consumer takes it only after an acquire load saw it
// full, and empties it with a release store. One producer and one consumer:
// frames offered while one waits are dropped, so a slow display never
// queues frames.
#pragma once

#include <QByteArray>
#include <QImage>
#include <atomic>
#include <optional>

#include "remote/cam_defines.h"

namespace remote {

struct ViewfinderFrame {
  QImage picture;
  ViewfinderPositionType metadata;
};

class ViewfinderMailbox {
 public:
  // Producer side, any thread, touches no widget. Decodes `jpeg` only when
  // the slot is free; a frame that does not decode leaves it free. True
  // when the frame was posted.
  bool Offer(const QByteArray& jpeg, const ViewfinderPositionType& metadata);
  // The same for a frame already decoded.
  bool Offer(QImage picture, const ViewfinderPositionType& metadata);
  // Consumer side: the waiting frame, which empties the slot.
  std::optional<ViewfinderFrame> Take();
  // True while a frame waits.
  bool Waiting() const { return full_.load(std::memory_order_acquire); }
  // Drops a waiting frame (consumer side).
  void Clear();

 private:
  ViewfinderFrame slot_;
  std::atomic<bool> full_{false};
};

}  // namespace remote
