// The "please wait" window: runs a long job (connecting a camera) on the GUI
// thread behind a modal window that is already on screen.
#pragma once

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

class QLabel;
class QTimer;

namespace remote {

class TFormWait : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTimerMs = 55;

  explicit TFormWait(QWidget* owner);

  QLabel* Image;
  QLabel* LabelText;
  QTimer* Timer;
  std::function<void(QObject* sender)> Work;

  // What Work threw, if anything.
  std::exception_ptr Failure() const { return failure_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void TimerTimer();

  std::exception_ptr failure_;
  bool finished_ = false;
  int waits_ = 0;
};

// Shows TFormWait (owned by `owner`, captioned `caption`, saying `text`) and
// runs `work` from it with the form as sender, then closes it. Returns the
// modal result (2, as closing a form gives), 0 when the window could not be
// shown. What `work` throws is rethrown here once the window has gone, so it
// reaches the application's handler.
int ShowWaitDialog(QWidget* owner, const QString& caption, const QString& text,
                   const std::function<void(QObject* sender)>& work);

}  // namespace remote
