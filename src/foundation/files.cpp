#include "foundation/files.h"

namespace idsnap {

const QStringList& ImageLoaderExtensions() {
  static const QStringList list = {".jpg", ".jpeg", ".tif", ".gif", ".pcx", ".bmp", ".ico",  ".cur",
                                   ".png", ".dcm",  ".wmf", ".emf", ".tga", ".pxm", ".wbmp", ".jp2",
                                   ".j2k", ".dcx",  ".crw", ".psd", ".iev", ".lyr", ".all"};
  return list;
}

const QStringList& ImageFilesExt() {
  // ".CRW" stands twice: once among the loader's formats, once among the RAW ones.
  static const QStringList list = {".JPG", ".JPEG", ".TIF", ".GIF", ".PCX",  ".BMP", ".ICO", ".CUR", ".PNG", ".DCM",
                                   ".WMF", ".EMF",  ".TGA", ".PXM", ".WBMP", ".JP2", ".J2K", ".DCX", ".CRW", ".PSD",
                                   ".IEV", ".LYR",  ".ALL", ".CR2", ".CRW",  ".NEF", ".PEF", ".X3F", ".RAW", ".BAY",
                                   ".SRF", ".MRW",  ".DCR", ".DNG", ".ORF",  ".SRW", ".RAF", ".RW2", ".ARW"};
  return list;
}

const QStringList& VideoFilesExt() {
  static const QStringList list = {".3GP", ".ASF",  ".AVI", ".AVM",  ".AVS", ".DAT", ".FLV",  ".MKV", ".MOV",
                                   ".MP4", ".MPEG", ".MPG", ".NSV",  ".OGM", ".RM",  ".RMVB", ".TP",  ".TS",
                                   ".VOB", ".WMV",  ".MTS", ".M2TS", ".VRO", ".DV",  ".F4V",  ".3G2"};
  return list;
}

const QStringList& AudioFilesExt() {
  static const QStringList list = {".MP3", ".WMA", ".WAV", ".WAVE"};
  return list;
}

QString ExtractFileExt(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot < fileName.lastIndexOf(QLatin1Char('/'))) return {};
  return fileName.mid(dot);
}

bool IsImageFileExt(const QString& fileName) {
  const QString ext = ExtractFileExt(fileName).toLower();
  return !ext.isEmpty() && ImageLoaderExtensions().contains(ext);
}

bool IsFileOfKind(const QString& fileName, const QStringList& list) {
  return list.contains(ExtractFileExt(fileName).toUpper(), Qt::CaseSensitive);
}

}  // namespace idsnap
