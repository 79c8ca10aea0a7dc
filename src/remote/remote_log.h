// The camera program's debug log "log.txt" in its per-user folder: one line
// per entry while debug mode is on, "<short date> HH:mm:ss:<text>" and CR LF,
// in UTF-8, a line cut at 510 characters; a log grown beyond 65000 bytes
// starts afresh when opened.
#pragma once

#include <QFile>
#include <QString>

namespace remote {

// "<data root>/Orvel Software/Tetherio/", where the log, the supported-values
// cache and the shooting-parameter files lie.
QString RemoteDataFolder();

class RemoteLog {
 public:
  static constexpr qint64 kRestartBytes = 65000;
  static constexpr int kLineChars = 510;

  // Opens the log (creating it and its folder); false when it cannot be opened.
  bool Open(const QString& path);
  void Close() { file_.close(); }
  bool IsOpen() const { return file_.isOpen(); }
  QString Path() const { return file_.fileName(); }
  // Writes one line while open.
  void Write(const QString& text);

 private:
  QFile file_;
};

}  // namespace remote
