#include "retouch/ex_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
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

namespace {

// The extension of the picture format a file's first bytes show; empty when
// none is known. Outside editors choose their reader by the extension.
QString ExtensionOfContent(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.peek(16);
  if (head.startsWith("8BPS")) return QStringLiteral(".psd");
  if (head.startsWith(QByteArray("\x00\x00\x00\x0CjP  ", 10))) return QStringLiteral(".jp2");
  if (head.startsWith(QByteArray("\xFF\x4F\xFF\x51", 4))) return QStringLiteral(".j2k");
  const QByteArray format = QImageReader::imageFormat(&file);
  if (format.isEmpty()) return {};
  if (format == "jpeg") return QStringLiteral(".jpg");
  if (format == "tiff") return QStringLiteral(".tif");
  return QStringLiteral(".") + QString::fromLatin1(format);
}

// Whether a file's own extension already names the format whose extension
// its bytes show: ".jpeg" does for ".jpg", ".001" does not.
bool ExtensionNamesFormat(const QString& suffix, const QString& contentExt) {
  static const QStringList kJpeg{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                 QStringLiteral("jfif")};
  static const QStringList kTiff{QStringLiteral("tif"), QStringLiteral("tiff")};
  const QString content = contentExt.mid(1);
  for (const QStringList* names : {&kJpeg, &kTiff})
    if (names->contains(content)) return names->contains(suffix, Qt::CaseInsensitive);
  return suffix.compare(content, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString HandOutFileName(ExportVariant variant, const QString& dataFolder, const QString& sourceFile) {
  const QFileInfo source(sourceFile);
  QString name = source.completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("photo");
  QString ext = QStringLiteral(".jpg");
  if (variant == ExportVariant::SourceFile) {
    // The bytes name the copy, unless its own extension already says what
    // they are, they are of no format we know, or it names a camera RAW (most
    // of which look like TIFF at their start).
    const QString content = ExtensionOfContent(sourceFile);
    const QString suffix = source.suffix();
    const bool keep = content.isEmpty() || ExtensionNamesFormat(suffix, content) || GetRawFileKind(suffix) > 0;
    ext = !keep ? content : suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
  }
  return GetUniqueFileName(QDir(dataFolder).filePath(QStringLiteral("Temp")), name, ext);
}

bool WriteHandOutFile(ExportVariant variant, const Bitmap32* picture, const QString& sourceFile,
                      const QString& fileName) {
  if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) return false;
  if (variant == ExportVariant::SourceFile) {
    SaveFailure failure;
    if (CopyWholeFile(sourceFile, fileName, &failure)) return true;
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
