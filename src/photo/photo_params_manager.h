// The adjustment managers: each binds one parameter set of the project's
// effects to its page of the main window, keeps the undo history of the
// current edit and a list of named presets in a data file. The page is
// reached through a small view interface, so managers run headless.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/data_files.h"
#include "foundation/history_base.h"
#include "foundation/photo_params.h"
#include "foundation/project_file.h"
#include "foundation/simplo_xml.h"
#include "foundation/utils.h"

namespace idsnap {

class Bitmap32;
class TIdsnapProject;

// The last entry of every preset list: settings that match no preset.
inline const QString kUserPresetName = QStringLiteral("Пользовательский");
inline const QStringList kSharpenModeNames = {QStringLiteral("Без изменений"), QStringLiteral("Небольшая резкость"),
                                              QStringLiteral("Средняя резкость"), QStringLiteral("Высокая резкость")};
inline const QStringList kAutoModeNames = {QStringLiteral("Без изменений"), QStringLiteral("Авто контраст"),
                                           QStringLiteral("Авто уровни")};

// Which kind of control raised a change; managers decide by it whether the
// settings still match a preset.
enum class ChangeSender {
  None,
  Gauge,
  ColorShape,
  ColorButton,
  CheckBox,
  SharpenCombo,
  AutoModeCombo,
  PresetCombo,
  ResetButton,
  Dropper,  // a pixel picked from the cropped photo
};

// Undo steps kept per edit.
inline constexpr int32_t kAdjustmentHistorySize = 100;

// The undo half of every adjustment manager: the history of the current
// edit, whose snapshots are copies of a parameter set. Params needs a default
// constructor and Assign.
template <typename Params>
class AdjustmentHistory {
 public:
  AdjustmentHistory() = default;
  virtual ~AdjustmentHistory() = default;
  AdjustmentHistory(const AdjustmentHistory&) = delete;
  AdjustmentHistory& operator=(const AdjustmentHistory&) = delete;

  THistoryBase History{htType1, kAdjustmentHistorySize};

 protected:
  // A snapshot of params.
  void Record(const Params& params) {
    Params snapshot;
    snapshot.Assign(params);
    History.AddRecord(std::make_unique<HistoryValue<Params>>(std::move(snapshot)));
  }
  // Steps the history; params take the snapshot it returns. False when that
  // step is not possible.
  bool StepHistory(bool undo, Params& params) {
    HistoryObject* record = undo ? History.Undo() : History.Redo();
    auto* value = dynamic_cast<HistoryValue<Params>*>(record);
    if (!value) return false;
    params.Assign(value->Value);
    return true;
  }
};

// The pattern of the managers with presets: the history half, active and
// previous settings and named presets in a data file. Params also needs Name.
template <typename Params>
class AdjustmentManager : public AdjustmentHistory<Params> {
 public:
  explicit AdjustmentManager(QString presetsFileName) : presetsFileName_(std::move(presetsFileName)) {}

  void ClearParams() { List.clear(); }

  // The active settings take the name; a copy of them joins the presets
  // (duplicate names are accepted).
  virtual void SaveActiveParams(const QString& Name) {
    ActiveParams.Name = Name;
    List.push_back(Copy(ActiveParams));
  }
  // The active settings become a copy of preset Index; an index outside
  // the list only clears the active name.
  virtual void SelectParams(int32_t Index) {
    if (Index < 0 || Index >= int32_t(List.size())) {
      ActiveParams.Name.clear();
      return;
    }
    ActiveParams.Assign(*List[size_t(Index)]);
  }
  // Every preset's name, then kUserPresetName.
  void GetParamsNames(QStringList& Strings) const {
    Strings.clear();
    for (const auto& p : List) Strings << p->Name;
    Strings << kUserPresetName;
  }
  // The first preset named like the active settings; the count of presets
  // (the kUserPresetName entry) when none is.
  int32_t GetActiveParamsIndex() const {
    for (size_t i = 0; i < List.size(); ++i)
      if (List[i]->Name == ActiveParams.Name) return int32_t(i);
    return int32_t(List.size());
  }

