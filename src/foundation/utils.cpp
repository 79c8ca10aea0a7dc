/*
 * Gathers the editor's small helpers: opening paths and addresses through the shell, picking free
 * file and folder names, mapping folder identifiers to standard locations, probing writability,
 * formatting numbers and times, converting text to and from code pages, plural endings, random
 * strings and aspect-fitting of rectangles. Text conversion takes one of three routes: UTF-8
 * through Qt, four single-byte pages through built-in tables, and every other page through iconv
 * with UTF-32LE in between. The table and iconv routes share EncodeText's fallback rules, so both
 * replace characters a page lacks in the same way.
 */
#include "foundation/utils.h"

#include <iconv.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <limits>

#include "foundation/failure_texts.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "foundation/process_launcher.h"

namespace idsnap {

// --- Messages and shell ---------------------------------------------------

MsgResult ShowMessageBox(const QString& text, MsgFlags flags) { return Prompts::Current().ShowMessageBox(text, flags); }

bool ShellOpen(const QString& pathOrUrl) {
  if (pathOrUrl.isEmpty()) return false;
  // Two letters at least, so nothing mistakes a drive-like "c:" for a scheme.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  QUrl url;
  if (scheme.match(pathOrUrl).hasMatch())
    url = QUrl(pathOrUrl, QUrl::TolerantMode);
  else if (pathOrUrl.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    url = QUrl(QStringLiteral("http://") + pathOrUrl, QUrl::TolerantMode);
  else
    url = QUrl::fromLocalFile(pathOrUrl);
  if (url.isLocalFile())
    OpenOrTellWhere(url.toLocalFile(), QStringLiteral("Не удалось открыть файл."));
  else
    OpenPageOrTellAddress(url);
  return true;
}

// The parameter always goes as exactly one argument, even when empty, and the program starts in
// its own folder.
bool ShellOpenWithParams(const QString& program, const QString& param) {
  if (program.isEmpty()) return false;
  return ProcessLauncher::Current().StartDetached(program, {param}, QFileInfo(program).absolutePath());
}

// --- Names and folders ----------------------------------------------------

namespace {

// Any entry counts as taken: a folder of that name blocks a file as well.
bool Taken(const QString& path) { return QFileInfo::exists(path); }

// The extension runs from the last dot of the name part, dot included.
QString LowerExtension(const QString& fileName) {
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : fileName.mid(dot).toLower();
}

}  // namespace

QString GetUniqueFileName(const QString& folder, const QString& name, const QString& ext) {
  const QString base = WithTrailingSlash(folder);
  QString path = base + name + ext;
  for (int i = 0; Taken(path) && i < std::numeric_limits<int>::max(); ++i)
    path = base + name + QLatin1Char('_') + QString::number(i) + ext;
  return path;
}

// Same numbering as GetUniqueFileName without an extension; the result always ends in '/'.
QString GetUniqueDirName(const QString& folder, const QString& name) {
  const QString base = WithTrailingSlash(folder);
  QString path = base + name;
  for (int i = 0; Taken(path) && i < std::numeric_limits<int>::max(); ++i)
    path = base + name + QLatin1Char('_') + QString::number(i);
  return path + QLatin1Char('/');
}

// Only '/' separates folders, and the last dot of the name part decides: "a/archive.tar.gz" gives
// "archive.tar", and ".hidden" gives an empty name because its dot is at position 0.
QString ExtractFileNameWithoutExt(const QString& path) {
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

// Trimming comes before removal, so a blank exposed by a removed character stays: " a?" gives "a"
// but "a ?" gives "a ". Inner blanks are kept unless listed as invalid.
QString RemoveInvalidFileNameChars(const QString& text) {
  // Everything up to the blank (control characters too) counts as blank.
  int from = 0, to = text.size();
  while (from < to && text[from].unicode() <= 0x20) ++from;
  while (to > from && text[to - 1].unicode() <= 0x20) --to;
  static const QString invalid = QStringLiteral("\"?\\/:*><|");
  QString result;
  result.reserve(to - from);
  for (int i = from; i < to; ++i)
    if (!invalid.contains(text[i])) result += text[i];
  return result;
}

QString GetTempDir() { return Paths::TempRoot(); }

// Appends to list without clearing it. Extensions must be given lower-case with the dot (".jpg"),
// since each name's extension is lowered before the lookup; a name without a dot matches only an
// empty entry. Hidden and system entries count too.
void FindFilesByExt(const QString& folder, QStringList& list, const QStringList& extensions, bool recursive) {
  const QFileInfo info(folder);
  if (!info.isDir()) return;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    const QFileInfo entry = it.fileInfo();
    if (entry.isDir()) {
      // Folders reached through a symbolic link are not entered, so a link pointing back up the
      // tree cannot make the recursion endless.
      if (recursive && !entry.isSymLink()) FindFilesByExt(entry.filePath(), list, extensions, true);
    } else if (extensions.contains(LowerExtension(entry.fileName()))) {
      list.append(entry.absoluteFilePath());
    }
  }
}

// Clears names first, then lists bare folder names, not paths, one level deep; a missing folder
// leaves the list empty.
void GetSubDirectories(const QString& folder, QStringList& names) {
  names.clear();
  if (!QFileInfo(folder).isDir()) return;
  QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    names.append(it.fileName());
  }
}

// Returns the folder name, not its path. The Latin spelling wins when both exist and is also the
// answer when neither exists, so a caller creating the folder gets the Latin name.
QString GetClothesFolderName(const QString& baseFolder) {
  const QString latin = QStringLiteral("Clothes");
  const QString cyrillic = QStringLiteral("\u0421lothes");  // a Cyrillic "С" in front
  const QString base = WithTrailingSlash(baseFolder);
  if (QFileInfo(base + latin).isDir()) return latin;
  if (QFileInfo(base + cyrillic).isDir()) return cyrillic;
  return latin;
}

namespace {

// Each case returns the writable location Qt reports, which may be empty; None and unlisted values
// give empty text.
QString ByIdentifier(KnownFolder id) {
  using SP = QStandardPaths;
  switch (id) {
    case KnownFolder::Public:
      return SP::writableLocation(SP::PublicShareLocation);
    case KnownFolder::Documents:
      return SP::writableLocation(SP::DocumentsLocation);
    case KnownFolder::Pictures:
      return SP::writableLocation(SP::PicturesLocation);
    case KnownFolder::Desktop:
      return SP::writableLocation(SP::DesktopLocation);
    case KnownFolder::RoamingAppData:
      return SP::writableLocation(SP::GenericDataLocation);
    case KnownFolder::None:
      break;
  }
  return {};
}

QString ByNumber(int number) {
  using SP = QStandardPaths;
  switch (number) {
    case SpecialFolder::Desktop:
      return SP::writableLocation(SP::DesktopLocation);
    case SpecialFolder::Documents:
      return SP::writableLocation(SP::DocumentsLocation);
    case SpecialFolder::Pictures:
      return SP::writableLocation(SP::PicturesLocation);
    case SpecialFolder::RoamingAppData:
      return SP::writableLocation(SP::GenericDataLocation);
    // Local and roaming application data resolve to the same folder here.
    case SpecialFolder::LocalAppData:
      return SP::writableLocation(SP::GenericDataLocation);
    // No all-users writable folder exists for a desktop user here; the
    // user's own data folder stands in.
    case SpecialFolder::CommonAppData:
      return SP::writableLocation(SP::GenericDataLocation);
    case SpecialFolder::CommonDocuments:
      return SP::writableLocation(SP::PublicShareLocation);
    default:
      break;
  }
  return {};
}

}  // namespace

// The identifier is tried first; the number is used when there is no identifier or its location
// came back empty, and a negative number is skipped.
QString GetKnownFolderPath(int folderNumber, KnownFolder id) {
  QString path;
  if (id != KnownFolder::None) path = ByIdentifier(id);
  if (path.isEmpty() && folderNumber >= 0) path = ByNumber(folderNumber);
  return WithTrailingSlash(path);
}

// Where nothing exists yet, the file is created exclusively and deleted again, so a true answer
// there also requires that the removal succeeds.
bool IsFileWritable(const QString& path) {
  if (path.isEmpty()) return false;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    file.close();
    return file.remove();
  }
  // Something is already there: appending proves writability without
  // touching a byte of it.
  if (!QFileInfo(path).isFile()) return false;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  file.close();
  return true;
}

