/*
 * Keeps the catalogue of print formats and a list of recently used formats. FFormats owns each
 * TFormatInfo through a unique_ptr, while FRecentFormats holds raw pointers into it, so
 * ClearFormats empties both and DeleteFormat drops the recent entry before the record goes. The
 * catalogue is filled from a folder's XML data file, from legacy INI files or from a tab-separated
 * seed table, and each of these clears it first. Identities come from IdPool: random free values
 * first, then the lowest free one. Reload saves the recent list as identities, reloads the
 * formats, then looks those identities up in the new records.
 */
#include "photo/format_manager.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>

#include "foundation/application_settings.h"
#include "foundation/data_files.h"
#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "foundation/project_file.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "foundation/whole_file.h"

namespace idsnap {

namespace {

// Random draws before NewFormatId falls back to the lowest free identity.
constexpr int kRandomIdDraws = 64;
// Larger recent lists, INI files or tables are not ours: read nothing.
constexpr qint64 kMaxRecentsFileSize = 1 << 20;
constexpr qint64 kMaxIniFileSize = 1 << 20;
constexpr qint64 kMaxTableFileSize = 16 << 20;

QString FolderFile(const QString& folder, const QString& name) { return WithTrailingSlash(folder) + name; }

bool FolderExists(const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

// Reads at most `cap` bytes of a regular file; false when it is missing,
// larger or unreadable.
bool ReadSmallFile(const QString& path, qint64 cap, QByteArray& bytes) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  // Refusing on the reported size first means the read below never asks for more than the file's
  // size plus one byte.
  if (file.size() > cap) return false;
  bytes = file.read(std::min(file.size(), cap) + 1);  // a read of the whole cap would reserve it
  // Only a file of exactly cap bytes that grew after the size check can return cap + 1 bytes here
  // and be refused.
  return bytes.size() <= cap;
}

// UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped), else
// the Cyrillic ANSI code page the legacy files were written in.
QString DecodeLegacyText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  // hasError covers the whole input, so one invalid sequence anywhere sends all the bytes through
  // the code page; empty input decodes to empty text.
  if (!utf8.hasError()) {
    // Only one leading mark is dropped; a mark further in stays in the text.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  return AnsiCPToUnicode(bytes, CodePage::Cyrillic1251);
}

// Drops one CR per line, so LF and CRLF files give the same lines; a final line break leaves a
// trailing empty line, which every caller here skips.
QStringList SplitLines(const QString& text) {
  QStringList lines = text.split(u'\n');
  for (QString& line : lines)
    if (line.endsWith(u'\r')) line.chop(1);
  return lines;
}

// --- Legacy INI files -------------------------------------------------------

// The values of one section, as the system's INI reader gives them: section
// and key names ignore case, the first occurrence of a key wins, values are
// trimmed and lose one pair of enclosing quotes.
class IniSection {
 public:
  IniSection(const QString& text, const QString& section) {
    bool inside = false;
    for (const QString& raw : SplitLines(text)) {
      const QString line = raw.trimmed();
      if (line.startsWith(u'[')) {
        // A "[" line with no "]" gives -1 and closes the section, just as a header naming another
        // section does.
        const qsizetype end = line.indexOf(u']');
        // A later header with the same name reopens the section, but its keys only fill gaps,
        // since a key already stored is skipped below.
        inside = end > 0 && line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
        continue;
      }
      // Only ";" marks a comment; a "#" line that holds "=" is read as a key.
      if (!inside || line.startsWith(u';')) continue;
      const qsizetype eq = line.indexOf(u'=');
      if (eq <= 0) continue;
      // Keys are stored lower-cased and each Read lower-cases the key it is asked for, which makes
      // lookups ignore case.
      const QString key = line.left(eq).trimmed().toLower();
      if (values_.contains(key)) continue;
      QString value = line.mid(eq + 1).trimmed();
      // Both ends must carry the same quote and the value must be at least two characters:
      // "\"35\"" gives 35, while a lone "\"" or "\"35'" stays as written.
      if (value.size() >= 2 &&
          ((value.startsWith(u'"') && value.endsWith(u'"')) || (value.startsWith(u'\'') && value.endsWith(u'\''))))
        value = value.mid(1, value.size() - 2);
      values_.insert(key, value);
    }
  }

