// What every road that puts a photo into the workflow (opening a file, a
// client's photo put back from the base) asks of the main window alike. The
// roads' own hosts add what only they need; the window serves all of them
// with one object, so these are written once.
#pragma once

namespace idsnap {

class MarkupStarter;
class TIdsnapProject;

class PhotoWorkflowHost {
 public:
  virtual ~PhotoWorkflowHost() = default;

  virtual TIdsnapProject& IdsnapProject() = 0;
  // Null until the markup exists: found marks are then dropped.
  virtual MarkupStarter* Markup() = 0;
  virtual void SetModifiedProject(bool modified) = 0;

  // PageControlMain: shows a workflow page without running its change
  // handler; PageControlMainChange runs the handler with a nil sender.
  virtual void ShowPage(int index) = 0;
  virtual void PageControlMainChange() = 0;
  // The project's preview in the source view; UpdatePreview; UpdateComponents.
  virtual void ShowLoadedPhoto() = 0;
  // SEditRotate without its change handler (already limited to ±45).
  virtual void SetRotateSilently(double degrees) = 0;

  // Window updates are locked while a photo is put in (nests).
  virtual void LockWindowUpdates() = 0;
  virtual void UnlockWindowUpdates() = 0;
};

}  // namespace idsnap