// --- Numbers and texts ----------------------------------------------------

int32_t ClampInt(int32_t value, int32_t low, int32_t high) {
  // low is checked first, so when low is above high every value below low yields low: ClampInt(5,
  // 10, 0) gives 10.
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// A NaN value fails both comparisons and comes back unchanged.
float ClampFloat(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// Pads with zeros up to length characters and never cuts: (7, 3) gives "007", (1234, 3) gives
// "1234".
QString IntToStrZero(int64_t number, int length) {
  QString text = QString::number(number);
  if (text.size() < length) text.prepend(QString(length - text.size(), QLatin1Char('0')));
  return text;
}

// Negative times count as zero. Minutes are always taken modulo 60, so without withHours the hours
// are dropped: 3723456 ms gives "2:03", or "1:02:03.456" with hours, two-digit minutes and
// milliseconds.
QString MillisecondsToTimeStr(bool withMilliseconds, bool withHours, bool twoDigitMinutes, int64_t milliseconds) {
  const int64_t ms = std::max<int64_t>(milliseconds, 0);
  const int64_t hours = ms / 3600000;
  const int64_t minutes = ms / 60000 % 60;
  const int64_t seconds = ms / 1000 % 60;
  QString text = IntToStrZero(minutes, twoDigitMinutes ? 2 : 1) + QLatin1Char(':') + IntToStrZero(seconds, 2);
  if (withHours) text.prepend(QString::number(hours) + QLatin1Char(':'));
  if (withMilliseconds) text += QLatin1Char('.') + IntToStrZero(ms % 1000, 3);
  return text;
}

// Commas and dots both act as the decimal point, so "1,5" and "1.5" read as 1.5, while "1,234.5"
// becomes "1.234.5" and fails.
double StrToFloatAnySep(const QString& text) {
  QString normal = text;
  normal.replace(QLatin1Char(','), QLatin1Char('.'));
  // The C locale with both separators folded to "." reads the same numbers
  // as the user's locale would after folding them to its separator, without
  // accepting group separators.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = c.toDouble(normal, &ok);
  // Unreadable, infinite and NaN input all give 0.0, which a caller cannot tell apart from a real
  // zero.
  return ok && std::isfinite(value) ? value : 0.0;
}

// --- Code pages -----------------------------------------------------------

namespace {

// Upper halves (0x80-0xFF) of the single-byte code pages. Bytes a code page
// leaves undefined hold the control character of the same number.
constexpr char16_t k1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr char16_t k1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

constexpr char16_t k866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Decodes a byte by indexing high with byte - 0x80 and encodes through the reverse hash built from
// the same table. When two bytes map to one code point, the later insert replaces the earlier, so
// encoding picks the higher byte.
struct SingleByteCodePage {
  char16_t high[128];
  QHash<char32_t, char> reverse;

  explicit SingleByteCodePage(const char16_t* table) {
    for (int i = 0; i < 128; ++i) {
      // A null table gives the identity mapping, byte 0x80 + i to code point 0x80 + i, which is
      // Latin-1.
      high[i] = table ? table[i] : char16_t(0x80 + i);
      reverse.insert(high[i], char(0x80 + i));
    }
  }

  // Byte of a code point, or nothing when the code page lacks it.
  std::optional<char> Encode(char32_t cp) const {
    // Code points below 0x80 are the same byte in every one of these pages, so they skip the hash.
    if (cp < 0x80) return char(cp);
    const auto it = reverse.constFind(cp);
    if (it == reverse.constEnd()) return std::nullopt;
    return *it;
  }
};

// The four pages are built once, on the first call, and live for the rest of the program; any
// other page number gives null, which sends callers to iconv.
const SingleByteCodePage* SingleByte(int codePage) {
  static const SingleByteCodePage cp1251(k1251), cp1252(k1252), cp866(k866), latin1(nullptr);
  switch (codePage) {
    case CodePage::Cyrillic1251:
      return &cp1251;
    case CodePage::Western1252:
      return &cp1252;
    case CodePage::Dos866:
      return &cp866;
    case CodePage::Latin1:
      return &latin1;
    default:
      return nullptr;
  }
}

// Lets EncodeText drop accents a page cannot hold, both standing alone and after a decomposed
// letter.
bool IsNonSpacing(char32_t cp) { return QChar::category(cp) == QChar::Mark_NonSpacing; }

// The code points of a text; a lone surrogate stands for itself.
QList<char32_t> CodePoints(const QString& text) {
  QList<char32_t> out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A surrogate pair becomes one code point only when both halves are present and in order.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out.append(QChar::surrogateToUcs4(c, text[i + 1]));
      ++i;
    } else {
      out.append(c.unicode());
    }
  }
  return out;
}

}  // namespace