  // Frees the presets, then reads the presets file of Folder when it exists.
  // A damaged file keeps the presets read before the damage, and is copied
  // aside before the next save writes over it.
  void LoadFromFolder(const QString& Folder) {
    ClearParams();
    if (Folder.isEmpty()) return;
    ReadDataFile(PresetsPath(Folder), [this](const TProjectFile& file, const TElementDocXML* root) {
      for (const auto& element : root->Elements()) {
        auto params = std::make_unique<Params>();
        ReadParams(file, element.get(), *params);
        List.push_back(std::move(params));
      }
    });
  }
  // Writes the presets file anew; nothing when Folder does not exist. A
  // write that cannot be made leaves the old file, is told to the user and
  // gives false.
  bool SaveToFolder(const QString& Folder) const {
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) return false;
    return WriteDataFile(PresetsPath(Folder), QStringLiteral("DataBase"),
                         [this](TProjectFile& file, TElementDocXML* root) {
                           for (const auto& p : List)
                             WriteParams(file, file.AddElementXML(QStringLiteral("Params"), root), *p);
                         }) == FileOutcome::Done;
  }

  const QString& PresetsFileName() const { return presetsFileName_; }

  std::vector<std::unique_ptr<Params>> List;
  Params ActiveParams;
  Params PreviousParams;

 protected:
  // One preset from its element; values that are missing stay neutral.
  virtual void ReadParams(const TProjectFile& file, const TElementDocXML* element, Params& params) const = 0;
  virtual void WriteParams(TProjectFile& file, TElementDocXML* element, const Params& params) const = 0;

  static std::unique_ptr<Params> Copy(const Params& params) {
    auto copy = std::make_unique<Params>();
    copy->Assign(params);
    return copy;
  }
  // A snapshot of the active settings.
  void RecordActive() { this->Record(ActiveParams); }
  // Steps the history; the active settings take the snapshot it returns.
  bool StepActive(bool undo) { return this->StepHistory(undo, ActiveParams); }

 private:
  QString PresetsPath(const QString& Folder) const { return QDir(Folder).filePath(presetsFileName_); }

  QString presetsFileName_;
};

// The editing steps of a presets manager over one kind of the project's
// settings shown on one page (Form). Derived gives ToFormState,
// FromFormState, LeavesPresets(sender) (a change that takes the settings off
// their preset), ProjectParams() (the project's settings of this kind, null
// without a project) and RenderedPhoto().
template <typename Derived, typename Params, typename Form>
class AdjustmentEditor : public AdjustmentManager<Params> {
 public:
  AdjustmentEditor(QString presetsFileName, Form* form)
      : AdjustmentManager<Params>(std::move(presetsFileName)), form_(form) {}

  void SetForm(Form* form) { form_ = form; }

  // Start of an edit: previous and active settings become the project's,
  // the page shows them, the history restarts with one snapshot.
  void BeginPhotoParams() {
    if (Params* project = Self().ProjectParams()) {
      this->PreviousParams.Assign(*project);
      this->ActiveParams.Assign(*project);
      Self().ActiveTakenFromProject();
    }
    PhotoParamsToForm();
    this->History.Clear();
    AddToHistory();
  }
  // A control changed: the active settings take the page's values (a change
  // that LeavesPresets leaves the presets); the project takes them, renders
  // and a snapshot is recorded.
  void FormToPhotoParams(ChangeSender Sender) {
    if (form_) Derived::FromFormState(form_->ReadControls(), this->ActiveParams);
    if (Derived::LeavesPresets(Sender)) {
      // Hand-made values match no preset any more.
      this->ActiveParams.Name.clear();
      if (form_) form_->SelectPreset(this->GetActiveParamsIndex());
    }
    ProjectTakesActive();
    AddToHistory();
  }
  void PhotoParamsToForm() {
    if (!form_) return;
    form_->WriteControls(Derived::ToFormState(this->ActiveParams));
    form_->SelectPreset(this->GetActiveParamsIndex());
  }
  // End of an edit keeping the changes.
  void SavePhotoParams() { this->History.Clear(); }
  // End of an edit discarding them: the project takes the previous settings.
  void CancelPhotoParams() {
    if (Params* project = Self().ProjectParams()) {
      project->Assign(this->PreviousParams);
      if (form_) form_->ShowCroppedPhoto(Self().RenderedPhoto());
    }
    this->History.Clear();
  }
  void AddToHistory() {
    this->RecordActive();
    ShowHistoryButtons();
  }
  void Undo() { StepAndShow(true); }
  void Redo() { StepAndShow(false); }

