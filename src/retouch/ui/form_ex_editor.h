// The window "Внешний редактор": four ways of handing the photo to the
// outside editor program and, for two of them, taking the edited file back.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "retouch/editor_host.h"
#include "retouch/ex_editor.h"
#include "retouch/source_hand_back.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace idsnap::retouch {

class TFormExEditor : public QDialog {
  Q_OBJECT
 public:
  // `dataFolder`: the per-user data folder whose "Temp/" takes the files.
  // A remembered variant is pressed here; when it completes the window's
  // result is already Accepted and it need not be shown.
  TFormExEditor(EditorHost& host, const QString& dataFolder, QWidget* parent = nullptr);
  // Deletes the hand-out file of variants 3 and 4.
  ~TFormExEditor() override;

  // A variant's button.
  void Send(ExportVariant variant);
  // "Обновить".
  void ButtonOKClick();

  const QString& WaitFileName() const { return FWaitFileName; }
  QPushButton* ButtonExport(ExportVariant variant) const { return buttonExport_[size_t(int(variant) - 1)]; }
  QStackedWidget* Pages() const { return pages_; }
  QWidget* PageVariants() const { return FPageVariants; }
  QWidget* PageWait() const { return FPageWait; }
  QCheckBox* CheckBoxForever() const { return FCheckBoxForever; }
  QPushButton* ButtonOK() const { return FButtonOK; }
  QPushButton* ButtonCancel() const { return FButtonCancel; }
  QLabel* LabelWarning() const { return FLabelWarning; }
  QWidget* PanelInfoHint() const { return FPanelInfoHint; }

  static constexpr int kPreviewSide = 46;
  static constexpr int kSourcePreviewLoad = 480;

 private:
  void BuildControls();
  void UpdatePageButtons();
  void UpdateExportPreviews();
  const Bitmap32* VariantPicture(ExportVariant variant) const;

  EditorHost& host_;
  QString dataFolder_;
  QString FWaitFileName;
  SourceCopy sent_;  // the photo as it was when the file for return was handed out
  QStackedWidget* pages_ = nullptr;
  QWidget* FPageVariants = nullptr;
  QWidget* FPageWait = nullptr;
  std::array<QPushButton*, 4> buttonExport_{};
  QCheckBox* FCheckBoxForever = nullptr;
  QPushButton* FButtonOK = nullptr;
  QPushButton* FButtonCancel = nullptr;
  QLabel* FLabelWarning = nullptr;
  QWidget* FPanelInfoHint = nullptr;
};

// ButtonEditor6Click's last step: the window, shown modally unless a
// remembered variant already completed.
void OpenExEditor(EditorHost& host, const QString& dataFolder, QWidget* parent);

}  // namespace idsnap::retouch