namespace {

// Pages whose iconv name is not CP<n> or WINDOWS-<n>.
const char* IconvAlias(int codePage) {
  // A page number not listed gives null, and IconvPage then tries only the generic CP and WINDOWS
  // names.
  static const QHash<int, const char*> aliases = {
      {37, "IBM037"},          {708, "ASMO-708"},       {1200, "UTF-16LE"},      {1201, "UTF-16BE"},
      {10000, "MACINTOSH"},    {10007, "MAC-CYRILLIC"}, {10017, "MACUKRAINIAN"}, {10029, "MAC-CENTRALEUROPE"},
      {10079, "MAC-IS"},       {12000, "UTF-32LE"},     {12001, "UTF-32BE"},     {20106, "DIN_66003"},
      {20107, "SEN_850200_B"}, {20108, "NS_4551-1"},    {20127, "ASCII"},        {20261, "T.61-8BIT"},
      {20269, "ISO_6937"},     {20273, "IBM273"},       {20277, "IBM277"},       {20278, "IBM278"},
      {20280, "IBM280"},       {20284, "IBM284"},       {20285, "IBM285"},       {20290, "IBM290"},
      {20297, "IBM297"},       {20420, "IBM420"},       {20423, "IBM423"},       {20424, "IBM424"},
      {20866, "KOI8-R"},       {20871, "IBM871"},       {20880, "IBM880"},       {20905, "IBM905"},
      {20932, "EUC-JP"},       {20936, "EUC-CN"},       {20949, "EUC-KR"},       {21025, "IBM1025"},
      {21866, "KOI8-U"},       {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},   {28594, "ISO-8859-4"},
      {28595, "ISO-8859-5"},   {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},
      {28599, "ISO-8859-9"},   {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},  {38598, "ISO-8859-8"},
      {50220, "ISO-2022-JP"},  {50225, "ISO-2022-KR"},  {50227, "ISO-2022-CN"},  {50930, "IBM930"},
      {50933, "IBM933"},       {50935, "IBM935"},       {50937, "IBM937"},       {50939, "IBM939"},
      {51932, "EUC-JP"},       {51936, "EUC-CN"},       {51949, "EUC-KR"},       {54936, "GB18030"},
      {65000, "UTF-7"},
  };
  return aliases.value(codePage, nullptr);
}

// An iconv descriptor between a code page and UTF-32LE, closed on scope exit.
class IconvPage {
 public:
  // Tries the alias, then CP<n>, then WINDOWS-<n>, keeping the first name iconv opens. When none
  // opens, cd_ keeps the error value and ok() is false, so callers must check ok() before
  // converting. toPage chooses the direction: UTF-32LE to the page, or the page to UTF-32LE.
  IconvPage(int codePage, bool toPage) {
    QList<QByteArray> names;
    if (const char* alias = IconvAlias(codePage)) names.append(alias);
    names.append("CP" + QByteArray::number(codePage));
    names.append("WINDOWS-" + QByteArray::number(codePage));
    for (const QByteArray& name : names) {
      cd_ = toPage ? iconv_open(name.constData(), "UTF-32LE") : iconv_open("UTF-32LE", name.constData());
      if (cd_ != iconv_t(-1)) return;
    }
  }
  ~IconvPage() {
    if (ok()) iconv_close(cd_);
  }
  IconvPage(const IconvPage&) = delete;
  IconvPage& operator=(const IconvPage&) = delete;

