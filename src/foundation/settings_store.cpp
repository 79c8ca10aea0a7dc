#include "foundation/settings_store.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "foundation/file_lock.h"
#include "foundation/paths.h"
#include "foundation/whole_file.h"

namespace idsnap {

namespace {

constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;  // far above any real settings file
constexpr int kTreeParts = 3;                      // "Software\<company>\<product>"
const QString kSuffix = QStringLiteral(".conf");

// --- Keys -------------------------------------------------------------------

QStringList KeyParts(const QString& key) { return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// Whether `key` is `ancestor` or lies below it (both in normal form).
bool IsAtOrBelow(const QString& key, const QString& ancestor) {
  if (key.size() == ancestor.size()) return SameName(key, ancestor);
  return key.size() > ancestor.size() && key.at(ancestor.size()) == QLatin1Char('\\') &&
         QStringView(key).first(ancestor.size()).compare(ancestor, Qt::CaseInsensitive) == 0;
}

// Readable file names: letters, digits and a few signs stay, the rest is
// %XX of its UTF-8 bytes ("." too, it joins the parts).
QString FileNamePart(const QString& part) {
  QString out;
  for (char32_t cp : part.toUcs4()) {
    const bool keep =
        (cp < 0x80 && (std::isalnum(int(cp)) || cp == U' ' || cp == U'-' || cp == U'_' || cp == U'(' || cp == U')')) ||
        (cp >= 0x80 && QChar::isLetterOrNumber(cp));
    const QString one = QString::fromUcs4(&cp, 1);
    if (keep) {
      out += one;
      continue;
    }
    for (char b : one.toUtf8()) out += QStringLiteral("%%1").arg(uchar(b), 2, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

// File of the tree that holds `parts` (at least one part).
QString TreeFileName(const QStringList& parts) {
  if (parts.size() >= kTreeParts && SameName(parts[0], QStringLiteral("Software")) &&
      SameName(parts[1], QStringLiteral("Orvel Software")))
    return FileNamePart(parts[2]) + kSuffix;
  QStringList names;
  for (int i = 0; i < std::min<int>(kTreeParts, parts.size()); ++i) names << FileNamePart(parts[i]);
  return names.join(QLatin1Char('.')) + kSuffix;
}

// --- Text escapes ------------------------------------------------------------

bool NeedsEscape(char16_t u) {
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFEFF || u >= 0xFFFE;
}

QString Hex4(char16_t u) { return QStringLiteral("%1").arg(uint(u), 4, 16, QLatin1Char('0')); }

// "text" with \\ \" \0 \r \n \t \uXXXX; lone surrogates are escaped so that
// the UTF-8 file keeps every UTF-16 unit.
QString QuoteText(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('"');
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += text.at(i);
      out += text.at(++i);
      continue;
    }
    switch (u) {
      case u'\\':
        out += QStringLiteral("\\\\");
        break;
      case u'"':
        out += QStringLiteral("\\\"");
        break;
      case 0:
        out += QStringLiteral("\\0");
        break;
      case u'\r':
        out += QStringLiteral("\\r");
        break;
      case u'\n':
        out += QStringLiteral("\\n");
        break;
      case u'\t':
        out += QStringLiteral("\\t");
        break;
      default:
        if (NeedsEscape(u) || QChar::isSurrogate(u))
          out += QStringLiteral("\\u") + Hex4(u);
        else
          out += QChar(u);
    }
  }
  out += QLatin1Char('"');
  return out;
}

bool ParseHex(QStringView digits, uint32_t& value) {
  value = 0;
  for (QChar c : digits) {
    const int d = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    if (d < 0) return false;
    value = value * 16 + uint32_t(d);
  }
  return !digits.isEmpty();
}

// Reads a quoted text starting at pos; pos ends after the closing quote.
bool UnquoteText(QStringView line, qsizetype& pos, QString& text) {
  if (pos >= line.size() || line[pos] != QLatin1Char('"')) return false;
  text.clear();
  for (++pos; pos < line.size(); ++pos) {
    const QChar c = line[pos];
    if (c == QLatin1Char('"')) {
      ++pos;
      return true;
    }
    if (c != QLatin1Char('\\')) {
      text += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    switch (line[pos].unicode()) {
      case u'\\':
        text += QLatin1Char('\\');
        break;
      case u'"':
        text += QLatin1Char('"');
        break;
      case u'0':
        text += QChar(0);
        break;
      case u'r':
        text += QLatin1Char('\r');
        break;
      case u'n':
        text += QLatin1Char('\n');
        break;
      case u't':
        text += QLatin1Char('\t');
        break;
      case u'u': {
        uint32_t u = 0;
        if (pos + 4 >= line.size() || !ParseHex(line.mid(pos + 1, 4), u)) return false;
        text += QChar(char16_t(u));
        pos += 4;
        break;
      }
      default:
        return false;
    }
  }
  return false;  // no closing quote: cut off
}

bool NeedsKeyEscape(char16_t u) {
  return NeedsEscape(u) || QChar::isSurrogate(u) || u == u'%' || u == u'[' || u == u']';
}

QString EscapeKey(const QString& key) {
  QString out;
  for (QChar c : key) {
    if (NeedsKeyEscape(c.unicode()))
      out += QLatin1Char('%') + Hex4(c.unicode());
    else
      out += c;
  }
  return out;
}

bool UnescapeKey(QStringView text, QString& key) {
  key.clear();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('[') || text[i] == QLatin1Char(']')) return false;
    if (text[i] != QLatin1Char('%')) {
      key += text[i];
      continue;
    }
    uint32_t u = 0;
    if (i + 4 >= text.size()) return false;
    if (!ParseHex(text.mid(i + 1, 4), u)) return false;
    key += QChar(char16_t(u));
    i += 4;
  }
  return true;
}

QString DoubleText(double d) {
  if (!std::isfinite(d)) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return QStringLiteral("#%1").arg(bits, 16, 16, QLatin1Char('0'));
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);  // shortest text that reads back exactly
  return QString::fromLatin1(buf, res.ptr - buf);
}

bool ParseDouble(QStringView text, double& d) {
  if (text.startsWith(QLatin1Char('#'))) {
    if (text.size() != 17) return false;
    uint64_t bits = 0;
    for (QChar c : text.mid(1)) {
      const int v = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
      if (v < 0) return false;
      bits = bits * 16 + uint64_t(v);
    }
    std::memcpy(&d, &bits, sizeof d);
    return true;
  }
  const QByteArray latin = text.toLatin1();
  if (latin.isEmpty() || latin.size() > 40) return false;
  const auto res = std::from_chars(latin.constData(), latin.constData() + latin.size(), d);
  return res.ec == std::errc() && res.ptr == latin.constData() + latin.size() && std::isfinite(d);
}

QString ValueText(const SettingsValue& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return QStringLiteral("int:%1").arg(*i);
  if (const auto* d = std::get_if<double>(&v)) return QStringLiteral("double:") + DoubleText(*d);
  if (const auto* s = std::get_if<QString>(&v)) return QStringLiteral("str:") + QuoteText(*s);
  const QByteArray& b = std::get<QByteArray>(v);
  QString out = QStringLiteral("hex:");
  out.reserve(4 + b.size() * 3);
  for (qsizetype i = 0; i < b.size(); ++i) {
    if (i) out += QLatin1Char(',');
    out += QStringLiteral("%1").arg(uchar(b[i]), 2, 16, QLatin1Char('0'));
  }
  return out;
}

bool ParseValue(QStringView text, SettingsValue& v) {
  if (text.startsWith(QLatin1String("int:"))) {
    bool ok = false;
    const int32_t i = text.mid(4).toInt(&ok);
    if (!ok || text.mid(4).trimmed().size() != text.size() - 4) return false;
    v = i;
    return true;
  }
  if (text.startsWith(QLatin1String("double:"))) {
    double d = 0;
    if (!ParseDouble(text.mid(7), d)) return false;
    v = d;
    return true;
  }
  if (text.startsWith(QLatin1String("str:"))) {
    qsizetype pos = 4;
    QString s;
    if (!UnquoteText(text, pos, s) || pos != text.size()) return false;
    v = std::move(s);
    return true;
  }
  if (text.startsWith(QLatin1String("hex:"))) {
    const QStringView body = text.mid(4);
    QByteArray b;
    if (!body.isEmpty()) {
      if ((body.size() + 1) % 3 != 0) return false;
      b.reserve((body.size() + 1) / 3);
      for (qsizetype i = 0; i < body.size(); i += 3) {
        uint32_t byte = 0;
        if (!ParseHex(body.mid(i, 2), byte)) return false;
        if (i + 2 < body.size() && body[i + 2] != QLatin1Char(',')) return false;
        b.append(char(byte));
      }
    }
    v = std::move(b);
    return true;
  }
  return false;
}

SettingsKind KindOf(const SettingsValue& v) {
  switch (v.index()) {
    case 0:
      return SettingsKind::Int32;
    case 1:
      return SettingsKind::Double;
    case 2:
      return SettingsKind::String;
    default:
      return SettingsKind::Binary;
  }
}

// --- One file's contents -------------------------------------------------------

struct StoredValue {
  QString name;
  SettingsValue value;
};

// Names compare ignoring case: lookups go through the case-folded name, so a
// file of many keys or values reads in linear time.
QString Folded(const QString& name) { return name.toCaseFolded(); }

struct StoredKey {
  QString path;  // normal form, spelled as first written
  std::vector<StoredValue> values;
  QHash<QString, size_t> index;  // folded name -> position in values

