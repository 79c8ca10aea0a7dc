// What the retouch editors need of the main window: the project, the
// workflow's buttons and views they press or fill after "Применить", and the
// journal. The main window implements it; tests fake it.
#pragma once

#include <QString>

namespace idsnap {
class LayeredImageView;
class TIdsnapProject;
class TLogManager;
}  // namespace idsnap

namespace idsnap::retouch {

// The editor buttons of the processing page whose captions the journal quotes.
enum class EditorButton { Retouch, Background, Clothes, Plastic };

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  virtual TIdsnapProject& IdsnapProject() = 0;
  // The format, the markup and the views after the source photo changed.
  virtual void UpdateFormat() = 0;
  // The markup's corner handles follow the new source photo.
  virtual void UpdateImageCorners() = 0;
  // The processing page's "Далее" (ButtonNext2).
  virtual void PressButtonNext2() = 0;
  // The background sub-page's "Применить" (ButtonSaveBg).
  virtual void PressButtonSaveBg() = 0;
  // The cropped photo's view (ImageCropProject).
  virtual LayeredImageView& CroppedView() = 0;
  // The caption of an editor button, as shown.
  virtual QString EditorButtonCaption(EditorButton button) const = 0;
  // Null while the journal is missing: no record.
  virtual TLogManager* LogManager() = 0;
  virtual void SetModifiedProject(bool modified) = 0;
};

}  // namespace idsnap::retouch