  QString ReadString(const QString& key, const QString& def) const { return values_.value(key.toLower(), def); }

  // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
  int32_t ReadInteger(const QString& key, int32_t def) const {
    // Example: "-$1F" sets negative, switches to base 16 on "$", parses "1F" as 31 and returns
    // -31; "12abc" fails the parse and returns the default.
    const auto it = values_.constFind(key.toLower());
    if (it == values_.constEnd()) return def;
    QString text = it.value();
    int base = 10;
    bool negative = false;
    if (text.startsWith(u'-')) {
      negative = true;
      text.remove(0, 1);
    }
    if (text.startsWith(u'$')) {
      base = 16;
      text.remove(0, 1);
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
      base = 16;
      text.remove(0, 2);
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, base);
    if (!ok || text.isEmpty()) return def;
    const qlonglong s = negative ? -v : v;
    // The range is checked on the 64-bit value before narrowing: "3000000000" parses but lies
    // above the int32 maximum, so the default comes back instead of a wrapped number.
    if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max()) return def;
    return int32_t(s);
  }

  // Any non-zero integer is true; "yes" or "true" are not numbers and give the default.
  bool ReadBool(const QString& key, bool def) const { return ReadInteger(key, def ? 1 : 0) != 0; }

 private:
  QHash<QString, QString> values_;
};

// --- The seed table -----------------------------------------------------------

class TableError : public std::runtime_error {
 public:
  explicit TableError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& Text() const { return text_; }