  StoredValue* Find(const QString& name) {
    const auto it = index.constFind(Folded(name));
    return it == index.constEnd() ? nullptr : &values[*it];
  }
  const StoredValue* Find(const QString& name) const { return const_cast<StoredKey*>(this)->Find(name); }
  void Add(const QString& name, SettingsValue value) {
    index.insert(Folded(name), values.size());
    values.push_back({name, std::move(value)});
  }
  bool Erase(const QString& name) {
    const auto it = index.constFind(Folded(name));
    if (it == index.constEnd()) return false;
    values.erase(values.begin() + qsizetype(*it));
    index.clear();
    for (size_t i = 0; i < values.size(); ++i) index.insert(Folded(values[i].name), i);
    return true;
  }
};

struct Tree {
  std::vector<StoredKey> keys;   // file order
  QHash<QString, size_t> index;  // folded path -> position in keys
  int badLines = 0;

  StoredKey* Find(const QString& path) {
    const auto it = index.constFind(Folded(path));
    return it == index.constEnd() ? nullptr : &keys[*it];
  }
  const StoredKey* Find(const QString& path) const { return const_cast<Tree*>(this)->Find(path); }

  StoredKey& Ensure(const QString& path, bool& changed) {
    if (StoredKey* k = Find(path)) return *k;
    index.insert(Folded(path), keys.size());
    keys.push_back({path, {}, {}});
    changed = true;
    return keys.back();
  }