  bool ok() const { return cd_ != iconv_t(-1); }

  // Appends the bytes of one code point; false when the page lacks it.
  bool Encode(char32_t cp, QByteArray& out) {
    // The code point goes in as four little-endian bytes, matching the UTF-32LE side of the
    // descriptor on any host.
    const char32_t le = qToLittleEndian(cp);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(&le));
    size_t inLeft = sizeof(le);
    return Run(&in, &inLeft, out);
  }

  // Appends the page's closing shift sequence, for stateful pages.
  void Finish(QByteArray& out) { Run(nullptr, nullptr, out); }

  QString Decode(const QByteArray& bytes) {
    QList<char32_t> points;
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char32_t chunk[256];
    // One call into chunk, whose code points go to points; with no input it
    // ends the text.
    auto step = [&](char** from, size_t* fromLeft) {
      char* outPtr = reinterpret_cast<char*>(chunk);
      size_t outLeft = sizeof(chunk);
      const size_t r = iconv(cd_, from, fromLeft, &outPtr, &outLeft);
      // errno is read right after iconv, before anything else can change it.
      const int error = errno;
      // Whatever was converted before a stop is kept, even when the call failed.
      const size_t got = (sizeof(chunk) - outLeft) / sizeof(char32_t);
      for (size_t i = 0; i < got; ++i) points.append(qFromLittleEndian(chunk[i]));
      return r != size_t(-1) ? 0 : error;
    };
    while (inLeft > 0) {
      const int error = step(&in, &inLeft);
      // E2BIG only means chunk is full; its code points were already moved out, so the loop calls
      // again with the remaining input.
      if (error == 0 || error == E2BIG) continue;
      // A byte the page does not define, or a sequence cut short, reads as
      // the replacement character; decoding goes on after it.
      points.append(U'\uFFFD');
      // Only EILSEQ skips one byte and goes on; an incomplete sequence at the end (EINVAL) or any
      // other error stops reading after the single replacement character.
      if (error != EILSEQ) break;
      ++in;
      --inLeft;
    }
    // Some pages (1255, 1258) hold the last letter back in case an accent
    // follows: the end of the text hands it out.
    while (step(nullptr, nullptr) == E2BIG) {
    }
    return QString::fromUcs4(points.constData(), points.size());
  }

