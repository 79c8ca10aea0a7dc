// A main window double for the headless context (records what the context
// asks of the window and answers as scripted), and small event helpers.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <functional>
#include <vector>

#include "editor/editor_context.h"
#include "test_support.h"

namespace idsnap::test {

class RecordingHost : public MainFormHost {
 public:
  // Scripted answers.
  MainFormValues values;  // what WindowValues gives
  int page = 0;
  bool maximized = false;
  bool updateCheckRan = false;
  bool reviewShown = false;
  std::function<void()> onSave;           // what ButtonSave does
  std::function<void()> onSavePlacement;  // what saving the window's placement does

  // Calls, by name, in order.
  QStringList calls;
  std::vector<MainFormValues> applied;
  std::vector<int> helpTags;
  QStringList framesOpened;

  void LoadFormPlacement() override { calls << "LoadFormPlacement"; }
  void SaveFormPlacement() override {
    calls << "SaveFormPlacement";
    if (onSavePlacement) onSavePlacement();
  }
  void ApplyWindowValues(const MainFormValues& v) override {
    calls << "ApplyWindowValues";
    applied.push_back(v);
  }
  MainFormValues WindowValues() const override { return values; }
  int MainPageIndex() const override { return page; }
  bool IsMaximized() const override { return maximized; }
  void UpdateFormat() override { calls << "UpdateFormat"; }
  void UpdateIdsnapPreview() override { calls << "UpdateIdsnapPreview"; }
  void PageControlMainResize() override { calls << "PageControlMainResize"; }
  void ClickSave() override {
    calls << "ClickSave";
    if (onSave) onSave();
  }
  void AttachActionsPrint(print::TActionsPrint&) override { calls << "AttachActionsPrint"; }
  void SelectPageFormat(int index, bool firstSelect, bool fromTemplate) override {
    calls << QStringLiteral("SelectPageFormat %1 %2 %3").arg(index).arg(firstSelect).arg(fromTemplate);
  }
  void RunHelpAction(int tag) override { helpTags.push_back(tag); }
  void OpenFrameFile(const QString& fileName) override { framesOpened << fileName; }
  void CloseComparison() override { calls << "CloseComparison"; }
  void UpdateFormatsOnline() override { calls << "UpdateFormatsOnline"; }
  bool ShowReviewRequest() override {
    calls << "ShowReviewRequest";
    return reviewShown;
  }
  void CheckOrvelNews() override { calls << "CheckOrvelNews"; }
  void RepaintForms() override { calls << "RepaintForms"; }
  bool CheckForUpdatesAuto() override {
    calls << "CheckForUpdatesAuto";
    return updateCheckRan;
  }

  int Count(const QString& call) const { return int(calls.count(call)); }
};

// Runs the event loop until `done` or the time is up; true when done.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// A left click at `pos` of the widget, as the user gives it.
inline void LeftClick(QWidget* widget, QPoint pos) {
  const QPointF local(pos), global(widget->mapToGlobal(pos));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

}  // namespace idsnap::test