  // Removes the keys `drop` picks; true when there were any.
  template <class Pred>
  bool EraseKeys(Pred drop) {
    const auto before = keys.size();
    std::erase_if(keys, drop);
    if (keys.size() == before) return false;
    index.clear();
    for (size_t i = 0; i < keys.size(); ++i) index.insert(Folded(keys[i].path), i);
    return true;
  }
};

Tree Parse(const QByteArray& bytes) {
  Tree tree;
  StoredKey* current = nullptr;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) {
      // A last line without its line end was cut off: whatever it says may
      // be a shortened number, so it does not count.
      ++tree.badLines;
      break;
    }
    QByteArray raw = bytes.mid(start, end - start);
    start = end + 1;
    if (raw.endsWith('\r')) raw.chop(1);
    if (raw.trimmed().isEmpty() || raw.startsWith('#') || raw.startsWith(';')) continue;
    const QString line = QString::fromUtf8(raw);
    if (line.startsWith(QLatin1Char('['))) {
      QString key;
      current = nullptr;
      if (!line.endsWith(QLatin1Char(']')) || !UnescapeKey(QStringView(line).mid(1, line.size() - 2), key) ||
          (key = NormalizeSettingsKey(key)).isEmpty()) {
        ++tree.badLines;
        continue;
      }
      bool changed = false;
      current = &tree.Ensure(key, changed);
      continue;
    }
    qsizetype pos = 0;
    QString name;
    SettingsValue value;
    if (!current || !UnquoteText(line, pos, name) || pos >= line.size() || line[pos] != QLatin1Char('=') ||
        !ParseValue(QStringView(line).mid(pos + 1), value)) {
      ++tree.badLines;
      continue;
    }
    if (StoredValue* v = current->Find(name))
      v->value = std::move(value);  // a repeated name: the later line holds
    else
      current->Add(name, std::move(value));
  }
  return tree;
}