 private:
  // Converts into a 32-byte buffer, appending each round's output, until iconv finishes (true) or
  // fails for any reason other than a full buffer (false). Null input and length make iconv write
  // the reset sequence instead.
  bool Run(char** in, size_t* inLeft, QByteArray& out) {
    for (;;) {
      char buffer[32];
      char* outPtr = buffer;
      size_t outLeft = sizeof(buffer);
      const size_t r = iconv(cd_, in, inLeft, &outPtr, &outLeft);
      const int error = errno;
      out.append(buffer, qsizetype(sizeof(buffer) - outLeft));
      if (r != size_t(-1)) return true;
      if (error != E2BIG) return false;
    }
  }

  iconv_t cd_ = iconv_t(-1);
};

// The rules shared by every page: composed first; a character the page
// lacks becomes its base letter when it decomposes into one plus accents, a
// lone accent is dropped, anything else becomes the default character "?".
template <class EncodeOne>
QByteArray EncodeText(const QString& text, EncodeOne encode) {
  // Composing first lets a letter followed by a separate accent match a page's precomposed letter.
  // If a page lacks é, it decomposes into e plus a non-spacing mark, so e is written. A character
  // whose decomposition is only itself, or holds anything but marks after the base, becomes "?".
  const QString composed = text.normalized(QString::NormalizationForm_C);
  QByteArray out;
  out.reserve(composed.size());
  for (const char32_t cp : CodePoints(composed)) {
    if (encode(cp, out)) continue;
    if (IsNonSpacing(cp)) continue;
    const QList<char32_t> parts = CodePoints(QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D));
    bool onlyMarks = parts.size() > 1;
    for (int i = 1; i < parts.size(); ++i) onlyMarks = onlyMarks && IsNonSpacing(parts[i]);
    if (onlyMarks && encode(parts[0], out)) continue;
    encode(U'?', out);
  }
  return out;
}

}  // namespace

