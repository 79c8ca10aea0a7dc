/*
 * Implements the single-slot handoff. Both Offer overloads write the slot only after an acquire
 * load has seen it empty. Take and Clear empty it and end with a release store of false.
 */
#include "remote/viewfinder_mailbox.h"

#include "remote/live_view_frame.h"

namespace remote {

bool ViewfinderMailbox::Offer(const QByteArray& jpeg, const ViewfinderPositionType& metadata) {
  // Checked before decoding, so a busy slot costs no JPEG decode; the other overload checks again
  // after decoding.
  if (full_.load(std::memory_order_acquire)) return false;
  return Offer(DecodeLiveViewFrame(jpeg), metadata);
}

bool ViewfinderMailbox::Offer(QImage picture, const ViewfinderPositionType& metadata) {
  if (picture.isNull() || full_.load(std::memory_order_acquire)) return false;
  slot_.picture = std::move(picture);
  slot_.metadata = metadata;
  // Stored last, after the slot is written, so the consumer's acquire load sees the whole picture
  // and metadata.
  full_.store(true, std::memory_order_release);
  return true;
}

std::optional<ViewfinderFrame> ViewfinderMailbox::Take() {
  if (!full_.load(std::memory_order_acquire)) return std::nullopt;
  ViewfinderFrame frame = std::move(slot_);
  slot_.picture = QImage();
  full_.store(false, std::memory_order_release);
  return frame;
}

void ViewfinderMailbox::Clear() {
  if (!full_.load(std::memory_order_acquire)) return;
  slot_.picture = QImage();
  full_.store(false, std::memory_order_release);
}

}  // namespace remote
