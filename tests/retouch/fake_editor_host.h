// The main window as the brush windows see it: counts what they ask of it.
#pragma once

#include <QDir>
#include <QString>
#include <memory>
#include <utility>

#include "foundation/ui/layered_image_view.h"
#include "journal/log_manager.h"
#include "photo/idsnap_project.h"
#include "retouch/editor_host.h"

namespace idsnap::retouch {

class FakeEditorHost : public EditorHost {
 public:
  // `own`: the window's own button, captioned `caption`; the others read "другая".
  FakeEditorHost(EditorButton own, QString caption) : own_(own), caption_(std::move(caption)) {}

  TIdsnapProject project;
  LayeredImageView cropped;
  std::unique_ptr<TLogManager> log;
  int updateFormats = 0, cornerUpdates = 0, next2Presses = 0, saveBgPresses = 0;
  bool modified = false;

  // A journal in `folder`, made when missing.
  void KeepJournalIn(const QString& folder) {
    QDir().mkpath(folder);
    log = std::make_unique<TLogManager>(folder);
  }

  TIdsnapProject& IdsnapProject() override { return project; }
  void UpdateFormat() override { ++updateFormats; }
  void UpdateImageCorners() override { ++cornerUpdates; }
  void PressButtonNext2() override { ++next2Presses; }
  void PressButtonSaveBg() override { ++saveBgPresses; }
  LayeredImageView& CroppedView() override { return cropped; }
  QString EditorButtonCaption(EditorButton button) const override {
    return button == own_ ? caption_ : QStringLiteral("другая");
  }
  TLogManager* LogManager() override { return log.get(); }
  void SetModifiedProject(bool on) override { modified = on; }

 private:
  EditorButton own_;
  QString caption_;
};

}  // namespace idsnap::retouch