// Empty text and an iconv page that cannot be opened both give an empty array. The iconv route
// ends with Finish so a stateful page is returned to its initial shift state.
QByteArray UnicodeToAnsiCP(const QString& text, int codePage) {
  if (text.isEmpty()) return {};
  if (codePage == CodePage::Utf8) return text.toUtf8();
  if (const SingleByteCodePage* page = SingleByte(codePage)) {
    return EncodeText(text, [page](char32_t cp, QByteArray& out) {
      const auto b = page->Encode(cp);
      if (b) out += *b;
      return b.has_value();
    });
  }
  IconvPage page(codePage, true);
  if (!page.ok()) return {};
  QByteArray out = EncodeText(text, [&page](char32_t cp, QByteArray& bytes) { return page.Encode(cp, bytes); });
  page.Finish(out);
  return out;
}

// Empty input gives empty text, and so does a page that neither the tables nor iconv know. Only
// the iconv route normalises to composed form. The table route maps each byte to exactly one
// UTF-16 unit, so its result is as long as the input.
QString AnsiCPToUnicode(const QByteArray& bytes, int codePage) {
  if (bytes.isEmpty()) return {};
  if (codePage == CodePage::Utf8) return QString::fromUtf8(bytes);
  const SingleByteCodePage* page = SingleByte(codePage);
  if (!page) {
    IconvPage other(codePage, false);
    if (!other.ok()) return {};
    return other.Decode(bytes).normalized(QString::NormalizationForm_C);
  }
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* dst = out.data();
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    *dst++ = QChar(b < 0x80 ? char16_t(b) : page->high[b - 0x80]);
  }
  return out;
}

// Chooses the ending from the last two digits: 11 to 19 take form5. Otherwise a last digit of 1
// takes form1, 2 to 4 take form2, and anything else takes form5. So 21 gives form1, 12 gives
// form5, and 104 gives form2, since "04" reads as 4. -1 gives form1 because "-1" fails the 11-19
// test and ends in '1'.
QString PluralForm(const QString& stem, int64_t number, const QString& form1, const QString& form2,
                   const QString& form5) {
  const QString forms[3] = {form1, form2, form5};
  auto byDigit = [](QChar c) {
    if (c == QLatin1Char('1')) return 0;
    if (c >= QLatin1Char('2') && c <= QLatin1Char('4')) return 1;
    return 2;
  };
  auto byTwo = [&](const QString& two) {
    bool ok = false;
    const int v = two.toInt(&ok);
    if (ok && v >= 11 && v <= 19) return 2;
    return byDigit(two.back());
  };
  const QString text = QString::number(number);
  int form = 0;
  if (text.size() == 1)
    form = byDigit(text[0]);
  else
    form = byTwo(text.right(2));
  return stem + forms[form];
}

// Each character is drawn independently and uniformly from alphabet through the global generator,
// so a character listed twice is twice as likely.
QString RandomString(const QString& alphabet, int length) {
  if (alphabet.isEmpty() || length <= 0) return {};
  QString text(length, Qt::Uninitialized);
  QRandomGenerator* random = QRandomGenerator::global();
  for (int i = 0; i < length; ++i) text[i] = alphabet[static_cast<int>(random->bounded(alphabet.size()))];
  return text;
}

// --- Rectangles -----------------------------------------------------------

namespace {

// Both axes align alike: at the start, at the end or in the middle.
enum class Edge { Start, End, Middle };

Edge EdgeOf(HorizontalAlign align) {
  return align == HorizontalAlign::Left ? Edge::Start : align == HorizontalAlign::Right ? Edge::End : Edge::Middle;
}

Edge EdgeOf(VerticalAlign align) {
  return align == VerticalAlign::Top ? Edge::Start : align == VerticalAlign::Bottom ? Edge::End : Edge::Middle;
}

// Integers centre with a division that cuts toward zero, floats exactly.
template <typename T>
T AlignedStart(T start, T end, T span, T size, Edge edge) {
  // Example for Middle: start 0, span 101, size 50 gives 25 for integers and 25.5 for doubles; End
  // puts the fitted end flush with end.
  if (edge == Edge::Start) return start;
  if (edge == Edge::End) return end - size;
  return start + (span - size) / 2;
}

}  // namespace

