// The main window as the models see it: every host interface a model
// declares is served by one small adapter over the window, so the window
// itself is only a QMainWindow. Included by the window's own sources.
#pragma once

#include <QStackedWidget>
#include <QTabWidget>

#include "editor/editor_context.h"
#include "editor/open_file.h"
#include "editor/ui/main_form.h"
#include "photo/idsnap_project.h"
#include "photo/photo_params_manager.h"
#include "photo/ui/crop_markup.h"
#include "photo/ui/format_picker.h"
#include "print/client_base.h"
#include "print/paper_catalog.h"
#include "retouch/editor_host.h"

namespace idsnap {

// The roads that put a photo into the workflow: opening a file (with drops,
// the browser and the comparison) and a client's photo put back from the
// base. What both need is written once.
class TMainForm::PhotoWorkflowAdapter : public OpenFileHost, public print::ClientBaseHost {
 public:
  // Each adapter keeps only a reference to the window and forwards its calls there. All of them
  // are members of Adapters below, built from the same window.
  explicit PhotoWorkflowAdapter(TMainForm& form) : f_(form) {}

  TIdsnapProject& IdsnapProject() override { return f_.IdsnapProject(); }
  // The corner manager serves as the markup starter, so the pointer returned is never null.
  MarkupStarter* Markup() override { return &f_.CornerManager(); }
  void SetModifiedProject(bool modified) override { f_.SetModifiedProject(modified); }
  void ShowPage(int index) override { f_.ShowPage(index); }
  // Runs the page change handler with no sender, as the window's own code does after ShowPage.
  void PageControlMainChange() override { f_.PageControlMainChange(nullptr); }
  void ShowLoadedPhoto() override { f_.ShowLoadedPhoto(); }
  void SetRotateSilently(double degrees) override { f_.SetRotateSilently(degrees); }
  void LockWindowUpdates() override { f_.LockWindowUpdates(); }
  void UnlockWindowUpdates() override { f_.UnlockWindowUpdates(); }

  // Opening a file.
  TLogManager* LogManager() override { return f_.LogManager(); }
  void AddRecentPhoto(const QString& fileName) override;
  // Reads the flag straight from the context, so context_ must be set here; AddRecentPhoto, by
  // contrast, checks it first.
  bool ModifiedProject() const override { return f_.context_->ModifiedProject; }
  int PageIndex() const override { return f_.FPageControlMain->currentIndex(); }
  bool CroppedViewEmpty() const override;
  // Uses the same call with the same argument as ContextAdapter::ClickSave, so both roads save
  // alike.
  SaveImageResult SaveProjectImage() override { return f_.SaveProjectImage(-1); }
  void ResetWorkflow() override { f_.ResetWorkflow(); }
  void ShowFaceNotice(const QString& text) override { f_.ShowFaceNotice(text); }
  void ClickOpenFile2() override;
  void ShowOpenDialog() override;
  PhotoComparison* Comparison() override;
  // Each call restarts the context's timer for closing the comparison frames.
  void RestartCloseFramesTimer() override { f_.context_->StartTimer(EditorTimer::CloseFrames); }
  // Called when a photo is about to open by another road. A camera photo still waiting is dropped
  // with a notice, so it cannot replace the photo being opened.
  void OpeningPhoto() override { f_.DropWaitingCameraPhoto(); }

  // Putting a client's photo back.
  TFormatManager& FormatManager() override { return *f_.context_->FormatManager; }
  TFormatInfo& Format() override { return *f_.context_->Format; }
  void UpdateFormat() override { f_.UpdateFormat(); }
  // The result comes already mapped into the base's terms by TMainForm::LoadProjImageFile.
  print::BaseLoadResult LoadProjImageFile(const QString& FileName) override { return f_.LoadProjImageFile(FileName); }
  void ShowCroppedPhoto(const Bitmap32* photo) override { f_.ShowCroppedPhoto(photo); }

 private:
  TMainForm& f_;
};

// What the context asks of the window: its values, refreshes and timers.
class TMainForm::ContextAdapter : public MainFormHost {
 public:
  explicit ContextAdapter(TMainForm& form) : f_(form) {}

