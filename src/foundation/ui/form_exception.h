// The error report window: an exception that reached the program's guard is
// shown as a short report the user can copy, with a way to the maker's
// support page. Nothing is sent by itself.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace idsnap {

class TFormException : public QDialog {
  Q_OBJECT
 public:
  explicit TFormException(QWidget* parent = nullptr);

  // Appends the report's lines to the memo, one line each.
  void LoadException(const QStringList& lines);

  QLabel* LabelText = nullptr;
  QPlainTextEdit* MemoException = nullptr;
  QPushButton* ButtonSupport = nullptr;  // disabled without a site
  QPushButton* ButtonCancel = nullptr;
};

// The error report window, modal over the main window; while one report is
// open, a further one goes to stderr instead of a second window.
void ShowExceptionReport(const QStringList& lines);

}  // namespace idsnap