 private:
  QString text_;
};

// Rows are split on tabs before this runs, so a tab or line break inside a value can only arrive
// as "\t" or "\n". Example: "a\tb" becomes a, a tab, b, and "\\" becomes one backslash.
QString UnescapeCell(const QString& cell) {
  if (!cell.contains(u'\\')) return cell;
  QString out;
  out.reserve(cell.size());
  for (qsizetype i = 0; i < cell.size(); ++i) {
    const QChar c = cell[i];
    if (c != u'\\') {
      out += c;
      continue;
    }
    if (i + 1 >= cell.size()) throw TableError(QStringLiteral("a lone \"\\\" ends the cell"));
    const QChar n = cell[++i];
    if (n == u'n')
      out += u'\n';
    else if (n == u't')
      out += u'\t';
    else if (n == u'\\')
      out += u'\\';
    else
      throw TableError(QStringLiteral("unknown escape \"\\%1\"").arg(n));
  }
  return out;
}

double ParseNumber(const QString& cell) {
  // One spelling only: "." as the point, no group separators.
  QLocale c = QLocale::c();
  // The C locale together with RejectGroupSeparator accepts "1.5" and refuses "1,5" and "1,000",
  // whatever the user's locale is.
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = c.toDouble(cell, &ok);
  // The float check refuses values that fit in a double but not in the float fields: "1e39" is
  // finite as a double but becomes infinity as a float, so it throws.
  if (!ok || !std::isfinite(v) || !std::isfinite(float(v)))
    throw TableError(QStringLiteral("not a number: \"%1\"").arg(cell));
  return v;
}

int32_t ParseInt(const QString& cell, int32_t lo, int32_t hi) {
  bool ok = false;
  const int v = cell.toInt(&ok, 10);
  // toInt fails on overflow and on non-digits, so both errors end up here, along with out-of-range
  // values; lo and hi are inclusive.
  if (!ok || v < lo || v > hi)
    throw TableError(QStringLiteral("\"%1\" is not a whole number in %2 … %3").arg(cell).arg(lo).arg(hi));
  return v;
}

bool ParseBool(const QString& cell) {
  // Only "1" and "0" are accepted; "true" and "yes" throw.
  if (cell == QLatin1String("1")) return true;
  if (cell == QLatin1String("0")) return false;
  throw TableError(QStringLiteral("\"%1\" is not 0 or 1").arg(cell));
}

float ParseLength(const QString& cell) {
  const double v = ParseNumber(cell);
  if (v < 0) throw TableError(QStringLiteral("negative length \"%1\"").arg(cell));
  return float(v);
}

using CellReader = std::function<void(TFormatInfo&, const QString&)>;

struct TableColumn {
  QString Name;
  CellReader Read;  // a non-empty cell
  // An empty cell in a required column throws in ImportFromTable; in any other column the new
  // TFormatInfo's constructed value stays.
  bool Required;    // an empty cell is an error (else the cleared default stays)
};

const std::vector<TableColumn>& TableColumns() {
  // Built once, on the first call. The header must name every column here, in any order. A
  // reader's TableError is prefixed with the column name by ImportFromTable.
  static const std::vector<TableColumn> columns = {
      {QStringLiteral("Id"), [](TFormatInfo& f, const QString& c) { f.Id = ParseInt(c, 1, kMaxFormatId); }, true},
      {QStringLiteral("Name"), [](TFormatInfo& f, const QString& c) { f.Name = c; }, true},
      {QStringLiteral("Category"), [](TFormatInfo& f, const QString& c) { f.Category = c; }, true},
      {QStringLiteral("Info1"), [](TFormatInfo& f, const QString& c) { f.Info1 = c; }, false},
      {QStringLiteral("Info2"), [](TFormatInfo& f, const QString& c) { f.Info2 = c; }, false},
      {QStringLiteral("Units"),
       [](TFormatInfo& f, const QString& c) {
         if (c == QLatin1String("unMm"))
           f.Units = unMm;
         else if (c == QLatin1String("unInch"))
           f.Units = unInch;
         else if (c == QLatin1String("unPixels"))
           f.Units = unPixels;
         else if (c == QLatin1String("unPercent"))
           f.Units = unPercent;
         else
           throw TableError(QStringLiteral("unknown unit \"%1\"").arg(c));
       },
       false},
      {QStringLiteral("Grayscale"), [](TFormatInfo& f, const QString& c) { f.Grayscale = ParseBool(c); }, false},
      {QStringLiteral("W"),
       [](TFormatInfo& f, const QString& c) {
         // "-1" fails as a negative length; "0" passes ParseLength and fails here.
         f.W = ParseLength(c);
         if (f.W <= 0) throw TableError(QStringLiteral("width must be positive"));
       },
       true},
      {QStringLiteral("H"),
       [](TFormatInfo& f, const QString& c) {
         f.H = ParseLength(c);
         if (f.H <= 0) throw TableError(QStringLiteral("height must be positive"));
       },
       true},
      {QStringLiteral("LayoutType"),
       [](TFormatInfo& f, const QString& c) {
         if (c == QLatin1String("ltTwoPoints"))
           f.LayoutType = ltTwoPoints;
         else if (c == QLatin1String("ltGOST"))
           f.LayoutType = ltGOST;
         else
           throw TableError(QStringLiteral("unknown layout \"%1\"").arg(c));
       },
       false},
      {QStringLiteral("BorderTop"), [](TFormatInfo& f, const QString& c) { f.BorderTop = ParseLength(c); }, false},
      {QStringLiteral("BorderBottom"), [](TFormatInfo& f, const QString& c) { f.BorderBottom = ParseLength(c); },
       false},
      {QStringLiteral("FrontSize"), [](TFormatInfo& f, const QString& c) { f.FrontSize = ParseLength(c); }, false},
      {QStringLiteral("CornerType"), [](TFormatInfo& f, const QString& c) { f.CornerType = ParseInt(c, 0, 5); }, false},
      {QStringLiteral("CornerW"), [](TFormatInfo& f, const QString& c) { f.CornerW = ParseLength(c); }, false},
      {QStringLiteral("CornerH"), [](TFormatInfo& f, const QString& c) { f.CornerH = ParseLength(c); }, false},
      {QStringLiteral("PaperType"),
       [](TFormatInfo& f, const QString& c) {
         if (c == QLatin1String("ptGlaynez"))
           f.PaperType = ptGlaynez;
         else if (c == QLatin1String("psMatt"))
           f.PaperType = psMatt;
         else
           throw TableError(QStringLiteral("unknown paper \"%1\"").arg(c));
       },
       false},
      {QStringLiteral("PhotoCount"), [](TFormatInfo& f, const QString& c) { f.PhotoCount = ParseInt(c, 1, 99); },
       false},
      {QStringLiteral("WhiteBorder"), [](TFormatInfo& f, const QString& c) { f.WhiteBorder = ParseBool(c); }, false},
      {QStringLiteral("FaceSizeEnabled"), [](TFormatInfo& f, const QString& c) { f.FaceSizeEnabled = ParseBool(c); },
       false},
      {QStringLiteral("FaceSizeMin"), [](TFormatInfo& f, const QString& c) { f.FaceSizeMin = ParseLength(c); }, false},
      {QStringLiteral("FaceSizeMax"), [](TFormatInfo& f, const QString& c) { f.FaceSizeMax = ParseLength(c); }, false},
      {QStringLiteral("EyesDistanceEnabled"),
       [](TFormatInfo& f, const QString& c) { f.EyesDistanceEnabled = ParseBool(c); }, false},
      {QStringLiteral("EyesDistanceMin"), [](TFormatInfo& f, const QString& c) { f.EyesDistanceMin = ParseLength(c); },
       false},
      {QStringLiteral("EyesDistanceMax"), [](TFormatInfo& f, const QString& c) { f.EyesDistanceMax = ParseLength(c); },
       false},
      {QStringLiteral("PriceArray"),
       [](TFormatInfo& f, const QString& c) {
         // Runs of spaces collapse, so "10 20  30" gives three prices; fewer than
         // kFormatPriceCount prices are allowed, and each must be non-negative.
         const QStringList parts = c.split(u' ', Qt::SkipEmptyParts);
         if (parts.size() > kFormatPriceCount)
           throw TableError(QStringLiteral("more than %1 prices").arg(kFormatPriceCount));
         f.PriceArray.clear();
         for (const QString& p : parts) f.PriceArray.push_back(ParseLength(p));
       },
       false},
      {QStringLiteral("IconIndex"), [](TFormatInfo& f, const QString& c) { f.IconIndex = ParseInt(c, 0, 3); }, false},
  };
  return columns;
}

// Free identities: random ones while they are easy to hit, then the lowest
// free one, which lies at most one past the number taken.
class IdPool {
 public:
  // taken may hold repeats or negative values; the set is only used for lookups, so they do no
  // harm.
  IdPool(const std::vector<int32_t>& taken, int32_t maxId) : used_(taken.begin(), taken.end()), maxId_(maxId) {}

