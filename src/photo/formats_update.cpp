/*
 * Compares a downloaded formats catalogue with the studio's, merges chosen entries, and checks a
 * downloaded file before it lands in the data folder. Formats are matched by the pair Name and
 * Category. GetUPGRADEFormatFileInfo sorts each downloaded format into New or Changed, and
 * ApplyFormatChanges copies fields into the target by the same keys. StoreDownloadedFormats writes
 * the body to a scratch folder, checks its root and that a manager loads it without error, and
 * only then writes the real file.
 */
#include "photo/formats_update.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include "foundation/paths.h"
#include "foundation/project_file.h"
#include "foundation/simplo_xml.h"
#include "foundation/whole_file.h"

namespace idsnap {

bool SameFormatKey(const TFormatInfo& a, const TFormatInfo& b) { return a.Name == b.Name && a.Category == b.Category; }

bool FormatUnchanged(const TFormatInfo& a, const TFormatInfo& b) {
  if (a.Info1 != b.Info1 || a.Info2 != b.Info2 || a.Units != b.Units || a.Grayscale != b.Grayscale || a.W != b.W ||
      a.H != b.H || a.LayoutType != b.LayoutType || a.BorderTop != b.BorderTop || a.BorderBottom != b.BorderBottom ||
      a.FrontSize != b.FrontSize || a.CornerType != b.CornerType || a.CornerW != b.CornerW || a.CornerH != b.CornerH ||
      a.PaperType != b.PaperType || a.WhiteBorder != b.WhiteBorder)
    return false;
  // The limits count when either side enables the check; with both off, differing Min and Max are
  // ignored, so FaceSizeMin 50 against 60 still compares equal.
  if ((a.FaceSizeEnabled != b.FaceSizeEnabled || a.FaceSizeEnabled) &&
      (a.FaceSizeMin != b.FaceSizeMin || a.FaceSizeMax != b.FaceSizeMax))
    return false;
  if ((a.EyesDistanceEnabled != b.EyesDistanceEnabled || a.EyesDistanceEnabled) &&
      (a.EyesDistanceMin != b.EyesDistanceMin || a.EyesDistanceMax != b.EyesDistanceMax))
    return false;
  return true;
}

FormatOffers GetUPGRADEFormatFileInfo(const TFormatManager& user, const TFormatManager& download) {
  FormatOffers offers;
  // An empty studio catalogue yields no offers at all, not every downloaded format as new.
  if (user.GetCountFormats() == 0) return offers;
  for (const auto& offered : download.Formats()) {
    const TFormatInfo* own = nullptr;
    // Only the first studio format with the key is compared, even when the catalogue holds
    // duplicates.
    for (const auto& format : user.Formats())
      if (SameFormatKey(*format, *offered)) {
        own = format.get();
        break;
      }
    const TFormatNEWUPDList key{offered->Name, offered->Category};
    if (!own)
      offers.New.push_back(key);
    else if (!FormatUnchanged(*own, *offered))
      offers.Changed.push_back(key);
  }
  return offers;
}

namespace {
const TFormatInfo* FirstWithKey(const TFormatManager& manager, const TFormatNEWUPDList& key) {
  for (const auto& format : manager.Formats())
    if (format->Name == key.FormatName && format->Category == key.FormatCategory) return format.get();
  return nullptr;
}
}  // namespace

void ApplyFormatChanges(TFormatManager& target, const TFormatManager& download, const FormatKeys& changed,
                        const FormatKeys& added) {
  for (const TFormatNEWUPDList& key : changed) {
    const TFormatInfo* source = FirstWithKey(download, key);
    if (!source) continue;
    // Every target format with the key is updated, not just the first, so duplicates in the
    // studio's catalogue all take the downloaded fields.
    for (const auto& format : target.Formats()) {
      if (format->Name != key.FormatName || format->Category != key.FormatCategory) continue;
      const int32_t id = format->Id;  // another format may hold the downloaded Id
      format->Assing(source);
      format->Id = id;
    }
  }
  for (const TFormatNEWUPDList& key : added) {
    const TFormatInfo* source = FirstWithKey(download, key);
    if (!source) continue;
    auto copy = std::make_unique<TFormatInfo>();
    copy->Assing(source);
    // AddFormat replaces the copied Id with one the target does not hold yet.
    target.AddFormat(std::move(copy));
  }
}

QString StoreDownloadedFormats(const QByteArray& body, const QString& dataFolder) {
  if (!QDir().mkpath(dataFolder)) return QStringLiteral("Cannot create \"%1\"").arg(dataFolder);
  // Read it back from a private copy first: a foreign or truncated body never
  // reaches the data folder.
  QTemporaryDir scratch(QDir(dataFolder).filePath(QStringLiteral("formats-XXXXXX")));
  if (!scratch.isValid()) return QStringLiteral("Cannot check the download");
  if (!WriteWholeFile(scratch.filePath(kNewFormatsFileName), body)) return QStringLiteral("Cannot check the download");
  try {
    TProjectFile file;
    file.SetFileName(scratch.filePath(kNewFormatsFileName));
    file.OpenFile(true);
    const TElementDocXML* root = file.GetRoot();
    const bool database = root && root->Name() == QLatin1String("DataBase");
    file.CloseFile();
    if (!database) return QStringLiteral("Not a formats database");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  TFormatManager check;
  // The trailing slash is needed because LoadFromFolder joins Folder and the file name directly.
  check.LoadFromFolder(WithTrailingSlash(scratch.path()), kNewFormatsFileName);
  // Any read error, including a damaged format partway through, refuses the whole body.
  if (!check.LastErr().isEmpty()) return check.LastErr();
  const QString target = QDir(dataFolder).filePath(kNewFormatsFileName);
  SaveFailure failure;
  if (!WriteWholeFile(target, body, &failure))
    return QStringLiteral("Cannot write \"%1\": %2").arg(target, failure.detail);
  return QString();
}

}  // namespace idsnap
