// Metafiles are rendered by our helper programs (see
// imaging/metafile/metafile_render.h), one per converter, each in its own
// process under a memory and time limit: the converters clash by symbol, and
// a hostile drawing costs at most the limits before it is refused.
#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "foundation/exception.h"
#include "foundation/process_launcher.h"
#include "imaging/metafile/metafile_render.h"
#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"

namespace idsnap {

namespace {

const QString kMetafileError = QStringLiteral("EMetafileError");

QMutex gFolderMutex;
QString gHelperFolder;

QString HelperFolder() {
  QMutexLocker lock(&gFolderMutex);
  if (!gHelperFolder.isEmpty()) return gHelperFolder;
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

uint32_t U32At(const QByteArray& data, qsizetype offset) {
  uint32_t v;
  std::memcpy(&v, data.constData() + offset, 4);
  return qFromLittleEndian(v);
}

}  // namespace

void SetMetafileHelperFolder(const QString& folder) {
  QMutexLocker lock(&gFolderMutex);
  gHelperFolder = folder;
}

namespace picture_files {

namespace {

// The helper's limits: the picture it may make, heap for that and for the
// drawing, and time by the size of the file and of the picture.
Bitmap32 RenderInHelper(const char* program, const QByteArray& data, int width, int height) {
  if (data.size() > metafile::kMaxMetafileBytes)
    throw Exception(kTooLargeError, QStringLiteral("Metafile is too large"));
  const int64_t maxPixels = metafile::MetafilePixelLimit(width, height);
  const int64_t pictureBytes = maxPixels * 4;
  ProcessRun run;
  run.program = QDir(HelperFolder()).filePath(QString::fromLatin1(program));
  run.arguments = {QString::number(width), QString::number(height), QString::number(maxPixels)};
  run.input = data;
  run.memoryBytes = (int64_t(256) << 20) + 3 * pictureBytes;
  // Processor time bounds the work: a drawing that needs more is refused. A
  // busy machine stretches the wall clock, which only has to catch a helper
  // that hangs.
  run.cpuMs = int(std::min<int64_t>(60000, 5000 + data.size() / 64 + pictureBytes / (16 << 20) * 1000));
  run.timeoutMs = 4 * run.cpuMs;
  run.maxOutputBytes = 12 + maxPixels * 4;
  const ProcessResult result = ProcessLauncher::Current().Run(run);
  switch (result.end) {
    case ProcessEnd::Exited:
      break;
    case ProcessEnd::FailedToStart:
      throw Exception(kMetafileError, QStringLiteral("Cannot start %1").arg(run.program));
    case ProcessEnd::TimedOut:
      throw Exception(kMetafileError, QStringLiteral("Metafile takes too long to render"));
    case ProcessEnd::Crashed:
    case ProcessEnd::OutputTooLarge:
      throw Exception(kMetafileError, QStringLiteral("Cannot render the metafile"));
  }
  if (result.exitCode != 0) {
    // The helper's reason is its last line; Qt's warnings come before it.
    const QStringList lines = QString::fromUtf8(result.errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString reason = lines.isEmpty() ? QString() : lines.last().trimmed();
    throw Exception(kMetafileError, reason.isEmpty() ? QStringLiteral("Cannot render the metafile") : reason);
  }
  const QByteArray& out = result.output;
  if (out.size() < 12 || !out.startsWith("IDSM"))
    throw Exception(kMetafileError, QStringLiteral("Cannot render the metafile"));
  const uint32_t w = U32At(out, 4), h = U32At(out, 8);
  CheckPictureSize(w, h);
  if (int64_t(w) * h > maxPixels || out.size() != 12 + qsizetype(w) * h * 4)
    throw Exception(kMetafileError, QStringLiteral("Cannot render the metafile"));
  Bitmap32 bitmap = UninitialisedBitmap(int(w), int(h));
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(bitmap.ScanLine(int(y)), out.constData() + 12 + qsizetype(y) * w * 4, size_t(w) * 4);
  return bitmap;
}

}  // namespace

Bitmap32 RenderEmf(const QByteArray& data, int width, int height) {
  if (!IsEmf(data)) return {};
  return RenderInHelper("idsnap-metafile-emf", data, width, height);
}

Bitmap32 RenderWmf(const QByteArray& data, int width, int height) {
  if (!IsWmf(data)) return {};
  return RenderInHelper("idsnap-metafile-wmf", data, width, height);
}

}  // namespace picture_files

}  // namespace idsnap