  int32_t Pick() const {
    if (maxId_ >= 1) {
      QRandomGenerator* random = QRandomGenerator::global();
      for (int draw = 0; draw < kRandomIdDraws; ++draw) {
        // The upper bound of bounded is exclusive, hence the + 1 so that maxId can be drawn; a
        // draw of 0 is thrown away, so identities run from 1 to maxId.
        const int32_t id = int32_t(random->bounded(qint64(0), qint64(maxId_) + 1));
        if (id != 0 && !used_.contains(id)) return id;
      }
      for (int32_t id = 1; id <= maxId_; ++id)
        if (!used_.contains(id)) return id;
    }
    // Reached when maxId is below 1 or every value from 1 to maxId is taken.
    throw Exception(QStringLiteral("EFormatIdError"), QStringLiteral("No free format identity"));
  }
  // Pick records nothing, so a caller that needs several identities must Take each one before the
  // next Pick.
  void Take(int32_t id) { used_.insert(id); }

 private:
  QSet<int32_t> used_;
  int32_t maxId_;
};

}  // namespace

// Each call builds a fresh pool, so two calls with the same list can return the same identity.
int32_t PickNewFormatId(const std::vector<int32_t>& taken, int32_t maxId) { return IdPool(taken, maxId).Pick(); }

TFormatManager::TFormatManager() = default;
TFormatManager::~TFormatManager() = default;

