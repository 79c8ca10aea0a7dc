#include "retouch/ex_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "foundation/process_launcher.h"
#include "foundation/utils.h"
#include "foundation/whole_file.h"
#include "imaging/picture_files.h"

namespace idsnap::retouch {

std::optional<ExportVariant> ExportVariantFromStored(int32_t stored) {
  if (stored < 1 || stored > 4) return std::nullopt;
  return ExportVariant(stored);
}

QString HandOutFileName(ExportVariant variant, const QString& dataFolder, const QString& sourceFile) {
  const QFileInfo source(sourceFile);
  QString name = source.completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("photo");
  const QString ext = variant == ExportVariant::SourceFile && !source.suffix().isEmpty()
                          ? QStringLiteral(".") + source.suffix()
                          : QStringLiteral(".jpg");
  return GetUniqueFileName(QDir(dataFolder).filePath(QStringLiteral("Temp")), name, ext);
}

bool WriteHandOutFile(ExportVariant variant, const Bitmap32* picture, const QString& sourceFile,
                      const QString& fileName) {
  if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) return false;
  if (variant == ExportVariant::SourceFile) {
    QFile in(sourceFile);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) return false;
    while (!in.atEnd()) {
      const QByteArray chunk = in.read(1 << 20);
      if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
        CancelWholeFile(out, EIO);
        break;
      }
      if (!WriteChecked(out, chunk)) break;
    }
    SaveFailure failure;
    if (FinishWholeFile(out, &failure)) return true;
    LogFailureDetail(QStringLiteral("Copying to \"%1\"").arg(fileName), failure.detail);
    return false;
  }
  if (!picture || picture->Empty()) return false;
  return SavePrintBitmap32ToFile(*picture, fileName, -1);
}

bool StartOutsideEditor(const QString& program, const QString& fileName) {
  const QFileInfo exe(program);
  if (!exe.isFile() || !exe.isExecutable()) return false;
  return ProcessLauncher::Current().StartDetached(exe.absoluteFilePath(), {QFileInfo(fileName).absoluteFilePath()},
                                                  exe.absolutePath());
}

std::optional<Bitmap32> ReadBackEditedFile(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) return std::nullopt;
  PictureLoadResult loaded = LoadPictureToBitmap32({fileName});
  if (!loaded.Ok() || loaded.bitmap.Empty()) return std::nullopt;
  return std::move(loaded.bitmap);
}

}  // namespace idsnap::retouch