QByteArray Serialize(const Tree& tree) {
  QString text =
      QStringLiteral("# Idsnap settings. [key], then \"name\"=type:value with the types int, double, str, hex.\n");
  for (const StoredKey& k : tree.keys) {
    text += QStringLiteral("\n[") + EscapeKey(k.path) + QStringLiteral("]\n");
    for (const StoredValue& v : k.values) text += QuoteText(v.name) + QLatin1Char('=') + ValueText(v.value) + '\n';
  }
  return text.toUtf8();
}

// --- Files ---------------------------------------------------------------------

struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path) {
  struct stat st {};
  FileStamp s;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

// The whole file, or nothing with `ok` false (missing counts as ok and empty).
QByteArray ReadWhole(const QString& path, bool& ok, bool& tooBig) {
  ok = true;
  tooBig = false;
  QFile f(path);
  if (!f.exists()) return {};
  if (!f.open(QIODevice::ReadOnly)) {
    ok = false;
    return {};
  }
  if (f.size() > kMaxFileSize) {
    tooBig = true;
    return {};
  }
  QByteArray bytes = f.read(std::min(f.size(), kMaxFileSize) + 1);
  if (bytes.size() > kMaxFileSize) {
    tooBig = true;
    return {};
  }
  return bytes;
}

bool WriteWhole(const QString& path, const QByteArray& bytes, SaveFailure& failure) {
  const bool fresh = !QFile::exists(path);
  if (!WriteWholeFile(path, bytes, &failure)) {
    LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(path), failure.detail);
    return false;
  }
  // The lock's hidden copies live in these files too: not for other users.
  if (fresh) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return true;
}

// A copy of any size, written whole or not at all; a failure is logged.
bool CopyWhole(const QString& from, const QString& to) {
  SaveFailure failure;
  if (CopyWholeFile(from, to, &failure)) return true;
  LogFailureDetail(QStringLiteral("Copying to \"%1\"").arg(to), failure.detail);
  return false;
}

}  // namespace

QString NormalizeSettingsKey(const QString& key) { return KeyParts(key).join(QLatin1Char('\\')); }

// --- Changes ---------------------------------------------------------------------

struct SettingsStore::Batch::Change {
  enum class Kind { CreateKey, SetValue, DeleteValue, DeleteKey } kind;
  QString key;  // normal form
  QString name;
  SettingsValue value;
};

namespace {

using Change = SettingsStore::Batch::Change;

// Applies one change; `effect` tells whether it found something to change
// (a deletion of something absent has none).
void Apply(Tree& tree, const Change& c, bool& changed, bool& effect) {
  effect = false;
  switch (c.kind) {
    case Change::Kind::CreateKey:
    case Change::Kind::SetValue: {
      // The key and its ancestors in this tree, as the registry makes them.
      const QStringList parts = KeyParts(c.key);
      for (int n = std::min<int>(kTreeParts, parts.size()); n < parts.size(); ++n)
        tree.Ensure(QStringList(parts.mid(0, n)).join(QLatin1Char('\\')), changed);
      StoredKey& key = tree.Ensure(c.key, changed);
      effect = true;
      if (c.kind == Change::Kind::CreateKey) return;
      if (StoredValue* v = key.Find(c.name)) {
        if (v->value.index() != c.value.index() || !(v->value == c.value) ||
            (c.value.index() == 1 &&
             std::memcmp(&std::get<double>(v->value), &std::get<double>(c.value), sizeof(double)) != 0)) {
          v->value = c.value;
          changed = true;
        }
      } else {
        key.Add(c.name, c.value);
        changed = true;
      }
      return;
    }
    case Change::Kind::DeleteValue: {
      StoredKey* key = tree.Find(c.key);
      if (key && key->Erase(c.name)) changed = effect = true;
      return;
    }
    case Change::Kind::DeleteKey: {
      if (tree.EraseKeys([&](const StoredKey& k) { return IsAtOrBelow(k.path, c.key); })) changed = effect = true;
      return;
    }
  }
}

}  // namespace

// --- The store ---------------------------------------------------------------------

struct SettingsStore::Impl {
  QString fixedFolder;  // empty: Paths::ConfigRoot() at each call
  int lockTimeoutMs = 5000;

