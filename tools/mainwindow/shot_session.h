// The editor's main window off screen with the first sample photo open, for
// the programs that take pictures of it:
//   <program> [folder] [width height]
// Settings and data go to a temporary folder, so the user's own are never
// touched; the pictures go to the folder (the current one by default).
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>
#include <optional>

#include "foundation/paths.h"

class QWidget;

namespace idsnap {
class TMainForm;
class TFormSelectFormats;
}  // namespace idsnap

namespace shots {

// Lets the window finish what the last step queued.
void Settle();

class Session {
 public:
  // Reads the arguments; the window is defaultHeight high unless they say.
  explicit Session(int defaultHeight);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sets up the settings (no face detection: marks are placed by hand), shows
  // the window and opens the sample; 0 when it is open, else the program's
  // exit code (2: no temporary or output folder, 1: the photo did not open).
  int Open();
  idsnap::TMainForm& Form() { return *form_; }
  // Settles, then writes a picture of widget into the folder and says where;
  // a failed write makes Result() 1.
  void Save(QWidget* widget, const QString& name);
  int Result() const { return result_; }

 private:
  QDir folder_;
  int width_;
  int height_;
  QTemporaryDir home_;
  std::optional<idsnap::PathsOverride> paths_;
  std::unique_ptr<idsnap::TMainForm> form_;
  std::unique_ptr<idsnap::TFormSelectFormats> picker_;
  QTextStream out_;
  int result_ = 0;
  bool started_ = false;
};

}  // namespace shots