  void LoadFormPlacement() override;
  void SaveFormPlacement() override;
  void ApplyWindowValues(const MainFormValues& values) override { f_.ApplyWindowValues(values); }
  MainFormValues WindowValues() const override { return f_.WindowValues(); }
  // Gives the same index as the workflow adapter's PageIndex: the main tab's current page.
  int MainPageIndex() const override { return f_.FPageControlMain->currentIndex(); }
  bool IsMaximized() const override { return f_.isMaximized(); }
  void UpdateFormat() override { f_.UpdateFormat(); }
  void UpdateIdsnapPreview() override { f_.UpdateIdsnapPreview(); }
  void PageControlMainResize() override { f_.PageControlMainResize(); }
  // The result of the save is discarded here, whereas SaveProjectImage on the workflow adapter
  // passes it back.
  void ClickSave() override { f_.SaveProjectImage(-1); }
  void AttachActionsPrint(print::TActionsPrint& actions) override { f_.AttachActionsPrint(actions); }
  void SelectPageFormat(int Index, bool FirstSelect, bool FromTemplate) override {
    f_.SelectPageFormat(Index, FirstSelect, FromTemplate);
  }
  void RunHelpAction(int tag) override { f_.RunHelpAction(tag); }
  // The comparison's frames open their files through here.
  void OpenFrameFile(const QString& fileName) override { f_.OpenFrameFile(fileName); }
  void CloseComparison() override { f_.CloseComparison(); }
  void UpdateFormatsOnline() override { f_.UpdateFormatsOnline(); }
  bool ShowReviewRequest() override { return f_.ShowReviewRequest(); }
  void CheckOrvelNews() override { f_.CheckOrvelNews(); }
  void RepaintForms() override;
  bool CheckForUpdatesAuto() override { return f_.CheckForUpdatesAuto(); }

 private:
  TMainForm& f_;
};

// The format picker: the main window's format and, for the print sheet, the
// print page.
class TMainForm::FormatPickerAdapter : public FormatPickerHost, public PrintPageFormatHost {
 public:
  explicit FormatPickerAdapter(TMainForm& form) : f_(form) {}

  // Dereferences the context's format manager and format unchecked; both must exist whenever the
  // picker is used.
  TFormatManager& FormatManager() override { return *f_.context_->FormatManager; }
  QString ActiveCountry() const override { return f_.context_->ActiveCountry; }
  TFormatInfo& Format() override { return *f_.context_->Format; }
  void UpdateFormat() override { f_.UpdateFormat(); }
  TCropStep CropStep() const override { return f_.CropStep(); }
  // Always marks the project as modified, since this interface carries no flag.
  void SetModifiedProject() override { f_.SetModifiedProject(true); }
  // Gives focus to the same project page control that MarkupAdapter::FocusMainForm does.
  void FocusProjectPages() override { f_.FPageControlProject->setFocus(); }

  // The print sheet side of the picker: it clears the print view, then passes the chosen format on
  // to the print actions.
  void ClearPrintView() override { f_.ClearPrintView(); }
  void ChangeImageFormat(const TFormatInfo& format) override;

 private:
  TMainForm& f_;
};

// The markup manager's views, handles and pages.
class TMainForm::MarkupAdapter : public MarkupHost {
 public:
  explicit MarkupAdapter(TMainForm& form) : f_(form) {}

  TIdsnapProject& IdsnapProject() override { return f_.IdsnapProject(); }
  LayeredImageView* ImageProject() override { return f_.FImageProject; }
  LayeredImageView* ImageEyeCrop() override { return f_.FImageEyeCrop; }
  // Corner handles come from the window by id; the markup manager itself keeps none.
  CornerHandle* Corner(CornerId id) override { return f_.Corner(id); }
  void UpdateFormat() override { f_.UpdateFormat(); }
  void MarksAdjusted() override { f_.MarksAdjusted(); }
  void UpdatePreview() override { f_.UpdatePreview(); }
  void PageCrop1Show() override { f_.PageCrop1Show(); }
  void SetModifiedProject(bool modified) override { f_.SetModifiedProject(modified); }
  void SetRotateSilently(double degrees) override { f_.SetRotateSilently(degrees); }
  // True shows kFaceNotDetected. False sends an empty text to the same notice.
  void ShowFaceNotDetected(bool show) override { f_.ShowFaceNotice(show ? kFaceNotDetected : QString()); }
  void ShowPage(int index) override { f_.ShowPage(index); }
  void ShowCropPage(int index) override;
  void ClearCroppedView() override;
  void FocusMainForm() override { f_.FPageControlProject->setFocus(); }