// The aspect test compares rw * h with rh * w in 64 bits, avoiding both division and int32
// overflow. A 400x300 rect at the origin with w=3, h=4 is wider than 3:4, so the fit keeps height
// 300 and takes width 300*3/4 = 225. Centred, Left = (400-225)/2 = 87 and Right = 312. A w or h
// below 1 returns the rect unchanged.
Rect FitAspectRect(const Rect& rect, int32_t w, int32_t h, HorizontalAlign hAlign, VerticalAlign vAlign) {
  if (w < 1 || h < 1) return rect;
  const int64_t rw = rect.Width(), rh = rect.Height();
  int64_t fw, fh;
  if (rw * h > rh * w) {  // wider than the aspect: full height
    fh = rh;
    fw = Round(static_cast<double>(rh) * w / h);
  } else {
    fw = rw;
    fh = Round(static_cast<double>(rw) * h / w);
  }
  Rect r;
  r.Left = static_cast<int32_t>(AlignedStart<int64_t>(rect.Left, rect.Right, rw, fw, EdgeOf(hAlign)));
  r.Top = static_cast<int32_t>(AlignedStart<int64_t>(rect.Top, rect.Bottom, rh, fh, EdgeOf(vAlign)));
  r.Right = static_cast<int32_t>(r.Left + fw);
  r.Bottom = static_cast<int32_t>(r.Top + fh);
  return r;
}

// Works like FitAspectRect, but nearbyint rounds the fitted sizes to whole numbers under the
// current rounding mode, while the centring stays exact. w and h below 1 are rejected, so a ratio
// given as fractions, such as 0.5:1, returns the rect unchanged.
FloatRect FitAspectFloatRect(const FloatRect& rect, double w, double h, HorizontalAlign hAlign, VerticalAlign vAlign) {
  if (w < 1 || h < 1) return rect;
  const double rw = rect.Width(), rh = rect.Height();
  double fw, fh;
  if (rw * h > rh * w) {
    fh = rh;
    fw = std::nearbyint(rh * w / h);
  } else {
    fw = rw;
    fh = std::nearbyint(rw * h / w);
  }
  FloatRect r;
  r.Left = AlignedStart(rect.Left, rect.Right, rw, fw, EdgeOf(hAlign));
  r.Top = AlignedStart(rect.Top, rect.Bottom, rh, fh, EdgeOf(vAlign));
  r.Right = r.Left + fw;
  r.Bottom = r.Top + fh;
  return r;
}

// Nothing is rounded and any positive w and h work, fractions included; the negated tests also
// reject NaN. Equal ratios take the full-height branch, which yields the same rectangle as the
// other branch would.
FloatRect FitAspectFloatRectCentered(const FloatRect& rect, double w, double h) {
  if (!(w > 0) || !(h > 0)) return rect;
  const double rw = rect.Width(), rh = rect.Height();
  double fw, fh;
  if (rw * h >= rh * w) {  // as wide as the aspect or wider: full height
    fh = rh;
    fw = rh * w / h;
  } else {
    fw = rw;
    fh = rw * h / w;
  }
  const double left = rect.Left + (rw - fw) / 2;
  const double top = rect.Top + (rh - fh) / 2;
  return {left, top, left + fw, top + fh};
}

// Swaps width and height around the same centre: (0, 0, 100, 50) becomes (25, -25, 75, 75).
FloatRect RotateFloatRect90(const FloatRect& rect) {
  const double cx = (rect.Left + rect.Right) / 2, cy = (rect.Top + rect.Bottom) / 2;
  const double w = rect.Width(), h = rect.Height();
  return {cx - h / 2, cy - w / 2, cx + h / 2, cy + w / 2};
}

// The smaller of the two ratios makes the whole picture fit: view 800x600 and picture 1600x900
// give min(0.5, 0.667) = 0.5. An empty picture gives no scale, while an empty view gives 0.
std::optional<double> FitImage32Scale(const QSize& view, const QSize& picture) {
  if (picture.width() <= 0 || picture.height() <= 0) return std::nullopt;
  return std::min(static_cast<double>(view.width()) / picture.width(),
                  static_cast<double>(view.height()) / picture.height());
}

}  // namespace idsnap
