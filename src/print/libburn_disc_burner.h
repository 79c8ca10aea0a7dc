// The disc burner over libburn and libisofs: an ISO 9660 image with Joliet
// and Rock Ridge names, written through a 32 MB fifo by libburn's own
// thread; a 55 ms timer on the GUI thread polls it and raises the end.
#pragma once

#include <QString>
#include <QTimer>
#include <memory>

#include "print/disc_burning.h"

namespace idsnap::print {

class LibburnDiscBurner : public DiscBurner {
 public:
  // Drives come from libburn's scan only. `extraDrive`, for tests: one more
  // "stdio:" drive on a regular or missing file at that path.
  explicit LibburnDiscBurner(const QString& extraDrive = {});
  ~LibburnDiscBurner() override;

  QStringList Drives() override;
  bool SelectDrive(int index) override;
  bool DriveCanWrite() override;
  bool Writable() override;
  DiscKind Disc() override;
  int32_t MaxWriteSpeed() override;
  int32_t SetDeviceSpeed(int32_t readSpeed, int32_t writeSpeed) override;
  QString SetVolumeLabel(const QString& label) override;
  void SetMultisession(bool open) override;
  QStringList FoldersOnDisc() override;
  bool Start(const QString& folder, const QStringList& files) override;
  std::pair<int64_t, int64_t> Progress() override;
  void Cancel() override;
  bool WaitIdle(int milliseconds) override;
  void ReleaseDrive() override;
  QString LastError() override;

 private:
  struct State;
  void Poll();
  // Ends a write: the grown head, the error, the job freed. True when it failed.
  bool Finish();
  std::unique_ptr<State> s_;
  QTimer timer_;
};

}  // namespace idsnap::print
