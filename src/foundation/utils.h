// Classless helpers every window and manager leans on: the message box and
// shell starts (through the seams, so tests never block), unique names,
// clamps, aspect fitting, file listing, small text conversions, code pages,
// known folders, Russian plural endings and random strings.
//
// Paths use "/"; where a folder is returned it ends with "/".
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "foundation/geometry.h"
#include "foundation/prompts.h"

namespace idsnap {

// --- Messages and shell ---------------------------------------------------

// The one message box of the program, captioned with the active window's
// caption (see Prompts).
MsgResult ShowMessageBox(const QString& text, MsgFlags flags = {});

// Opens a file, folder or web address with the desktop's handler. Texts with
// a URL scheme ("http:", "mailto:", "file:" …) go as they are, anything else
// is a local path. False only for an empty text: when no program takes it,
// the user is told, later, where the file is or which address to open.
bool ShellOpen(const QString& pathOrUrl);

// Starts the program with the single argument, in the program's folder.
bool ShellOpenWithParams(const QString& program, const QString& param);

// --- Names and folders ----------------------------------------------------

// folder/name.ext when free, else the first free folder/name_0.ext,
// folder/name_1.ext, … (ext includes its dot).
QString GetUniqueFileName(const QString& folder, const QString& name, const QString& ext);

// folder/name/ when no such folder exists, else the first free name_0/,
// name_1/, …; always with a trailing "/".
QString GetUniqueDirName(const QString& folder, const QString& name);

// File name without its folder and without its last extension.
QString ExtractFileNameWithoutExt(const QString& path);

// Trims control characters and blanks at both ends, then drops every
// character of "?\/:*><| (the inner blanks stay).
QString RemoveInvalidFileNameChars(const QString& text);

// The temporary root, with a trailing "/".
QString GetTempDir();

// Appends to `list` the full paths of the files in `folder` (and below it
// when recursive, depth first) whose lower-cased extension with dot is one of
// `extensions` (given lower-case, with dot). Order: as the file system lists
// them. Symbolic links to folders are not followed, so a loop cannot hang.
void FindFilesByExt(const QString& folder, QStringList& list, const QStringList& extensions, bool recursive);

// Replaces `names` with the names (not paths) of the folder's sub-folders.
void GetSubDirectories(const QString& folder, QStringList& names);

// "Clothes" when base/Clothes/ exists; else "Сlothes" (Cyrillic first
// letter) when that exists; else "Clothes".
QString GetClothesFolderName(const QString& baseFolder);

// The folders the system asks for by identifier.
enum class KnownFolder { None, Public, Documents, Pictures, Desktop, RoamingAppData };

// The older numbered folders, asked for when the identifier gives nothing.
namespace SpecialFolder {
constexpr int None = -1;
constexpr int Desktop = 0;
constexpr int Documents = 5;
constexpr int RoamingAppData = 26;
constexpr int LocalAppData = 28;
constexpr int CommonAppData = 35;  // the all-users data folder; a per-user one here
constexpr int Pictures = 39;
constexpr int CommonDocuments = 46;
}  // namespace SpecialFolder

// The folder of the identifier (not checked to exist) unless it is None;
// when that gives nothing and folderNumber >= 0, the numbered folder. With a
// trailing "/"; empty when both fail.
QString GetKnownFolderPath(int folderNumber, KnownFolder id);

// Whether a file can be written at `path`. A missing file is created
// exclusively and deleted again (true only when the deletion succeeds); an
// existing file is opened for appending and never truncated or removed.
bool IsFileWritable(const QString& path);

// --- Numbers and texts ----------------------------------------------------

// low when value < low, else high when value > high, else value: with
// crossed bounds the low one wins. ClampFloat works in single precision.
int32_t ClampInt(int32_t value, int32_t low, int32_t high);
float ClampFloat(float value, float low, float high);

// Decimal text left-padded with "0" to at least `length` characters.
QString IntToStrZero(int64_t number, int length);

// [h:]m:ss[.mmm]: minutes of the hour (two digits when asked); with hours the
// whole hours in front, unpadded and not limited to 24; with milliseconds
// "." and three digits behind. A negative duration counts as zero.
QString MillisecondsToTimeStr(bool withMilliseconds, bool withHours, bool twoDigitMinutes, int64_t milliseconds);

// Accepts "." and "," as the decimal separator whatever the locale; 0 for
// anything that is not a finite number.
double StrToFloatAnySep(const QString& text);

// Code pages by their numbers. 1251, 1252, 866, 28591 (Latin-1) and 65001
// (UTF-8) have their own tables; every other page goes through iconv, and a
// page iconv does not know gives an empty result.
namespace CodePage {
constexpr int Dos866 = 866;
constexpr int Cyrillic1251 = 1251;
constexpr int Western1252 = 1252;
constexpr int Latin1 = 28591;
constexpr int Utf8 = 65001;
}  // namespace CodePage

// Composes first; a character the code page lacks becomes its base letter
// when it decomposes into one plus accents, a lone accent is dropped, and
// anything else becomes "?".
QByteArray UnicodeToAnsiCP(const QString& text, int codePage);
// With the own tables a byte the code page leaves undefined maps to the
// control character of the same number, so it survives a round trip; through
// iconv it reads as U+FFFD. The text comes out composed.
QString AnsiCPToUnicode(const QByteArray& bytes, int codePage);

// stem + the Russian ending for `number`: form1 for 1, 21, 101…; form2 for
// 2-4, 22-24…; form5 for 0, 5-20, 25-30…
QString PluralForm(const QString& stem, int64_t number, const QString& form1, const QString& form2,
                   const QString& form5);

// `length` characters drawn uniformly from `alphabet` with the program's
// random generator; empty for an empty alphabet.
QString RandomString(const QString& alphabet, int length);

// --- Rectangles -----------------------------------------------------------

// Where a fitted rectangle sits in the room it was fitted into.
enum class HorizontalAlign { Left, Right, Center };
enum class VerticalAlign { Top, Bottom, Center };

// The largest rectangle of aspect w:h inside `rect`, aligned; `rect` itself
// when w or h is below 1.
Rect FitAspectRect(const Rect& rect, int32_t w, int32_t h, HorizontalAlign hAlign, VerticalAlign vAlign);
// The same on a floating rectangle; the fitted side is rounded to a whole
// number, the offsets are not.
FloatRect FitAspectFloatRect(const FloatRect& rect, double w, double h, HorizontalAlign hAlign, VerticalAlign vAlign);
// Centred fit, unrounded; equal aspects use the full height. `rect` itself
// when w or h is not positive.
FloatRect FitAspectFloatRectCentered(const FloatRect& rect, double w, double h);
// Width and height exchanged about the centre.
FloatRect RotateFloatRect90(const FloatRect& rect);

// The scale that fits a picture into a view: the smaller of the two ratios;
// nothing for an empty picture (the view keeps its scale).
std::optional<double> FitImage32Scale(const QSize& view, const QSize& picture);

}  // namespace idsnap
