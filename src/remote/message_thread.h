// Camera warnings shown one box at a time without blocking the main window.
// The queue lives on the GUI thread: AddMessage may be called from any thread,
// a box is non-modal, and the next one opens at least 1000 ms after the last
// one was closed.
#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "remote/camera_event_texts.h"

namespace remote {

// Opens one non-modal box (text `Caption`, title `MessageText`, icon and
// buttons from `Style`) and calls `closed` once the user has closed it.
class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  virtual void Show(const MessageQueueElementType& message, std::function<void()> closed) = 0;
};

class TMessageThread : public QObject {
  Q_OBJECT
 public:
  static constexpr int kGapMs = 1000;

  // The presenter outlives the queue.
  explicit TMessageThread(MessageBoxPresenter& presenter, QObject* parent = nullptr);
  ~TMessageThread() override;

  // Queues a copy; any thread.
  void AddMessage(const MessageQueueElementType& MessageElement);
  // Ends the queue: waits, running events, until an open box is closed, and
  // drops what is still queued.
  void Terminate();

  int QueuedCount() const;
  bool BoxOpen() const { return open_; }

 private:
  void ShowNext();

  MessageBoxPresenter& presenter_;
  mutable std::mutex lock_;
  std::deque<MessageQueueElementType> mMessageQueue;
  QTimer gap_;
  bool open_ = false;
  bool terminated_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace remote