  struct Cached {
    FileStamp stamp;
    std::shared_ptr<const Tree> tree;
  };
  mutable QMutex mutex;
  mutable std::map<QString, Cached> cache;
  std::optional<SettingsStore::WriteFailed> lastFailure;

  QString Folder() const { return fixedFolder.isEmpty() ? Paths::ConfigRoot() : fixedFolder; }

  // The file of the tree; an existing file whose name differs only in
  // letter case is the same tree.
  QString FileFor(const QStringList& parts) const {
    const QString folder = Folder();
    const QString name = TreeFileName(parts);
    if (QFile::exists(folder + name)) return folder + name;
    const QStringList present = QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files);
    for (const QString& p : present)
      if (SameName(p, name)) return folder + p;
    return folder + name;
  }

  // Every tree file of the folder (for keys above the tree level).
  QStringList AllFiles() const {
    const QString folder = Folder();
    QStringList out;
    for (const QString& p : QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files)) out << folder + p;
    return out;
  }

  // The parsed file (caller holds mutex).
  std::shared_ptr<const Tree> Load(const QString& path) const {
    const FileStamp stamp = StampOf(path);
    if (!stamp.exists) {
      cache.erase(path);
      static const auto empty = std::make_shared<const Tree>();
      return empty;
    }
    auto it = cache.find(path);
    if (it != cache.end() && it->second.stamp == stamp) return it->second.tree;
    bool ok = false, tooBig = false;
    const QByteArray bytes = ReadWhole(path, ok, tooBig);
    auto tree = std::make_shared<Tree>(ok && !tooBig ? Parse(bytes) : Tree{});
    if (ok) cache[path] = {stamp, tree};
    return tree;
  }

  // One locked read-merge-write of a file; `effects` gets one flag per
  // change. False when the file could not be locked, read or written.
  bool Commit(const QString& path, const std::vector<const Change*>& changes, std::vector<bool>* effects) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(QFileInfo(path).absolutePath() + QLatin1Char('/') + QFileInfo(path).fileName().toLower() +
                   QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs)) {
      // Another program's lock is no write of ours; a lock file the disk
      // refused is one that failed.
      const SaveFailure failure = LockFailure(lock);
      if (failure.kind != WriteFailure::Busy) {
        LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(path), failure.detail);
        lastFailure = SettingsStore::WriteFailed{path, failure};
      }
      return false;
    }
    bool ok = false, tooBig = false;
    const QByteArray old = ReadWhole(path, ok, tooBig);
    if (!ok) return false;  // unreadable: writing would lose what it holds
    Tree tree = tooBig ? Tree{} : Parse(old);
    const bool damaged = tooBig || tree.badLines > 0;
    bool changed = false;
    for (const Change* c : changes) {
      bool effect = false;
      Apply(tree, *c, changed, effect);
      if (effects) effects->push_back(effect);
    }
    if (!changed && !damaged) return true;
    // Keep what could not be read, for a person to look at.
    if (damaged) CopyWhole(path, path + QStringLiteral(".damaged"));
    tree.badLines = 0;
    SaveFailure failure;
    if (!WriteWhole(path, Serialize(tree), failure)) {
      lastFailure = SettingsStore::WriteFailed{path, failure};
      return false;
    }
    cache[path] = {StampOf(path), std::make_shared<const Tree>(std::move(tree))};
    return true;
  }

  // Commits changes grouped by the files they touch.
  bool CommitAll(const std::vector<Change>& changes, std::vector<bool>* effects) {
    // Group while keeping each file's order; a key above the tree level
    // reaches every file when deleted.
    std::vector<std::pair<QString, std::vector<const Change*>>> groups;
    std::vector<std::pair<size_t, size_t>> where;  // (group, position) per change, for effects
    auto groupOf = [&](const QString& path) -> size_t {
      for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].first == path) return i;
      groups.push_back({path, {}});
      return groups.size() - 1;
    };
    std::vector<std::vector<std::pair<size_t, size_t>>> placements(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
      const Change& c = changes[i];
      const QStringList parts = KeyParts(c.key);
      if (parts.isEmpty()) continue;
      QStringList files;
      if (c.kind == Change::Kind::DeleteKey && parts.size() < kTreeParts)
        files = AllFiles();
      else
        files << FileFor(parts);
      for (const QString& f : files) {
        const size_t g = groupOf(f);
        placements[i].push_back({g, groups[g].second.size()});
        groups[g].second.push_back(&c);
      }
    }
    bool all = true;
    std::vector<std::vector<bool>> groupEffects(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
      if (!Commit(groups[g].first, groups[g].second, &groupEffects[g])) all = false;
    }
    if (effects) {
      effects->assign(changes.size(), false);
      for (size_t i = 0; i < changes.size(); ++i)
        for (auto [g, p] : placements[i])
          if (p < groupEffects[g].size() && groupEffects[g][p]) (*effects)[i] = true;
    }
    return all;
  }

  bool CommitOne(Change c, bool* effect = nullptr) {
    c.key = NormalizeSettingsKey(c.key);
    if (c.key.isEmpty()) return false;
    QMutexLocker locker(&mutex);
    std::vector<bool> effects;
    const bool ok = CommitAll({std::move(c)}, &effects);
    if (effect) *effect = !effects.empty() && effects[0];
    return ok;
  }

  // The stored value, or nothing (missing key or value).
  std::optional<SettingsValue> Value(const QString& key, const QString& name) const {
    const QString k = NormalizeSettingsKey(key);
    if (k.isEmpty()) return std::nullopt;
    QMutexLocker locker(&mutex);
    const auto tree = Load(FileFor(KeyParts(k)));
    const StoredKey* sk = tree->Find(k);
    if (!sk) return std::nullopt;
    const StoredValue* v = sk->Find(name);
    if (!v) return std::nullopt;
    return v->value;
  }

  // Every file that may hold the key or keys below it.
  QStringList FilesBelow(const QStringList& parts) const {
    if (parts.size() >= kTreeParts) return {FileFor(parts)};
    return AllFiles();
  }
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