 protected:
  Form* form_;

  // Called by BeginPhotoParams once the active settings are the project's;
  // a manager that adjusts them then hides this.
  void ActiveTakenFromProject() {}

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  void ProjectTakesActive() {
    Params* project = Self().ProjectParams();
    if (!project) return;
    project->Assign(this->ActiveParams);
    if (form_) form_->ShowCroppedPhoto(Self().RenderedPhoto());
  }
  void ShowHistoryButtons() {
    if (form_) form_->SetHistoryButtons(this->History.UndoEnabled(), this->History.RedoEnabled());
  }
  void StepAndShow(bool undo) {
    if (!this->StepActive(undo)) return;
    PhotoParamsToForm();
    ProjectTakesActive();
    ShowHistoryButtons();
  }
};

// What the brightness-contrast-colour page shows, in the units of its
// controls: gauges 0..100, combo box indices.
struct PhotoParamsFormState {
  int32_t Brightness = TPhotoParams::kNeutral;
  int32_t Contrast = TPhotoParams::kNeutral;
  int32_t Saturation = TPhotoParams::kNeutral;
  int32_t IntensityR = TPhotoParams::kNeutral;
  int32_t IntensityG = TPhotoParams::kNeutral;
  int32_t IntensityB = TPhotoParams::kNeutral;
  int32_t SharpenIndex = 0;   // kSharpenModeNames
  int32_t AutoModeIndex = 0;  // kAutoModeNames
};

// The page of the main window as the manager sees it. Writing controls must
// not call back into the manager (the window holds its UpdatingComponents).
class PhotoParamsForm {
 public:
  virtual ~PhotoParamsForm() = default;
  virtual PhotoParamsFormState ReadControls() const = 0;
  virtual void WriteControls(const PhotoParamsFormState& state) = 0;
  // Index into the names of GetParamsNames.
  virtual void SelectPreset(int32_t index) = 0;
  virtual void SetHistoryButtons(bool undoEnabled, bool redoEnabled) = 0;
  // The document photo as rendered now (null when it cannot be made).
  virtual void ShowCroppedPhoto(const Bitmap32* photo) = 0;
};

// The brightness-contrast-colour manager: presets in "BCS.data".
class TPhotoParamsManager : public AdjustmentEditor<TPhotoParamsManager, TPhotoParams, PhotoParamsForm> {
 public:
  // Either may be null; without a project or a form those steps are skipped.
  TPhotoParamsManager(TIdsnapProject* project = nullptr, PhotoParamsForm* form = nullptr);

  void SetProject(TIdsnapProject* project) { project_ = project; }

  static PhotoParamsFormState ToFormState(const TPhotoParams& params);
  // Values out of range are clamped.
  static void FromFormState(const PhotoParamsFormState& state, TPhotoParams& params);
  // A gauge, colour shape or mode combo box.
  static bool LeavesPresets(ChangeSender sender);
  TPhotoParams* ProjectParams();
  const Bitmap32* RenderedPhoto();

 protected:
  void ReadParams(const TProjectFile& file, const TElementDocXML* element, TPhotoParams& params) const override;
  void WriteParams(TProjectFile& file, TElementDocXML* element, const TPhotoParams& params) const override;

 private:
  TIdsnapProject* project_;
};

}  // namespace idsnap
