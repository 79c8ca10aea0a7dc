// The main window's part of the program settings: the country shown last
// and the current document format, kept under the product key as
// "APP_Country", "APP_FmtId" and the format's sizes, so the next start opens
// on the same format even when the catalogue copy was edited meanwhile.
#pragma once

#include <QString>

namespace idsnap {

class EditorContext;
class SettingsStore;

inline const QString kAppCountry = QStringLiteral("APP_Country");
inline const QString kAppFmtId = QStringLiteral("APP_FmtId");
inline const QString kAppFmtW = QStringLiteral("APP_FmtW");
inline const QString kAppFmtH = QStringLiteral("APP_FmtH");
inline const QString kAppFmtBT = QStringLiteral("APP_FmtBT");
inline const QString kAppFmtBB = QStringLiteral("APP_FmtBB");
inline const QString kAppFmtFS = QStringLiteral("APP_FmtFS");
inline const QString kAppFmtCT = QStringLiteral("APP_FmtCT");
inline const QString kAppFmtGS = QStringLiteral("APP_FmtGS");

// The start-up problem when a stored value of the current format (%1 its
// name, %2 the value) cannot be used.
inline const QString kMsgStoredFormatRefused =
    QStringLiteral("%1: недопустимое значение %2, выбран формат по умолчанию");

// Nothing for null. ActiveCountry from "APP_Country" ("Россия" when missing
// or blank). When "APP_FmtId" names a format of the catalogue, the current
// format becomes a copy of it with the stored width, height, margins, face
// part, corner type and grayscale laid over it, bounded by CheckFormatLimits,
// and the window's UpdateFormat runs. A stored value no bound can repair
// (not a number, an unknown corner type) makes the current format the
// default one; the text returned then names it (else it is empty). A stored
// Id the catalogue lacks changes nothing. Other errors are swallowed.
QString LoadAppSettings(EditorContext* MainForm);
QString LoadAppSettings(SettingsStore& Store, EditorContext* MainForm);

// Nothing for null; writes "APP_Country" and the current format's values,
// in one write, whole or not at all. The format's values are left as they
// are when the start could not make the data folder.
void SaveAppSettings(const EditorContext* MainForm);
void SaveAppSettings(SettingsStore& Store, const EditorContext* MainForm);

}  // namespace idsnap