 private:
  TMainForm& f_;
};

// The basic adjustment's page as the brightness-contrast-colour manager's form.
class TMainForm::PhotoParamsAdapter : public PhotoParamsForm {
 public:
  explicit PhotoParamsAdapter(TMainForm& form) : f_(form) {}

  // The adjustment manager reads and writes the page only in terms of PhotoParamsFormState, so the
  // page's widgets stay the window's own.
  PhotoParamsFormState ReadControls() const override { return f_.ReadControls(); }
  void WriteControls(const PhotoParamsFormState& state) override { f_.WriteControls(state); }
  void SelectPreset(int32_t index) override { f_.SelectPreset(index); }
  // The undo and redo buttons are enabled from the manager's history state after each change.
  void SetHistoryButtons(bool undoEnabled, bool redoEnabled) override {
    f_.SetHistoryButtons(undoEnabled, redoEnabled);
  }
  // The adjusted photo is shown through the same call the background panel uses.
  void ShowCroppedPhoto(const Bitmap32* photo) override { f_.ShowCroppedPhoto(photo); }

 private:
  TMainForm& f_;
};

// The print page's paper button as the paper picker's sender.
class TMainForm::PaperAdapter : public print::PaperFormatSender {
 public:
  explicit PaperAdapter(TMainForm& form) : f_(form) {}

  // The paper picker reads the current index and caption here, and reports a new choice back
  // through PaperChosen.
  int PaperIndex() const override { return f_.PaperIndex(); }
  QString PaperCaption() const override { return f_.PaperCaption(); }
  void PaperChosen(int index) override { f_.PaperChosen(index); }

 private:
  TMainForm& f_;
};

// What the retouch, background, clothes, plastic and outside editors press
// and fill after "Применить".
class TMainForm::RetouchAdapter : public retouch::EditorHost {
 public:
  explicit RetouchAdapter(TMainForm& form) : f_(form) {}

  TIdsnapProject& IdsnapProject() override { return f_.IdsnapProject(); }
  void UpdateFormat() override { f_.UpdateFormat(); }
  // The image corners are redrawn through the corner manager once an editor has changed the photo.
  void UpdateImageCorners() override { f_.CornerManager().UpdateImageCorners(); }
  // Editors trigger the Next2 step and the background apply as if the user had clicked, so the
  // follow-up steps run through the same handlers.
  void PressButtonNext2() override { f_.ButtonNext2Click(); }
  // Applies the background sub-page by the same road as the panel's apply button.
  void PressButtonSaveBg() override { f_.ApplyEditorSubPage(kEditorBackground); }
  // The editors get the cropped view by reference, so FImageCropProject must exist while any
  // editor is open.
  LayeredImageView& CroppedView() override { return *f_.FImageCropProject; }
  QString EditorButtonCaption(retouch::EditorButton button) const override { return f_.EditorButtonCaption(button); }
  TLogManager* LogManager() override { return f_.LogManager(); }
  void SetModifiedProject(bool modified) override { f_.SetModifiedProject(modified); }

 private:
  TMainForm& f_;
};

// One of each adapter, all built from the same window. Members are initialised in declaration
// order, which this list follows; since each one only stores a reference, the order has no further
// effect.
struct TMainForm::Adapters {
  explicit Adapters(TMainForm& form)
      : workflow(form),
        context(form),
        formatPicker(form),
        markup(form),
        photoParams(form),
        paper(form),
        editors(form) {}
  PhotoWorkflowAdapter workflow;
  ContextAdapter context;
  FormatPickerAdapter formatPicker;
  MarkupAdapter markup;
  PhotoParamsAdapter photoParams;
  PaperAdapter paper;
  RetouchAdapter editors;
};

}  // namespace idsnap
