// What the retouch windows' picture programs share: a host standing in for
// the main window, a throwaway data folder, the folder the pictures go to
// and the sample portrait with a document format marked on its face.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include "foundation/bitmap32.h"
#include "foundation/paths.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/idsnap_project.h"
#include "photo/types.h"
#include "retouch/editor_host.h"

namespace idsnap::retouch::shots {

// The main window's side: only the project matters for the pictures.
class ShotHost : public EditorHost {
 public:
  explicit ShotHost(QString caption) : caption_(std::move(caption)) {}
  TIdsnapProject project;
  LayeredImageView cropped;
  TIdsnapProject& IdsnapProject() override { return project; }
  void UpdateFormat() override {}
  void UpdateImageCorners() override {}
  void PressButtonNext2() override {}
  void PressButtonSaveBg() override {}
  LayeredImageView& CroppedView() override { return cropped; }
  QString EditorButtonCaption(EditorButton) const override { return caption_; }
  TLogManager* LogManager() override { return nullptr; }
  void SetModifiedProject(bool) override {}

 private:
  QString caption_;
};

// Offscreen unless the caller chose a platform: call before the application.
inline void PreferOffscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The folder named by the first argument (here without one), made if missing.
inline QString ShotFolder() {
  const QStringList args = QCoreApplication::arguments();
  const QString folder = args.size() > 1 ? args[1] : QStringLiteral(".");
  QDir().mkpath(folder);
  return folder;
}

// The program's folder with a fresh data, settings and temporary folder.
struct ShotHome {
  QTemporaryDir dir;
  PathsOverride paths{QStringLiteral(IDSNAP_PROGRAM_DIR), dir.filePath("appdata"), dir.filePath("config"),
                      dir.filePath("tmp")};
  bool Valid() const { return dir.isValid(); }
  QString DataFolder() const { return dir.filePath("appdata"); }
};

inline Bitmap32 SamplePortrait() {
  return Bitmap32(QImage(QStringLiteral(IDSNAP_SAMPLE_PICTURE)).convertToFormat(QImage::Format_ARGB32));
}

// The sample portrait in `project` with a 35 × 45 mm format marked on its
// face; the croper keeps a pointer to `format`, which must outlive it.
inline void LoadMarkedPortrait(TIdsnapProject& project, TFormatInfo& format) {
  project.ReplaceSrcBitmap(SamplePortrait());
  format.Units = unPixels;
  format.LayoutType = ltTwoPoints;
  format.W = 350;
  format.H = 450;
  format.BorderTop = 40;
  format.BorderBottom = 130;
  TCropInfo marks;
  marks.LeftEye = {222, 178};
  marks.RightEye = {290, 178};
  marks.TopBorder = 95;
  marks.BottomBorder = 290;
  marks.CenterX = 256;
  project.Croper().SetDstFormat(&format);
  project.Croper().SetCropInfo(marks);
}

}  // namespace idsnap::retouch::shots
