// "Сохранение фото": the finished photo as one picture file inside a
// portal's limits in pixels and kilobytes. The search is electron_search's;
// this window holds its inputs, shows its result and saves it.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "photo/types.h"
#include "print/electron_search.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QStackedWidget;

namespace idsnap {
class TsVnSpinEdit;
class TsVnDecimalSpinEdit;
class SettingsStore;
}  // namespace idsnap

namespace idsnap::print {

// What the window reads of the photo project, the main window and the print page.
struct SaveElectronSources {
  // The finished photo the search reads; the window keeps its own copy of the whole struct, so it
  // does not depend on the caller's copy.
  Bitmap32 ElectronBitmap;  // the finished photo for electronic copies
  // Defaults to linear resampling when the caller leaves it unset.
  ResamplerKind FinalResampler = ResamplerKind::Linear;
  TFormatInfo Format;
  QString SourceFileName;
  int32_t GlobalDPI = 600;  // the resolution ElectronBitmap was cut at
  // Defaults to zero.
  double PriceSavePhoto = 0;
  // An empty std::function must not be called, so any caller has to check it first.
  std::function<void(TOrderRecord*)> SetOrderInfo;
  // Non-owning pointers that default to null; whatever they point to must outlive the window.
  TOrdersManager* Orders = nullptr;
  TLogManager* Log = nullptr;
};

// A modal Qt dialog built around the electronic-copy search: the fields hold what the window
// reads, the getters expose its controls, and Result() returns the last outcome.
class TFormSaveElectron : public QDialog {
  Q_OBJECT
 public:
  // `encoder`: null for TurboJPEG and libpng.
  TFormSaveElectron(SaveElectronSources sources, SettingsStore& store, ElectronEncoder* encoder = nullptr,
                    QWidget* parent = nullptr);
  // Declared out of line, so the destructor of the unique_ptr member is compiled where
  // ElectronEncoder is a complete type.
  ~TFormSaveElectron() override;

  bool UpdSize();
  void LoadElectrolSetting();
  void SaveElectrolSetting();
  void BtnUpdateClick();
  void BtnSaveClick();
  void BtnVideoClick();

  // Returns a reference to the member, so it stays valid only while the window exists.
  const ElectronResult& Result() const { return result_; }

  // Each getter returns a raw pointer to a child control, so callers and tests can reach it; the
  // window keeps ownership.
  QRadioButton* ButtonPageFormat() const { return ButtonPageFormat_; }
  QRadioButton* ButtonPagePixels() const { return ButtonPagePixels_; }
  QStackedWidget* PageControl() const { return PageControl_; }
  TsVnDecimalSpinEdit* VnSpinEdit1mm() const { return VnSpinEdit1mm_; }
  TsVnDecimalSpinEdit* VnSpinEdit2mm() const { return VnSpinEdit2mm_; }
  QLabel* LabelFormatUnits() const { return LabelFormatUnits_; }
  QComboBox* ComboBoxDPI() const { return ComboBoxDPI_; }
  TsVnSpinEdit* VnSpinEditWmin() const { return VnSpinEditWmin_; }
  TsVnSpinEdit* VnSpinEditWmax() const { return VnSpinEditWmax_; }
  TsVnSpinEdit* VnSpinEditHmin() const { return VnSpinEditHmin_; }
  TsVnSpinEdit* VnSpinEditHMax() const { return VnSpinEditHMax_; }
  TsVnSpinEdit* VNFileEdit1() const { return VNFileEdit1_; }
  TsVnSpinEdit* VNFileEdit2() const { return VNFileEdit2_; }
  QRadioButton* RadioButtonJPEG() const { return RadioButtonJPEG_; }
  QRadioButton* RadioButtonPNG() const { return RadioButtonPNG_; }
  QPushButton* BtnUpdate() const { return BtnUpdate_; }
  QLabel* LabelWxH() const { return LabelWxH_; }
  QLabel* LabelFSizekb() const { return LabelFSizekb_; }
  QLabel* ImagePreview() const { return ImagePreview_; }
  QCheckBox* CheckBoxSaveParam() const { return CheckBoxSaveParam_; }
  QPushButton* BtnSave() const { return BtnSave_; }
  QPushButton* BtnClose() const { return BtnClose_; }
  QPushButton* BtnVideo() const { return BtnVideo_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // QDialog::done runs whenever the dialog ends, by accept, reject or close, so this override sees
  // every ending.
  void done(int r) override;

 private:
  void ShowModePage();
  // A const member, so building a request cannot change the window's state.
  ElectronRequest Request() const;

  SaveElectronSources sources_;
  // Held by reference, so the SettingsStore must outlive the window.
  SettingsStore& store_;
  // Frees any encoder it holds when the window is destroyed.
  std::unique_ptr<ElectronEncoder> ownEncoder_;
  // Owns nothing; freeing what it points to is left to ownEncoder_ or to the caller.
  ElectronEncoder* encoder_;
  ElectronResult result_;
  // Starts at 1.
  int saveFilterIndex_ = 1;
  bool shown_ = false;

  QRadioButton* ButtonPageFormat_;
  QRadioButton* ButtonPagePixels_;
  QStackedWidget* PageControl_;
  TsVnDecimalSpinEdit* VnSpinEdit1mm_;
  TsVnDecimalSpinEdit* VnSpinEdit2mm_;
  QLabel* LabelFormatUnits_;
  QComboBox* ComboBoxDPI_;
  TsVnSpinEdit* VnSpinEditWmin_;
  TsVnSpinEdit* VnSpinEditWmax_;
  TsVnSpinEdit* VnSpinEditHmin_;
  TsVnSpinEdit* VnSpinEditHMax_;
  TsVnSpinEdit* VNFileEdit1_;
  TsVnSpinEdit* VNFileEdit2_;
  QRadioButton* RadioButtonJPEG_;
  QRadioButton* RadioButtonPNG_;
  QPushButton* BtnUpdate_;
  QLabel* LabelWxH_;
  QLabel* LabelFSizekb_;
  QLabel* ImagePreview_;
  QCheckBox* CheckBoxSaveParam_;
  QPushButton* BtnSave_;
  QPushButton* BtnClose_;
  QPushButton* BtnVideo_;
};

}  // namespace idsnap::print