void TFormatManager::LoadFromFolder(const QString& Folder, const QString& FileFormatName) {
  // Clearing comes first, so a missing folder, a blank name or an absent file leaves an empty
  // catalogue and FLastErr unchanged.
  ClearFormats();
  const QString path = FolderFile(Folder, FileFormatName);
  if (!FolderExists(Folder) || FileFormatName.isEmpty() || !QFileInfo(path).isFile()) return;
  const auto readFormats = [this, &path](const TProjectFile& file, const TElementDocXML* root) {
    for (qsizetype i = 0; i < root->Count(); ++i) {
      // Checked before each append, so at most kMaxCatalogueFormats records are kept and the throw
      // ends the read.
      if (FFormats.size() >= size_t(kMaxCatalogueFormats))
        throw Exception(QStringLiteral("Exception"), QStringLiteral("Too many formats in \"%1\"").arg(path));
      auto format = std::make_unique<TFormatInfo>();
      format->LoadFromXML(file, root->Element(i));
      FFormats.push_back(std::move(format));
    }
  };
  QString error;
  // Formats appended before a failure stay loaded; the outcome only decides the error text and
  // whether the file may be rewritten.
  bool readWhole = ReadDataFile(path, readFormats, &error) == FileOutcome::Done;
  if (!readWhole) FLastErr = error;
  // New identities once every stored one is known, so none repeats a later
  // format's.
  bool assigned = false;
  try {
    std::vector<int32_t> taken;
    for (const auto& format : FFormats) taken.push_back(format->Id);
    // The pool is seeded with every stored identity before any is assigned, so a new identity
    // cannot repeat one stored further down the list.
    IdPool pool(taken, kMaxFormatId);
    for (auto& format : FFormats) {
      // Only negative identities count as unassigned; 0 and positive stored values are kept.
      if (format->Id >= 0) continue;
      format->Id = pool.Pick();
      pool.Take(format->Id);
      assigned = true;
    }
  } catch (const std::exception& e) {
    FLastErr = ErrorText(e);
    readWhole = false;
  }
  // A damaged file is never overwritten by the part of it that could be read.
  if (assigned && readWhole) SaveToFile(path);
}

bool TFormatManager::SaveToFolder(const QString& Folder) {
  if (!FolderExists(Folder)) return false;
  return SaveToFile(FolderFile(Folder, kFormatsFileName));
}

bool TFormatManager::SaveToFile(const QString& FileName) {
  const auto writeFormats = [this](TProjectFile& file, TElementDocXML* root) {
    for (const auto& format : FFormats) format->SaveToXML(file, root);
  };
  QString error;
  const FileOutcome outcome = WriteDataFile(FileName, QStringLiteral("DataBase"), writeFormats, &error);
  // Only a Failed outcome sets FLastErr; any outcome other than Done returns false.
  if (outcome == FileOutcome::Failed) FLastErr = error;
  return outcome == FileOutcome::Done;
}

// Each existing file gives one format, even when it cannot be read or has no Base section; every
// key then falls back to the new record's own value. Paths that are not files are skipped, and the
// method always returns true.
bool TFormatManager::ImportFromIni(const QStringList& Files) {
  ClearFormats();
  for (const QString& name : Files) {
    if (!QFileInfo(name).isFile()) continue;
    auto format = std::make_unique<TFormatInfo>();
    // Identities follow the records' positions, 0, 1, 2 and so on, counting only the files that
    // exist.
    format->Id = int32_t(FFormats.size());
    QByteArray bytes;
    // A file that is unreadable or larger than kMaxIniFileSize yields empty text, so every read
    // returns its default.
    const QString text = ReadSmallFile(name, kMaxIniFileSize, bytes) ? DecodeLegacyText(bytes) : QString();
    const IniSection base(text, QStringLiteral("Base"));
    format->Name = ExtractFileNameWithoutExt(name);
    format->Category = texts::DefaultCountry;
    format->Info1 = base.ReadString(QStringLiteral("Back"), QString());
    format->Units = unMm;
    // The key is about colour and the field about grayscale: Color=1 gives false, and a missing
    // key reads as 0, which makes the format grayscale.
    format->Grayscale = !base.ReadBool(QStringLiteral("Color"), false);
    // The default is the new record's value rounded to a whole number, so a missing key keeps that
    // value; the file itself can only supply whole numbers.
    format->W = float(base.ReadInteger(QStringLiteral("Width"), int32_t(Round(format->W))));
    format->H = float(base.ReadInteger(QStringLiteral("Height"), int32_t(Round(format->H))));
    format->BorderTop = float(base.ReadInteger(QStringLiteral("Top"), int32_t(Round(format->BorderTop))));
    format->FrontSize = float(base.ReadInteger(QStringLiteral("Face"), int32_t(Round(format->FrontSize))));
    format->LayoutType = ltGOST;
    format->CornerType = base.ReadInteger(QStringLiteral("Corner"), format->CornerType);
    // The legacy files have no paper key of their own.
    format->PaperType = ptGlaynez;
    FFormats.push_back(std::move(format));
  }
  return true;
}

