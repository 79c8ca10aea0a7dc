// The maker's formats catalogue against the studio's: which downloaded
// formats are new, which changed, and taking them over. The download is
// checked whole before it replaces "NewFormats.data".
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "photo/format_manager.h"

namespace idsnap {

inline const QString kNewFormatsFileName = QStringLiteral("NewFormats.data");
// Product-key value: CRC-32 of the last download, unsigned decimal.
inline const QString kCRCFormatsValue = QStringLiteral("CRCFormats");

// The key of one offered format.
struct TFormatNEWUPDList {
  QString FormatName;
  QString FormatCategory;
  friend bool operator==(const TFormatNEWUPDList&, const TFormatNEWUPDList&) = default;
};
using FormatKeys = std::vector<TFormatNEWUPDList>;

// Same Name and Category, exactly.
bool SameFormatKey(const TFormatInfo& a, const TFormatInfo& b);
// The fields a maker's update may change; Id, PhotoCount, PriceArray and
// IconIndex are the studio's and not compared.
bool FormatUnchanged(const TFormatInfo& a, const TFormatInfo& b);

struct FormatOffers {
  FormatKeys Changed;
  FormatKeys New;
  bool IsEmpty() const { return Changed.empty() && New.empty(); }
};
// Downloaded formats in file order: the first user format with the same key
// decides; with an empty user catalogue nothing is offered.
FormatOffers GetUPGRADEFormatFileInfo(const TFormatManager& user, const TFormatManager& download);

// Takes over the given entries into `target`: a changed format gets every
// field of the first downloaded one with that key except its own Id; a new
// one is added with a new identity. Formats only the studio has stay.
void ApplyFormatChanges(TFormatManager& target, const TFormatManager& download, const FormatKeys& changed,
                        const FormatKeys& added);

// Checks a downloaded body (a container with root "DataBase" whose formats
// all read) and writes it whole as dataFolder + "NewFormats.data". An error
// text when it is refused or cannot be written; the old file then stays.
QString StoreDownloadedFormats(const QByteArray& body, const QString& dataFolder);

}  // namespace idsnap
