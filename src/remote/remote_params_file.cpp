/*
 * Reads and writes the shooting-parameter file: a little-endian length word that must equal the
 * record size, followed by the record. Reading rejects a wrong word or too few bytes with
 * ECamException, then resets every enumeration byte beyond its range to 0. Writing puts the same
 * word before the encoded record and raises a file-create error carrying the failure's detail.
 */
#include "remote/remote_params_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "foundation/whole_file.h"

namespace remote {

namespace {

template <typename E>
void Checked(E& value, int count = EnumCount<E>()) {
  // E{} is ordinal 0; e.g. with a count of 5, a stored 5 or 200 becomes 0, while 4 is kept.
  if (static_cast<int>(value) >= count) value = E{};
}

// Ordinals from a file are outside bytes: one beyond its enumeration is not used.
void CheckOrdinals(RemoteReleaseParametersType& p) {
  Checked(p.CompQuality);
  Checked(p.CompQualityPic2RAW);
  Checked(p.ImageSize);
  Checked(p.ImageSizePic2RAW);
  Checked(p.StrobeSetting);
  Checked(p.StrobeCompSetting);
  Checked(p.ImageMode);
  Checked(p.DriveMode);
  Checked(p.MLWeiMode);
  Checked(p.AFMode);
  Checked(p.AFDistance);
  Checked(p.AFFocusingPoint);
  Checked(p.AFAssistLight);
  Checked(p.WhiteBalanceSetting);
  Checked(p.PictureStyle.PictureStyle);
  // These two are counted only up to their Green member, so any byte past it reads as 0.
  Checked(p.PictureStyle.MonochromeFilter, static_cast<int>(MonochromeFilterType::MonochromeFilterGreen) + 1);
  Checked(p.PictureStyle.MonochromeTone, static_cast<int>(MonochromeToneType::MonochromeToneGreen) + 1);
  Checked(p.Contrast);
  Checked(p.ColorGain);
  Checked(p.Sharpness);
  Checked(p.ColorSpace);
  Checked(p.ISO);
  Checked(p.Av);
  Checked(p.Tv);
  Checked(p.ExposureCompensation);
  Checked(p.PhotoEffect);
  Checked(p.Beep);
}

QByteArray LengthWord() {
  const uint32_t n = kReleaseParametersSize;
  QByteArray bytes;
  // Lowest byte first: a record size of 48 gives the bytes 30 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((n >> (8 * i)) & 0xFF));
  return bytes;
}

}  // namespace

RemoteReleaseParametersType RemoteParamsFromBytes(const QByteArray& bytes, const QString& fileName) {
  std::optional<RemoteReleaseParametersType> params;
  // Both tests run before parsing, so data shorter than word plus record, or with another word,
  // never reaches the record reader; a reader that yields nothing raises the same error.
  if (bytes.size() >= kRemoteParamsFileSize && bytes.startsWith(LengthWord()))
    params = ReadReleaseParameters(bytes.mid(4, kReleaseParametersSize));
  if (!params)
    throw ECamException(QStringLiteral("Camera remote parameters file ") + fileName +
                        QStringLiteral(" is of invalid data format. Please create a new file."));
  CheckOrdinals(*params);
  return *params;
}

RemoteReleaseParametersType ReadRemoteParamsFile(const QString& fileName) {
  QFile file(fileName);
  // A file that exists but cannot be opened raises the file error with the path in native
  // separators and the platform's reason.
  if (!file.open(QIODevice::ReadOnly))
    throw idsnap::Exception(
        QStringLiteral("EFOpenError"),
        QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
  // Only the record is read, whatever the file's size claims to be.
  return RemoteParamsFromBytes(file.read(kRemoteParamsFileSize), fileName);
}

void WriteRemoteParamsFile(const QString& fileName, const RemoteReleaseParametersType& params) {
  idsnap::SaveFailure failure;
  // The record always follows a fresh length word, so a file written here passes the word test on
  // reading.
  if (!idsnap::WriteWholeFile(fileName, LengthWord() + WriteReleaseParameters(params), &failure))
    throw idsnap::Exception(
        QStringLiteral("EFCreateError"),
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), failure.detail));
}

}  // namespace remote