// The first line that is neither blank nor starts with "#" is the header, and every later such
// line is one tab-separated format. The first error stops the import and sets FLastErr with the
// file, the line and the reason.
bool TFormatManager::ImportFromTable(const QString& FileName) {
  ClearFormats();
  QByteArray bytes;
  if (!ReadSmallFile(FileName, kMaxTableFileSize, bytes)) {
    FLastErr = QStringLiteral("ETableError: cannot read \"%1\"").arg(FileName);
    return false;
  }
  // Unlike the INI import, there is no code-page fallback: bytes that are not valid UTF-8 are an
  // error.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (utf8.hasError()) {
    FLastErr = QStringLiteral("ETableError: \"%1\" is not UTF-8").arg(FileName);
    return false;
  }
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

  const std::vector<TableColumn>& columns = TableColumns();
  // Holds pointers into the static column list, so the checks below compare columns by address.
  std::vector<const TableColumn*> order;  // the header's columns, in file order
  std::vector<int32_t> ids;
  const QStringList lines = SplitLines(text);
  int lineNumber = 0;
  try {
    for (const QString& line : lines) {
      ++lineNumber;
      // lineNumber counts every line, blank and comment lines too, so messages point at the file's
      // own line; "#" marks a comment only in the first column.
      if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
      const QStringList cells = line.split(u'\t');
      if (order.empty()) {
        for (const QString& name : cells) {
          const auto it =
              std::find_if(columns.begin(), columns.end(), [&](const TableColumn& c) { return c.Name == name; });
          if (it == columns.end()) throw TableError(QStringLiteral("unknown column \"%1\"").arg(name));
          if (std::find(order.begin(), order.end(), &*it) != order.end())
            throw TableError(QStringLiteral("column \"%1\" twice").arg(name));
          order.push_back(&*it);
        }
        // Every column must appear in the header; a missing optional column is as much an error as
        // a missing required one.
        for (const TableColumn& c : columns)
          if (std::find(order.begin(), order.end(), &c) == order.end())
            throw TableError(QStringLiteral("column \"%1\" missing").arg(c.Name));
        continue;
      }
      // Trailing tabs add empty cells: with the 27 known columns, a row that has one stray tab
      // gives "28 cells, the header has 27".
      if (cells.size() != qsizetype(order.size()))
        throw TableError(QStringLiteral("%1 cells, the header has %2").arg(cells.size()).arg(order.size()));
      auto format = std::make_unique<TFormatInfo>();
      for (size_t i = 0; i < order.size(); ++i) {
        // Trimming happens before unescaping, so an escaped "\t" at either end of a cell survives.
        const QString cell = UnescapeCell(cells[qsizetype(i)].trimmed());
        if (cell.isEmpty()) {
          if (order[i]->Required) throw TableError(QStringLiteral("%1 is empty").arg(order[i]->Name));
          continue;
        }
        try {
          order[i]->Read(*format, cell);
        } catch (const TableError& e) {
          throw TableError(order[i]->Name + QStringLiteral(": ") + e.Text());
        }
      }
      // Id is a required column, so every row has one; a value that an earlier row already used is
      // refused.
      if (std::find(ids.begin(), ids.end(), format->Id) != ids.end())
        throw TableError(QStringLiteral("Id %1 repeats").arg(format->Id));
      ids.push_back(format->Id);
      FFormats.push_back(std::move(format));
    }
  } catch (const TableError& e) {
    FLastErr = QStringLiteral("ETableError: %1:%2: %3").arg(FileName).arg(lineNumber).arg(e.Text());
    return false;
  }
  // A file holding only blank or comment lines never reads a header and fails here with an empty
  // catalogue.
  if (order.empty()) {
    FLastErr = QStringLiteral("ETableError: %1: no header row").arg(FileName);
    return false;
  }
  return true;
}