SettingsStore::SettingsStore(const QString& folder) : impl_(std::make_unique<Impl>()) {
  impl_->fixedFolder = WithTrailingSlash(folder.isEmpty() ? QStringLiteral(".") : folder);
}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::Instance() {
  static SettingsStore store;
  return store;
}

QString SettingsStore::Folder() const { return impl_->Folder(); }

QString SettingsStore::FilePathForKey(const QString& key) const {
  const QStringList parts = KeyParts(key);
  if (parts.isEmpty()) return {};
  QMutexLocker locker(&impl_->mutex);
  return impl_->FileFor(parts);
}

std::optional<SettingsStore::WriteFailed> SettingsStore::TakeWriteFailure() {
  QMutexLocker locker(&impl_->mutex);
  return std::exchange(impl_->lastFailure, std::nullopt);
}

void SettingsStore::SetLockTimeout(int milliseconds) { impl_->lockTimeoutMs = std::max(0, milliseconds); }

bool SettingsStore::KeyExists(const QString& key) const {
  const QString k = NormalizeSettingsKey(key);
  if (k.isEmpty()) return false;
  QMutexLocker locker(&impl_->mutex);
  for (const QString& f : impl_->FilesBelow(KeyParts(k))) {
    const auto tree = impl_->Load(f);
    if (tree->Find(k)) return true;
    for (const StoredKey& sk : tree->keys)
      if (IsAtOrBelow(sk.path, k)) return true;
  }
  return false;
}

bool SettingsStore::ValueExists(const QString& key, const QString& name) const {
  return impl_->Value(key, name).has_value();
}

std::optional<SettingsKind> SettingsStore::ValueKind(const QString& key, const QString& name) const {
  const auto v = impl_->Value(key, name);
  if (!v) return std::nullopt;
  return KindOf(*v);
}

std::optional<SettingsValue> SettingsStore::ReadValue(const QString& key, const QString& name) const {
  return impl_->Value(key, name);
}

std::optional<int32_t> SettingsStore::ReadInteger(const QString& key, const QString& name) const {
  const auto v = impl_->Value(key, name);
  if (v && std::holds_alternative<int32_t>(*v)) return std::get<int32_t>(*v);
  return std::nullopt;
}

std::optional<bool> SettingsStore::ReadBool(const QString& key, const QString& name) const {
  const auto i = ReadInteger(key, name);
  if (!i) return std::nullopt;
  return *i != 0;
}

