/*
 * Appends timestamped lines to one log file until it is closed; opening again closes the previous
 * file first.
 */
#include "remote/remote_log.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "foundation/clock.h"
#include "foundation/paths.h"

namespace remote {

QString RemoteDataFolder() { return idsnap::Paths::AppDataRoot() + QStringLiteral("Orvel Software/Tetherio/"); }

bool RemoteLog::Open(const QString& path) {
  file_.close();
  QDir().mkpath(QFileInfo(path).absolutePath());
  file_.setFileName(path);
  // A missing file has size 0 and is created in append mode; one of 70000 bytes is truncated.
  const bool restart = QFileInfo(path).size() > kRestartBytes;
  const QIODevice::OpenMode mode = QIODevice::WriteOnly | (restart ? QIODevice::Truncate : QIODevice::Append);
  return file_.open(mode);
}

void RemoteLog::Write(const QString& text) {
  if (!file_.isOpen()) return;
  const QDateTime now = idsnap::Clock::Current().Now();
  QString line = QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 now.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(':') + text;
  if (line.size() > kLineChars) {
    // Never half a character beyond the basic plane.
    qsizetype cut = kLineChars;
    // A cut after a high surrogate would leave half a pair, so the line keeps 509 characters.
    if (line.at(cut - 1).isHighSurrogate()) --cut;
    line.truncate(cut);
  }
  file_.write((line + QStringLiteral("\r\n")).toUtf8());
  file_.flush();
}

}  // namespace remote