// Recent entries point into FFormats, so they are cleared first and never outlive the records.
void TFormatManager::ClearFormats() {
  FRecentFormats.clear();
  FFormats.clear();
}

void TFormatManager::Sort() {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // The sort is stable, so names the collator finds equal keep their order; only the unique_ptrs
  // move, so the recent list's pointers stay valid.
  std::stable_sort(FFormats.begin(), FFormats.end(),
                   [&](const auto& a, const auto& b) { return collator.compare(a->Name, b->Name) < 0; });
}

int32_t TFormatManager::NewFormatId() const {
  std::vector<int32_t> taken;
  taken.reserve(FFormats.size());
  for (const auto& format : FFormats) taken.push_back(format->Id);
  return PickNewFormatId(taken, kMaxFormatId);
}

TFormatInfo* TFormatManager::AddFormat(std::unique_ptr<TFormatInfo> Format) {
  return InsertFormat(GetCountFormats(), std::move(Format));
}

TFormatInfo* TFormatManager::InsertFormat(int Index, std::unique_ptr<TFormatInfo> Format) {
  if (!Format) return nullptr;
  // Any Id the caller set is replaced with a fresh one.
  Format->Id = NewFormatId();
  // Out-of-range positions are clamped: -1 inserts at the front, and a position past the end
  // appends.
  const int at = std::clamp(Index, 0, GetCountFormats());
  // The returned pointer stays valid until the record is deleted or the catalogue is cleared or
  // reloaded.
  TFormatInfo* record = Format.get();
  FFormats.insert(FFormats.begin() + at, std::move(Format));
  return record;
}

void TFormatManager::DeleteFormat(int32_t Id) {
  const int index = GetFormatIndex(Id);
  if (index < 0) return;
  // The recent entry is dropped while its pointer still names a live record; erase then destroys
  // the record.
  DropRecent(FFormats[size_t(index)].get());
  FFormats.erase(FFormats.begin() + index);
}

TFormatInfo* TFormatManager::GetFormat(int32_t Id) const {
  const int index = GetFormatIndex(Id);
  return index < 0 ? nullptr : FFormats[size_t(index)].get();
}

TFormatInfo* TFormatManager::GetFormatIDx(int Index) const {
  if (Index < 0 || Index >= GetCountFormats()) return nullptr;
  return FFormats[size_t(Index)].get();
}

int TFormatManager::GetFormatIndex(int32_t Id) const {
  for (size_t i = 0; i < FFormats.size(); ++i)
    if (FFormats[i]->Id == Id) return int(i);
  return -1;
}

// Categories keep the order and spelling in which they are first seen; with Qt::CaseInsensitive,
// two spellings that differ only in case give one entry, the earlier one.
void TFormatManager::GetCategorys(QStringList& Strings, Qt::CaseSensitivity Duplicates) const {
  Strings.clear();
  for (const auto& format : FFormats)
    if (!Strings.contains(format->Category, Duplicates)) Strings.append(format->Category);
}

void TFormatManager::GetCategoryFormats(const QString& Category, FormatEntries& Strings) const {
  Strings.clear();
  for (const auto& format : FFormats)
    if (format->Category == Category) Strings.push_back({format->Name, format.get()});
}

void TFormatManager::FindFormats(const QString& FindStr, const QString& Category, FormatEntries& Strings) const {
  Strings.clear();
  // Both the search text and each name are trimmed and upper-cased, so the name match ignores
  // case, but the category must match exactly.
  const QString key = FindStr.trimmed().toUpper();
  // An empty search returns nothing rather than the whole category.
  if (key.isEmpty()) return;
  for (const auto& format : FFormats)
    if (format->Category == Category && format->Name.trimmed().toUpper().contains(key))
      Strings.push_back({format->Name, format.get()});
}