std::optional<double> SettingsStore::ReadDouble(const QString& key, const QString& name) const {
  const auto v = impl_->Value(key, name);
  if (!v) return std::nullopt;
  if (std::holds_alternative<double>(*v)) return std::get<double>(*v);
  if (const auto* b = std::get_if<QByteArray>(&*v); b && b->size() == qsizetype(sizeof(double))) {
    double d = 0;
    std::memcpy(&d, b->constData(), sizeof d);  // little-endian, as the registry keeps it
    return d;
  }
  return std::nullopt;
}

std::optional<QString> SettingsStore::ReadString(const QString& key, const QString& name) const {
  const auto v = impl_->Value(key, name);
  if (v && std::holds_alternative<QString>(*v)) return std::get<QString>(*v);
  return std::nullopt;
}

std::optional<QByteArray> SettingsStore::ReadBinary(const QString& key, const QString& name) const {
  const auto v = impl_->Value(key, name);
  if (!v) return std::nullopt;
  if (const auto* b = std::get_if<QByteArray>(&*v)) return *b;
  if (const auto* d = std::get_if<double>(&*v)) return QByteArray(reinterpret_cast<const char*>(d), sizeof(double));
  return std::nullopt;
}

QStringList SettingsStore::ValueNames(const QString& key) const {
  const QString k = NormalizeSettingsKey(key);
  if (k.isEmpty()) return {};
  QMutexLocker locker(&impl_->mutex);
  const auto tree = impl_->Load(impl_->FileFor(KeyParts(k)));
  QStringList names;
  if (const StoredKey* sk = tree->Find(k))
    for (const StoredValue& v : sk->values) names << v.name;
  return names;
}

QStringList SettingsStore::SubKeyNames(const QString& key) const {
  const QString k = NormalizeSettingsKey(key);
  const QStringList parts = KeyParts(k);
  QMutexLocker locker(&impl_->mutex);
  const QStringList files = parts.isEmpty() ? impl_->AllFiles() : impl_->FilesBelow(parts);
  QStringList names;
  QSet<QString> seen;  // folded
  for (const QString& f : files) {
    const auto tree = impl_->Load(f);
    for (const StoredKey& sk : tree->keys) {
      if (!parts.isEmpty() && !IsAtOrBelow(sk.path, k)) continue;
      const QStringList sub = KeyParts(sk.path);
      if (sub.size() <= parts.size()) continue;
      const QString child = sub[parts.size()];
      if (!seen.contains(Folded(child))) {
        seen.insert(Folded(child));
        names << child;
      }
    }
  }
  return names;
}

bool SettingsStore::CreateKey(const QString& key) { return impl_->CommitOne({Change::Kind::CreateKey, key, {}, {}}); }

bool SettingsStore::WriteInteger(const QString& key, const QString& name, int32_t value) {
  return WriteValue(key, name, value);
}

bool SettingsStore::WriteBool(const QString& key, const QString& name, bool value) {
  return WriteValue(key, name, int32_t(value ? 1 : 0));
}

bool SettingsStore::WriteDouble(const QString& key, const QString& name, double value) {
  return WriteValue(key, name, value);
}

bool SettingsStore::WriteString(const QString& key, const QString& name, const QString& value) {
  return WriteValue(key, name, value);
}

bool SettingsStore::WriteBinary(const QString& key, const QString& name, const QByteArray& value) {
  return WriteValue(key, name, value);
}

bool SettingsStore::WriteValue(const QString& key, const QString& name, const SettingsValue& value) {
  return impl_->CommitOne({Change::Kind::SetValue, key, name, value});
}

bool SettingsStore::DeleteValue(const QString& key, const QString& name) {
  bool effect = false;
  return impl_->CommitOne({Change::Kind::DeleteValue, key, name, {}}, &effect) && effect;
}

bool SettingsStore::DeleteKey(const QString& key) {
  bool effect = false;
  return impl_->CommitOne({Change::Kind::DeleteKey, key, {}, {}}, &effect) && effect;
}

// --- Batch ---------------------------------------------------------------------------

SettingsStore::Batch::Batch(SettingsStore& store) : store_(store) {}

SettingsStore::Batch::~Batch() { Commit(); }

void SettingsStore::Batch::CreateKey(const QString& key) {
  changes_.push_back({Change::Kind::CreateKey, NormalizeSettingsKey(key), {}, {}});
}

void SettingsStore::Batch::WriteInteger(const QString& key, const QString& name, int32_t value) {
  WriteValue(key, name, value);
}

