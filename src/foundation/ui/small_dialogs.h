// The small modal windows several parts of the editor open: the yes/no
// question whose answer can be remembered, the three-button confirmation,
// the "file saved" window, the one-line input, the preset name, the progress
// window that runs a job, About and the full-screen view.
//
// Callers use the routines (foundation/prompt_routines.h); each goes through
// the Prompts seam, so tests answer them with ScopedPrompts and never wait in
// a modal loop. The window classes below are what the production seam shows.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "foundation/prompt_routines.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace idsnap {

// A password edit shows "•" for each character, whatever the style's mask;
// called before the echo mode is set, which takes the mask.
void SetPasswordMask(QLineEdit* edit);

// --- Windows ----------------------------------------------------------------

// The base of the windows: results are MsgResult numbers (closing the window
// gives Cancel).
class ModalForm : public QDialog {
  Q_OBJECT
 public:
  explicit ModalForm(QWidget* parent = nullptr);
  void Close(MsgResult result) { done(static_cast<int>(result)); }

 protected:
  void reject() override { Close(MsgResult::Cancel); }
};

// Yes/No with "Больше не показывать"; Esc answers No, closing Cancel.
class TFormYesNo : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormYesNo(QWidget* parent = nullptr);
  void SetMessage(const QString& text);
  bool DontShowAgain() const;

  QLabel* LabelMsg;
  QPushButton* ButtonYes;
  QPushButton* ButtonNo;
  QCheckBox* CheckBoxNoMore;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TFormConfirm : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormConfirm(QWidget* parent = nullptr);
  void Setup(const QString& caption, const QString& text, const QString& yes, const QString& no, const QString& cancel);
  // As above, with the request's list (when it has one) below the text.
  void Setup(const ConfirmRequest& request);

  QLabel* LabelText;
  // The list, scrolled when long: the text above and the buttons stay in
  // view; hidden when there is none.
  QScrollArea* ScrollDetails;
  QLabel* LabelDetails;
  QPushButton* Button1;  // Yes
  QPushButton* Button2;  // No
  QPushButton* Button3;  // Cancel

 private:
  void FitToScreen();
};

class TFormFinalSave : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormFinalSave(QWidget* parent = nullptr);
  FinalSaveChoice Choice() const { return choice_; }

  QLabel* LabelText;
  QPushButton* ButtonOpenFile;
  QPushButton* ButtonOpenFolder;

 private:
  FinalSaveChoice choice_ = FinalSaveChoice::Closed;
};

class TEditForm : public ModalForm {
  Q_OBJECT
 public:
  explicit TEditForm(QWidget* parent = nullptr);
  // Sets the window up (see Prepare) and shows it modally.
  MsgResult ShowModalEx(const QString& Title, const QString& Msg, const QString& DefaultText, bool IsPassword);
  // What ShowModalEx sets before showing.
  void Prepare(const QString& Title, const QString& Msg, const QString& DefaultText, bool IsPassword);

  // False on "OK" keeps the window open.
  TextCheck OnCheck;

  QLabel* MessageLabel;
  QLineEdit* TextEdit;
  QPushButton* ButtonOk;
  QPushButton* ButtonCancel;

 private:
  void OkClicked();
};

class TFormSavePreset : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormSavePreset(QWidget* parent = nullptr);

  // True (a preset of that name exists) on "Сохранить" shows the message and
  // keeps the window open.
  NameExists OnCheckName;

  QLabel* LabelText;
  QLineEdit* EditName;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;

 private:
  void SaveClicked();
  void UpdateButtons();
};

class TFormProgress : public ModalForm, public ProgressHost {
  Q_OBJECT
 public:
  static constexpr int kStartDelayMs = 200;

  explicit TFormProgress(QWidget* parent = nullptr);
  // Sets caption, text and job, resets the bar and shows the window modally;
  // the job starts on the first tick of TimerStart (200 ms after showing).
  // None at once when OnStart is empty.
  MsgResult ShowModalEx(const QString& Caption, const QString& Text, const ProgressJob& OnStart);

  void SetPosition(int position) override;
  void ProcessMessages() override;
  MsgResult ModalResult() const override { return modalResult_; }
  void SetModalResult(MsgResult result) override;

  QLabel* LabelText;
  QProgressBar* ProgressBar;
  QPushButton* ButtonCancel;
  QTimer TimerStart;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void Start();

  ProgressJob FOnStart;
  MsgResult modalResult_ = MsgResult::None;
};

class TFormAbout : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* parent = nullptr);

  QLabel* LabelSite;
  QLabel* LabelSupport;
  QPushButton* ButtonClose;
};

// Borderless, maximised and black; the picture centred and scaled to fit
// with smooth resampling. Any key or mouse button closes it.
class TFormFullScreen : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormFullScreen(const QImage& picture, QWidget* parent = nullptr);
  const QImage& Picture() const { return picture_; }
  // Where the picture lands in a view of `size`.
  static QRectF FitRect(const QSize& picture, const QSize& size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace idsnap