TFormatInfo* TFormatManager::GetDefaultFormat(const QString& Country) const {
  if (FFormats.empty()) return nullptr;
  // Category comparison ignores case, and the first match in catalogue order wins.
  const QString country = Country.toLower();
  for (const auto& format : FFormats)
    if (format->Category.toLower() == country) return format.get();
  // With no match the first format is returned; nullptr comes back only for an empty catalogue.
  return FFormats.front().get();
}

void TFormatManager::AddRecentFormat(TFormatInfo* Format) {
  if (!Format) return;
  // Entries are matched by Id, so a format already in the list moves to the front instead of
  // appearing twice.
  const auto same = std::find_if(FRecentFormats.begin(), FRecentFormats.end(),
                                 [&](const FormatEntry& e) { return e.Format && e.Format->Id == Format->Id; });
  if (same != FRecentFormats.end()) FRecentFormats.erase(same);
  FRecentFormats.insert(FRecentFormats.begin(), {Format->Name, Format});
  CheckRecentCount();
}

void TFormatManager::CheckRecentCount() {
  // The setting is clamped to 0 … kMaxRecentsCountMax, so 0 empties the list; trimming drops the
  // oldest entries, which sit at the end.
  const int limit = std::clamp(ApplicationSettings().MaxRecentsCount, 0, TApplicationSettings::kMaxRecentsCountMax);
  if (FRecentFormats.size() > size_t(limit)) FRecentFormats.resize(size_t(limit));
}

// Must run after the formats are loaded, since stored identities are looked up with GetFormat in
// the current catalogue.
void TFormatManager::LoadRecents(const QString& Folder) {
  FRecentFormats.clear();
  if (!FolderExists(Folder)) return;
  QByteArray bytes;
  if (!ReadSmallFile(FolderFile(Folder, kRecentsFileName), kMaxRecentsFileSize, bytes)) return;
  for (const QString& line : SplitLines(QString::fromLatin1(bytes))) {
    bool ok = false;
    const int32_t id = line.trimmed().toInt(&ok, 10);
    if (!ok) continue;
    TFormatInfo* format = GetFormat(id);
    // Unknown identities, formats without a name and repeats are skipped; the file's order is
    // kept, most recent first, as SaveRecents writes it.
    if (!format || format->Name.isEmpty()) continue;
    const bool listed = std::any_of(FRecentFormats.begin(), FRecentFormats.end(),
                                    [&](const FormatEntry& e) { return e.Format == format; });
    if (!listed) FRecentFormats.push_back({format->Name, format});
  }
  CheckRecentCount();
}

void TFormatManager::Reload(const QString& Folder) {
  // Without formats there is no recent list in memory (the first load):
  // saving it would wipe the stored one.
  if (!FFormats.empty()) SaveRecents(Folder);
  // LoadFromFolder clears the recent list before it destroys the records that list points to;
  // LoadRecents then rebuilds it from the file just saved.
  LoadFromFolder(Folder, kFormatsFileName);
  LoadRecents(Folder);
}

// Writes one decimal identity per line, each ending in CRLF, starting from the front of the list;
// an empty list writes an empty file.
bool TFormatManager::SaveRecents(const QString& Folder, SaveFailure* failed) const {
  if (!FolderExists(Folder)) return false;
  QByteArray bytes;
  for (const FormatEntry& entry : FRecentFormats) {
    if (!entry.Format) continue;
    bytes += QByteArray::number(entry.Format->Id);
    bytes += "\r\n";
  }
  const QString path = FolderFile(Folder, kRecentsFileName);
  SaveFailure failure;
  // Failure is logged here whether or not the caller passes `failed`.
  if (WriteWholeFile(path, bytes, &failure)) return true;
  LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(path), failure.detail);
  if (failed) *failed = failure;
  return false;
}

// Entries are matched by address, so this must run before the record is destroyed.
void TFormatManager::DropRecent(const TFormatInfo* Format) {
  std::erase_if(FRecentFormats, [&](const FormatEntry& e) { return e.Format == Format; });
}

}  // namespace idsnap