void SettingsStore::Batch::WriteBool(const QString& key, const QString& name, bool value) {
  WriteValue(key, name, int32_t(value ? 1 : 0));
}

void SettingsStore::Batch::WriteDouble(const QString& key, const QString& name, double value) {
  WriteValue(key, name, value);
}

void SettingsStore::Batch::WriteString(const QString& key, const QString& name, const QString& value) {
  WriteValue(key, name, value);
}

void SettingsStore::Batch::WriteBinary(const QString& key, const QString& name, const QByteArray& value) {
  WriteValue(key, name, value);
}

void SettingsStore::Batch::WriteValue(const QString& key, const QString& name, const SettingsValue& value) {
  changes_.push_back({Change::Kind::SetValue, NormalizeSettingsKey(key), name, value});
}

void SettingsStore::Batch::DeleteValue(const QString& key, const QString& name) {
  changes_.push_back({Change::Kind::DeleteValue, NormalizeSettingsKey(key), name, {}});
}

void SettingsStore::Batch::DeleteKey(const QString& key) {
  changes_.push_back({Change::Kind::DeleteKey, NormalizeSettingsKey(key), {}, {}});
}

bool SettingsStore::Batch::Commit() {
  if (changes_.empty()) return true;
  std::vector<Change> changes = std::move(changes_);
  changes_.clear();
  std::erase_if(changes, [](const Change& c) { return c.key.isEmpty(); });
  QMutexLocker locker(&store_.impl_->mutex);
  return store_.impl_->CommitAll(changes, nullptr);
}

void SettingsStore::Batch::Discard() { changes_.clear(); }

bool SettingsStore::Batch::IsEmpty() const { return changes_.empty(); }

// --- SettingsKey -----------------------------------------------------------------------

SettingsKey::SettingsKey(SettingsStore& store) : store_(store) {}

bool SettingsKey::OpenKey(const QString& key, bool canCreate) {
  current_.clear();
  const QString k = NormalizeSettingsKey(key);
  if (k.isEmpty()) return false;
  if (canCreate ? !store_.CreateKey(k) : !store_.KeyExists(k)) return false;
  current_ = k;
  return true;
}

void SettingsKey::CloseKey() { current_.clear(); }

bool SettingsKey::ValueExists(const QString& name) const { return IsOpen() && store_.ValueExists(current_, name); }

std::optional<int32_t> SettingsKey::ReadInteger(const QString& name) const {
  return IsOpen() ? store_.ReadInteger(current_, name) : std::nullopt;
}

std::optional<bool> SettingsKey::ReadBool(const QString& name) const {
  return IsOpen() ? store_.ReadBool(current_, name) : std::nullopt;
}

std::optional<double> SettingsKey::ReadDouble(const QString& name) const {
  return IsOpen() ? store_.ReadDouble(current_, name) : std::nullopt;
}

std::optional<QString> SettingsKey::ReadString(const QString& name) const {
  return IsOpen() ? store_.ReadString(current_, name) : std::nullopt;
}

std::optional<QByteArray> SettingsKey::ReadBinary(const QString& name) const {
  return IsOpen() ? store_.ReadBinary(current_, name) : std::nullopt;
}

QStringList SettingsKey::ValueNames() const { return IsOpen() ? store_.ValueNames(current_) : QStringList(); }

QStringList SettingsKey::SubKeyNames() const { return IsOpen() ? store_.SubKeyNames(current_) : QStringList(); }

bool SettingsKey::WriteInteger(const QString& name, int32_t value) {
  return IsOpen() && store_.WriteInteger(current_, name, value);
}

bool SettingsKey::WriteBool(const QString& name, bool value) {
  return IsOpen() && store_.WriteBool(current_, name, value);
}

bool SettingsKey::WriteDouble(const QString& name, double value) {
  return IsOpen() && store_.WriteDouble(current_, name, value);
}

bool SettingsKey::WriteString(const QString& name, const QString& value) {
  return IsOpen() && store_.WriteString(current_, name, value);
}

bool SettingsKey::WriteBinary(const QString& name, const QByteArray& value) {
  return IsOpen() && store_.WriteBinary(current_, name, value);
}

bool SettingsKey::DeleteValue(const QString& name) { return IsOpen() && store_.DeleteValue(current_, name); }

}  // namespace idsnap
