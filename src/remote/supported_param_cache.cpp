/*
 * Stores and loads the probed parameter record as a small binary file: a four-byte tag followed by
 * the record bytes. Reading returns nothing on any mismatch so the caller probes again. Open and
 * create failures become idsnap::Exception, with the native path in the message. Writing makes the
 * folder chain first, then hands the whole byte array to WriteWholeFile.
 */
#include "remote/supported_param_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "foundation/whole_file.h"

namespace remote {

namespace {

constexpr int kMagicSize = 4;

QByteArray MagicBytes() {
  const auto magic = static_cast<uint32_t>(SupportedParamCacheMagic());
  QByteArray bytes;
  // Byte i takes bits 8i to 8i+7, so the lowest byte comes first and the tag is little-endian on
  // any host.
  for (int i = 0; i < kMagicSize; ++i) bytes.append(static_cast<char>((magic >> (8 * i)) & 0xFF));
  return bytes;
}

[[noreturn]] void CreateError(const QString& fileName, const QString& reason) {
  throw idsnap::Exception(
      QStringLiteral("EFCreateError"),
      QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason));
}

}  // namespace

int32_t SupportedParamCacheMagic() { return 317; }

QString SupportedParamCacheFileName(const QString& folder, const QString& cameraModelName, int shootingModeOrdinal) {
  QString model = cameraModelName;
  // Replacing "/" keeps the model from adding path levels: folder "c", model "A/B" and ordinal 2
  // give "c/A_B Mode2".
  model.replace(QLatin1Char('/'), QLatin1Char('_'));
  model.replace(QChar(u'\0'), QLatin1Char('_'));
  QString base = folder;
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  return base + model + QStringLiteral(" Mode") + QString::number(shootingModeOrdinal);
}

std::optional<RemoteReleaseAvailParametersType> ReadSupportedParamCache(const QString& fileName) {
  QFile file(fileName);
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly))
    throw idsnap::Exception(
        QStringLiteral("EFOpenError"),
        QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
  // A longer file is read up to its record, as the format has no length.
  const QByteArray bytes = file.read(kMagicSize + kReleaseAvailParametersSize);
  // A short read or a different leading tag counts as no cache, not as an error.
  if (bytes.size() < kMagicSize + kReleaseAvailParametersSize || !bytes.startsWith(MagicBytes())) return std::nullopt;
  return ReadReleaseAvailParameters(bytes.mid(kMagicSize));
}

void WriteSupportedParamCache(const QString& fileName, const RemoteReleaseAvailParametersType& record) {
  const QString folder = QFileInfo(fileName).absolutePath();
  if (!QDir().mkpath(folder)) CreateError(fileName, QStringLiteral("The folder cannot be made."));
  idsnap::SaveFailure failure;
  if (!idsnap::WriteWholeFile(fileName, MagicBytes() + WriteReleaseAvailParameters(record), &failure))
    CreateError(fileName, failure.detail);
}

}  // namespace remote
