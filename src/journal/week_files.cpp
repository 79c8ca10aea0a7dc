#include "journal/week_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/clock.h"
#include "foundation/file_lock.h"
#include "foundation/paths.h"
#include "foundation/regular_file.h"
#include "foundation/utils.h"
#include "foundation/whole_file.h"
#include "foundation/xor_scrambler.h"

namespace idsnap {

// --- DOS date-time ---------------------------------------------------------

uint32_t DateTimeToFileDate(const QDateTime& moment) {
  if (!moment.isValid()) return 0;
  const QDate d = moment.date();
  const QTime t = moment.time();
  if (d.year() < 1980 || d.year() > 2107) return 0;
  return uint32_t(d.year() - 1980) << 25 | uint32_t(d.month()) << 21 | uint32_t(d.day()) << 16 |
         uint32_t(t.hour()) << 11 | uint32_t(t.minute()) << 5 | uint32_t(t.second() / 2);
}

std::optional<QDateTime> FileDateToDateTime(uint32_t value) {
  const int year = int(value >> 25) + 1980;
  const int month = int(value >> 21 & 0xF);
  const int day = int(value >> 16 & 0x1F);
  const int hour = int(value >> 11 & 0x1F);
  const int minute = int(value >> 5 & 0x3F);
  const int second = int(value & 0x1F) * 2;
  if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// --- Bytes -----------------------------------------------------------------

namespace {

constexpr qsizetype kKeyLength = sizeof(kXorKeyJournal) - 1;
static_assert(kKeyLength == 30);

// The scrambler's XOR (low byte of each key character, repeated from file
// offset 0) without a division per byte.
void XorJournal(char* data, qsizetype size, qint64 fileOffset) {
  qsizetype k = qsizetype(fileOffset % kKeyLength);
  for (qsizetype i = 0; i < size; ++i) {
    data[i] = char(uchar(data[i]) ^ uchar(kXorKeyJournal[k]));
    if (++k == kKeyLength) k = 0;
  }
}

// Bytes [pos, pos+size) of the file, unscrambled when asked.
QByteArray Slice(const QByteArray& bytes, qsizetype pos, qsizetype size, bool scrambled) {
  QByteArray out = bytes.mid(pos, size);
  if (scrambled) XorJournal(out.data(), out.size(), pos);
  return out;
}

// The UTF-16LE text at file offset pos, unscrambled when asked, copied once.
QString TextAt(const QByteArray& bytes, qsizetype pos, qsizetype units, bool scrambled) {
  QString text(units, Qt::Uninitialized);
  char* raw = reinterpret_cast<char*>(text.data());
  std::memcpy(raw, bytes.constData() + pos, size_t(units) * 2);
  if (scrambled) XorJournal(raw, units * 2, pos);
  if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
    for (qsizetype i = 0; i < units; ++i)
      text[i] = QChar(qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(raw) + 2 * i));
  }
  return text;
}

std::optional<WeekFileContent> TryContainer(const QByteArray& bytes, bool scrambled) {
  static const QByteArray kXmlStart = QByteArray("<\0?\0x\0m\0l\0", 10);
  const qsizetype size = bytes.size();
  if (size < 12 + kXmlStart.size()) return std::nullopt;
  const QByteArray head = Slice(bytes, 0, 4, scrambled);
  const qint32 units = qFromLittleEndian<qint32>(head.constData());
  if (units < 5) return std::nullopt;
  const qint64 containerEnd = 12 + 2 * qint64(units);
  if (containerEnd > size) return std::nullopt;
  const qint64 tail = size - containerEnd;
  if (tail != 0 && tail != 4) return std::nullopt;
  const QByteArray trailer = Slice(bytes, containerEnd - 8, 8, scrambled);
  if (qFromLittleEndian<qint64>(trailer.constData()) != 0) return std::nullopt;
  if (Slice(bytes, 4, kXmlStart.size(), scrambled) != kXmlStart) return std::nullopt;

  WeekFileContent content;
  content.Xml = TextAt(bytes, 4, units, scrambled);
  if (tail == 4) content.Stamp = FileDateToDateTime(qFromLittleEndian<quint32>(bytes.constData() + containerEnd));
  if (!scrambled)
    content.Shape = WeekFileShape::Plain;
  else
    content.Shape = content.Stamp ? WeekFileShape::Sound : WeekFileShape::Scrambled;
  return content;
}

bool WriteWeekFile(const QString& path, const QString& xml, uint32_t stamp, SaveFailure* failed = nullptr) {
  SaveFailure failure;
  if (WriteWholeFile(path, EncodeWeekFile(xml, stamp), &failure)) return true;
  LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(path), failure.detail);
  if (failed) *failed = failure;
  return false;
}

// The rule the files are chosen by: only the week number counts, not the
// year (a stamp of the same week a year ago keeps its file).
bool SameWeek(const QDateTime& a, const QDateTime& b) { return a.date().weekNumber() == b.date().weekNumber(); }

void Fail(SaveFailure* failure, WriteFailure kind, const QString& detail) {
  LogFailureDetail(QStringLiteral("Appending a week record"), detail);
  if (failure) *failure = {kind, detail};
}

bool IsWholeNumber(const QString& name, qint64& value) {
  if (name.isEmpty() || name.size() > 10) return false;
  for (QChar c : name)
    if (c < u'0' || c > u'9') return false;
  value = name.toLongLong();
  return value <= std::numeric_limits<qint32>::max();
}

// The tree refuses a text of more than kMaxTagItems items. Every item but
// trailing text ends at or before a "<", so few "<" mean no refusal.
bool TextRefused(const QString& xml) {
  if (2 * xml.count(u'<') <= kMaxTagItems) return false;
  TTagList tags;
  return !ParseTags(xml, tags);
}

bool IsBlank(QStringView s) {
  for (QChar c : s)
    if (c.unicode() > 0x20) return false;
  return true;
}

// The XML tree's only entities.
QString DecodeEntities(QStringView s) {
  QString out;
  out.reserve(s.size());
  qsizetype start = 0;
  for (qsizetype amp = s.indexOf(u'&'); amp >= 0; amp = s.indexOf(u'&', amp + 1)) {
    if (amp + 3 < s.size() && s[amp + 2] == u't' && s[amp + 3] == u';' && (s[amp + 1] == u'l' || s[amp + 1] == u'g')) {
      out.append(s.sliced(start, amp - start));
      out.append(s[amp + 1] == u'l' ? u'<' : u'>');
      start = amp + 4;
      amp += 3;
    }
  }
  out.append(s.sliced(start));
  return out;
}

// A tag at pos ("<" ... ">"): its content, and pos moves past it.
bool TagAt(QStringView xml, qsizetype& pos, QStringView& tag) {
  if (pos >= xml.size() || xml[pos] != u'<') return false;
  const qsizetype gt = xml.indexOf(u'>', pos + 1);
  if (gt < 0) return false;
  tag = xml.sliced(pos + 1, gt - pos - 1);
  pos = gt + 1;
  return true;
}

// A name the tree takes as it is: no closing "/", no "<!" section, no
// declaration, no entity, not blank.
bool PlainName(QStringView tag) {
  if (tag.isEmpty() || tag[0] == u'/' || tag[0] == u'!' || tag[0] == u'?' || IsBlank(tag)) return false;
  return !tag.contains(u'&') && !tag.contains(u'<');
}

bool Closes(QStringView tag, QStringView name) {
  return tag.size() == name.size() + 1 && tag[0] == u'/' && tag.sliced(1) == name;
}

// The writers' form read in place: the declaration, the root, and children
// holding only fields of one text each, with nothing between the tags.
// False for anything else, which the tree then reads.
bool ReadWritersForm(QStringView xml, std::vector<WeekItem::Field>& fields, std::vector<qsizetype>& ends) {
  qsizetype pos = 0;
  QStringView tag, root, child, name;
  if (!xml.startsWith(u"<?xml") || !TagAt(xml, pos, tag)) return false;
  if (!TagAt(xml, pos, root) || !PlainName(root)) return false;
  for (;;) {
    if (!TagAt(xml, pos, child)) return false;
    if (child[0] == u'/') return Closes(child, root) && pos == xml.size();
    if (!PlainName(child)) return false;
    for (;;) {
      if (!TagAt(xml, pos, name)) return false;
      if (name[0] == u'/') {
        if (!Closes(name, child)) return false;
        break;
      }
      if (!PlainName(name)) return false;
      const qsizetype lt = xml.indexOf(u'<', pos);
      if (lt < 0) return false;
      QStringView text = xml.sliced(pos, lt - pos);
      pos = lt;
      if (!TagAt(xml, pos, tag) || !Closes(tag, name)) return false;
      // A text that could close an element is left to the tree.
      if (text.startsWith(u'/')) return false;
      // Blank texts and texts beginning "?xml" are no items of the tree.
      if (IsBlank(text) || text.startsWith(u"?xml")) text = {};
      fields.push_back({name, text, text.contains(u'&')});
    }
    ends.push_back(qsizetype(fields.size()));
  }
}

}  // namespace

// --- Reading the children of a week file -----------------------------------

const WeekItem::Field* WeekItem::Find(QStringView name) const {
  for (const Field& f : Fields)
    if (f.Name.size() == name.size() && f.Name.compare(name, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

QString WeekItem::String(QStringView name, const QString& defaultValue) const {
  const Field* f = Find(name);
  if (!f) return defaultValue;
  return f->Encoded ? DecodeEntities(f->Text) : f->Text.toString();
}

int64_t WeekItem::Integer(QStringView name, int64_t defaultValue) const {
  const Field* f = Find(name);
  if (!f) return defaultValue;
  bool ok = false;
  const qlonglong v = f->Encoded ? QStringView(DecodeEntities(f->Text)).trimmed().toLongLong(&ok, 10)
                                 : f->Text.trimmed().toLongLong(&ok, 10);
  return ok ? v : defaultValue;
}

double WeekItem::Double(QStringView name, double defaultValue) const {
  const Field* f = Find(name);
  if (!f) return defaultValue;
  QString t = (f->Encoded ? DecodeEntities(f->Text) : f->Text.toString()).trimmed();
  if (t.isEmpty()) return defaultValue;
  t.replace(u',', u'.');
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  return ok && std::isfinite(v) ? v : defaultValue;
}

bool ForEachWeekItem(const QString& xml, const std::function<void(qsizetype index, const WeekItem& item)>& item) {
  if (TextRefused(xml)) return false;
  std::vector<WeekItem::Field> fields;
  std::vector<qsizetype> ends;
  WeekItem current;
  if (ReadWritersForm(xml, fields, ends)) {
    qsizetype begin = 0;
    for (size_t j = 0; j < ends.size(); ++j) {
      current.Fields.assign(fields.begin() + begin, fields.begin() + ends[j]);
      item(qsizetype(j), current);
      begin = ends[j];
    }
    return true;
  }
  TSimploXML tree;
  if (!tree.LoadFromString(xml)) return false;
  const TElementDocXML* root = tree.Root();
  if (!root) return true;
  for (qsizetype j = 0; j < root->Count(); ++j) {
    current.Fields.clear();
    for (const auto& f : root->Element(j)->Elements()) current.Fields.push_back({f->Name(), f->Text(), false});
    item(j, current);
  }
  return true;
}

QByteArray EncodeWeekFile(const QString& xml, uint32_t stamp) {
  const qsizetype units = xml.size();
  const qsizetype containerSize = 12 + 2 * units;
  QByteArray bytes(containerSize + 4, Qt::Uninitialized);
  char* out = bytes.data();
  qToLittleEndian<qint32>(qint32(units), out);
  if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
    std::memcpy(out + 4, xml.constData(), size_t(units) * 2);
  } else {
    for (qsizetype i = 0; i < units; ++i) qToLittleEndian<quint16>(xml.at(i).unicode(), out + 4 + 2 * i);
  }
  qToLittleEndian<qint64>(0, out + 4 + 2 * units);
  XorJournal(out, containerSize, 0);
  qToLittleEndian<quint32>(stamp, out + containerSize);
  return bytes;
}

WeekFileContent DecodeWeekFile(const QByteArray& bytes) {
  if (auto scrambled = TryContainer(bytes, true)) return std::move(*scrambled);
  if (auto plain = TryContainer(bytes, false)) return std::move(*plain);
  return {};
}

// --- The folder ------------------------------------------------------------

// The folder's lock, polled briefly rather than with QLockFile's growing
// sleeps, so a second editor waits milliseconds, not seconds.
class WeekFolder::Lock {
 public:
  explicit Lock(const QString& path) : FFile(path) {}
  bool Take(SaveFailure* failure) { return TakeFileLock(FFile, 10000, failure); }

 private:
  QLockFile FFile;
};

WeekFolder::WeekFolder(const QString& folder, const QString& ext)
    : folder_(WithTrailingSlash(QDir::fromNativeSeparators(folder))), ext_(ext) {}

WeekFolder::~WeekFolder() = default;

bool WeekFolder::Exists() const { return !folder_.isEmpty() && QFileInfo(folder_).isDir(); }

QStringList WeekFolder::ListFiles() const {
  QStringList files;
  FindFilesByExt(folder_, files, {ext_.toLower()}, false);
  // Text order ignoring case, except that numbered names compare as numbers,
  // so "10000.slg" follows "9999.slg" instead of hiding behind it.
  std::vector<std::pair<QString, QString>> keyed;
  keyed.reserve(size_t(files.size()));
  for (const QString& path : files) {
    QString name = ExtractFileNameWithoutExt(path);
    qint64 number = 0;
    if (IsWholeNumber(name, number)) name = name.rightJustified(20, u'0');
    keyed.emplace_back(name.toLower() + path.mid(path.lastIndexOf(u'.')).toLower(), path);
  }
  std::sort(keyed.begin(), keyed.end());
  files.clear();
  for (auto& k : keyed) files.append(std::move(k.second));
  return files;
}

std::unique_ptr<WeekFolder::Lock> WeekFolder::TakeLock(SaveFailure* failure) {
  auto lock = std::make_unique<Lock>(folder_ + QStringLiteral("weeks.lock"));
  if (!lock->Take(failure)) return nullptr;
  return lock;
}

bool WeekFolder::SetAside(const QString& path) {
  const QFileInfo info(path);
  const QString target = GetUniqueFileName(info.path(), info.fileName(), QStringLiteral(".bad"));
  return QFile::rename(path, target);
}

std::optional<WeekFileData> WeekFolder::ReadFile(const QString& path, bool repair) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  WeekFileContent content;
  if (file.size() <= kMaxWeekFileBytes) {
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;  // unreadable is not damaged
    content = DecodeWeekFile(bytes);
  }
  file.close();

  // A text the XML tree refuses is as unreadable as broken bytes.
  if (content.Shape == WeekFileShape::Corrupt || TextRefused(content.Xml)) {
    if (repair) SetAside(path);
    return std::nullopt;
  }
  WeekFileData data;
  data.Path = path;
  data.Stamp = content.Stamp;
  data.Shape = content.Shape;
  if (content.Shape == WeekFileShape::Sound || !repair) {
    data.Xml = std::move(content.Xml);
    return data;
  }

  // A readable container keeps its text as it is; only its form is mended.
  // A plain file's stamp stays when it is a date; otherwise it is now.
  std::optional<QDateTime> stamp = content.Shape == WeekFileShape::Plain ? content.Stamp : std::nullopt;
  const uint32_t raw = DateTimeToFileDate(stamp ? *stamp : Clock::Current().Now());
  if (WriteWeekFile(path, content.Xml, raw)) {
    data.Stamp = FileDateToDateTime(raw);
    data.Shape = data.Stamp ? WeekFileShape::Sound : WeekFileShape::Scrambled;
  } else {
    data.Stamp.reset();  // the file stays as it was: not to be appended to
  }
  data.Xml = std::move(content.Xml);
  return data;
}

WeekFolder::Choice WeekFolder::ChooseFile(const QDateTime& now) {
  Choice choice;
  choice.Xml = std::make_unique<TSimploXML>();
  if (!Exists()) return choice;
  QStringList files = ListFiles();
  while (!files.isEmpty()) {
    const QString last = files.takeLast();
    std::optional<WeekFileData> data = ReadFile(last, true);
    if (!data) {
      // Set aside: the file before it decides. Still there: leave it be.
      if (QFileInfo::exists(last)) {
        choice.Path = NextFileName(last);
        return choice;
      }
      continue;
    }
    if (data->Stamp && SameWeek(*data->Stamp, now)) {
      choice.Xml->LoadFromString(data->Xml);
      const TElementDocXML* root = choice.Xml->Root();
      if (!root || root->Count() < kMaxWeekFileRecords) {
        choice.Path = last;
        return choice;
      }
      choice.Xml->Clear();
    }
    choice.Path = NextFileName(last);
    return choice;
  }
  choice.Path = folder_ + IntToStrZero(1, 4) + ext_;
  return choice;
}

QString WeekFolder::NextFileName(const QString& lastPath) const {
  const QString name = ExtractFileNameWithoutExt(lastPath);
  qint64 number = 0;
  if (!IsWholeNumber(name, number)) return GetUniqueFileName(folder_, name, ext_);
  QString path;
  do {
    path = folder_ + IntToStrZero(++number, 4) + ext_;
  } while (QFileInfo::exists(path));
  return path;
}

QString WeekFolder::FindXML() {
  if (!Exists()) return {};
  const auto lock = TakeLock();
  if (!lock) return {};
  return ChooseFile(Clock::Current().Now()).Path;
}

void WeekFolder::MedicFiles() {
  if (!Exists()) return;
  const auto lock = TakeLock();
  if (!lock) return;
  for (const QString& path : ListFiles()) ReadFile(path, true);
}

bool WeekFolder::AppendInWeekOf(const QDateTime& moment, const std::function<void(TElementDocXML& root)>& fill,
                                SaveFailure* failure) {
  if (!Exists()) {
    Fail(failure, WriteFailure::Unavailable, QStringLiteral("the folder \"%1\" does not exist").arg(folder_));
    return false;
  }
  SaveFailure why;
  const auto lock = TakeLock(&why);
  if (!lock) {
    Fail(failure, why.kind, why.detail);
    return false;
  }
  Choice choice = ChooseFile(moment);
  if (choice.Path.isEmpty()) {
    Fail(failure, WriteFailure::Other, QStringLiteral("no week file in \"%1\"").arg(folder_));
    return false;
  }
  TElementDocXML* root = choice.Xml->Root();
  if (!root) root = choice.Xml->CreateRoot(QStringLiteral("Stats"));
  fill(*root);
  const QDateTime now = Clock::Current().Now();
  const QDateTime stamp = SameWeek(moment, now) ? now : moment;
  return WriteWeekFile(choice.Path, choice.Xml->AsString(), DateTimeToFileDate(stamp), failure);
}

// --- Records held back -----------------------------------------------------

namespace {

// The record's element in the root whose id child says `id`; it is in the
// file already.
bool HoldsId(const TElementDocXML& root, const QString& element, const QString& id) {
  for (qsizetype i = 0; i < root.Count(); ++i) {
    const TElementDocXML* e = root.Element(i);
    if (e->Name().compare(element, Qt::CaseInsensitive) != 0) continue;
    for (qsizetype f = e->Count() - 1; f >= 0; --f)
      if (e->Element(f)->Name().compare(kHeldIdField, Qt::CaseInsensitive) == 0 && e->Element(f)->Text() == id)
        return true;
  }
  return false;
}

void AddTo(TElementDocXML& root, const HeldRecord& record, bool withId) {
  const QString id = record.Id.toString(QUuid::WithoutBraces);
  if (withId && HoldsId(root, record.Record.Element, id)) return;
  TElementDocXML* e = root.AddElement(record.Record.Element);
  for (const auto& [name, text] : record.Record.Fields) e->AddElement(name)->SetText(text);
  if (withId) e->AddElement(kHeldIdField)->SetText(id);
}

}  // namespace

// --- The locks beside kept files

HeldWeekRecords::FileLock::~FileLock() { Release(); }

HeldWeekRecords::FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

HeldWeekRecords::FileLock& HeldWeekRecords::FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void HeldWeekRecords::FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool HeldWeekRecords::FileLock::Take(const QString& keptPath, SaveFailure* failure) {
  Release();
  path_ = keptPath + QStringLiteral(".lock");
  const QByteArray name = QFile::encodeName(path_);
  const auto fail = [&](WriteFailure kind, const QString& what) {
    if (failure)
      *failure = {kind, QStringLiteral("%1 \"%2\": %3").arg(what, path_, QString::fromLocal8Bit(std::strerror(errno)))};
    return false;
  };
  // Never waits: not on the lock, nor on a pipe put in the lock's place.
  constexpr int kOpen = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(name.constData(), kOpen);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(name.constData(), kOpen | O_CREAT | O_EXCL, 0600);
      if (fd < 0 && errno == EEXIST) continue;  // made meanwhile
    }
    if (fd < 0) return fail(ClassifyWriteError(errno), QStringLiteral("open"));
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      errno = EINVAL;
      return fail(WriteFailure::Other, QStringLiteral("no regular file"));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      ::close(fd);
      errno = why;
      return fail(why == EWOULDBLOCK ? WriteFailure::Busy : ClassifyWriteError(why), QStringLiteral("flock"));
    }
    // The file may have been removed by its last holder between the open and
    // the lock: only the file still under the name counts.
    struct stat named {};
    if (::stat(name.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      fd_ = fd;
      return true;
    }
    ::close(fd);
  }
  errno = EWOULDBLOCK;
  return fail(WriteFailure::Busy, QStringLiteral("flock"));
}

void HeldWeekRecords::FileLock::Remove() {
  if (fd_ < 0) return;
  ::unlink(QFile::encodeName(path_).constData());
  Release();
}

HeldWeekRecords::HeldWeekRecords() = default;
HeldWeekRecords::~HeldWeekRecords() = default;

void HeldWeekRecords::Insert(Held held) {
  // Earliest first; records of one moment in the order they came.
  const QDateTime moment = held.Record.Moment;
  const auto at = std::upper_bound(held_.begin(), held_.end(), moment,
                                   [](const QDateTime& m, const Held& h) { return m < h.Record.Moment; });
  held_.insert(at, std::move(held));
}

RecordResult HeldWeekRecords::Add(WeekFolder& folder, const QDateTime& moment, WeekRecord record) {
  // No folder (a program without its data folder) never kept records: as
  // before, nothing is written, and nothing is held for later.
  if (held_.empty() && !folder.Exists()) {
    RecordResult dropped;
    dropped.Written = false;
    dropped.Failure.kind = WriteFailure::Unavailable;
    return dropped;
  }
  Insert({{QUuid::createUuid(), moment, std::move(record)}, false});
  return Flush(folder);
}

RecordResult HeldWeekRecords::Flush(WeekFolder& folder) {
  RecordResult result;
  while (!held_.empty()) {
    // One write for each run of records of one week.
    auto end = held_.begin() + 1;
    while (end != held_.end() && SameWeek(end->Record.Moment, held_.front().Record.Moment)) ++end;
    const QDateTime last = (end - 1)->Record.Moment;
    const bool written = folder.AppendInWeekOf(
        last,
        [&](TElementDocXML& root) {
          for (auto h = held_.begin(); h != end; ++h) AddTo(root, h->Record, h->Kept);
        },
        &result.Failure);
    if (!written) {
      result.Written = false;
      result.FirstOfRun = !failing_;
      failing_ = true;
      Keep();
      return result;
    }
    held_.erase(held_.begin(), end);
  }
  failing_ = false;
  Keep();
  return result;
}

void HeldWeekRecords::KeepIn(const QStringList& folders, const QString& ext) {
  keepFolders_ = folders;
  keepFolders_.removeAll(QString());
  keepName_ = QUuid::createUuid().toString(QUuid::WithoutBraces) + ext + kHeldFileSuffix;
  Keep();
}

namespace {

// A folder for kept records, made private where it is new. It and the
// folder above it must be the user's own: a folder every user writes to (the
// lasting temporary folder) may have lost the user's folder since the start,
// and a name another user made there must not receive the records.
bool OwnKeepFolder(const QString& folder, SaveFailure* why) {
  const QString path = QDir::cleanPath(folder);
  const QString parent = QFileInfo(path).path();
  if (!QFileInfo::exists(parent)) {
    QDir().mkpath(QFileInfo(parent).path());
    ::mkdir(QFile::encodeName(parent).constData(), 0700);
  }
  // The folder above first: nothing is made inside another user's folder.
  for (const QString& p : {parent, path}) {
    if (p == path) ::mkdir(QFile::encodeName(path).constData(), 0700);
    struct stat st {};
    if (::stat(QFile::encodeName(p).constData(), &st) != 0) {
      *why = {ClassifyWriteError(errno), QString::fromLocal8Bit(std::strerror(errno)) + ": " + p};
      return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
      *why = {WriteFailure::NoRights, QStringLiteral("not the user's own folder: ") + p};
      return false;
    }
  }
  return true;
}

}  // namespace

void HeldWeekRecords::Keep() {
  if (keepFolders_.isEmpty()) return;
  if (held_.empty()) {
    // Every record is in its week file: the files that kept them go, each
    // before its lock.
    if (!keptFile_.isEmpty()) QFile::remove(keptFile_);
    keptLock_.Remove();
    for (Adopted& a : adopted_) {
      QFile::remove(a.Path);
      a.Lock.Remove();
    }
    keptFile_.clear();
    adopted_.clear();
    kept_ = false;
    keepFailure_ = {};
    return;
  }
  std::vector<HeldRecord> records;
  records.reserve(held_.size());
  for (Held& h : held_) {
    h.Kept = true;
    records.push_back(h.Record);
  }
  const QByteArray bytes = EncodeHeldRecords(records);
  SaveFailure first;
  for (const QString& folder : std::as_const(keepFolders_)) {
    SaveFailure why;
    if (!OwnKeepFolder(folder, &why)) {
      if (first.kind == WriteFailure::None) first = why;
      continue;
    }
    const QString path = QDir(folder).filePath(keepName_);
    const bool same = path == keptFile_ && keptLock_.Held();
    // The lock comes first: no other program may take the file once it is
    // there.
    FileLock lock;
    if (!same && !lock.Take(path, &why)) {
      if (first.kind == WriteFailure::None) first = why;
      continue;
    }
    if (WriteWholeFile(path, bytes, &why)) {
      if (!same) {
        if (!keptFile_.isEmpty()) QFile::remove(keptFile_);
        keptLock_.Remove();
        keptLock_ = std::move(lock);
      }
      keptFile_ = path;
      kept_ = true;
      keepFailure_ = {};
      return;
    }
    lock.Remove();  // made for this write alone
    if (first.kind == WriteFailure::None) first = why;
  }
  // An older file stays, locked: it still holds what it held.
  kept_ = false;
  keepFailure_ = first;
}

HeldWeekRecords::Restored HeldWeekRecords::Restore(WeekFolder& folder) {
  Restored restored;
  const QString ext = keepName_.mid(keepName_.indexOf(u'.'));
  const QString own = keptFile_.isEmpty() ? QString() : QFileInfo(keptFile_).absoluteFilePath();
  const auto setAside = [&](const QString& path, FileLock& lock) {
    WeekFolder::SetAside(path);
    lock.Remove();
    restored.Damaged << path;
  };
  for (const QString& dir : std::as_const(keepFolders_)) {
    // Pipes, sockets and devices are listed too, to be set aside and named.
    const QFileInfoList files =
        QDir(dir).entryInfoList({QStringLiteral("*") + ext}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
      const QString path = info.absoluteFilePath();
      if (path == own ||
          std::any_of(adopted_.begin(), adopted_.end(), [&](const Adopted& a) { return a.Path == path; }))
        continue;
      FileLock lock;
      struct stat st {};
      if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
      // A link, a pipe or a device is never opened: it could stop the start
      // or read what is not ours.
      if (!S_ISREG(st.st_mode)) {
        setAside(path, lock);
        continue;
      }
      // Held by a program still running, or its lock cannot be made here
      // yet: left for a later start.
      SaveFailure why;
      if (!lock.Take(path, &why)) continue;
      const RegularBytes read = ReadRegularFile(path, kMaxHeldFileBytes);
      if (read.how == RegularRead::Missing || read.how == RegularRead::Unreadable) {
        if (!QFileInfo::exists(path)) lock.Remove();  // taken and written meanwhile
        continue;                                     // unreadable now (rights): left for a later start
      }
      std::optional<std::vector<HeldRecord>> records;
      if (read.how == RegularRead::Read) records = DecodeHeldRecords(read.bytes);
      if (!records) {
        setAside(path, lock);
        continue;
      }
      for (HeldRecord& r : *records) {
        const bool known = std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.Record.Id == r.Id; });
        if (known) continue;
        Insert({std::move(r), true});
        ++restored.Count;
      }
      adopted_.push_back({path, std::move(lock)});
    }
  }
  if (adopted_.empty()) return restored;
  restored.Result = Flush(folder);
  // Told when the next record is refused, as any run of refusals.
  failing_ = false;
  return restored;
}

void WeekFolder::ForEachFile(const std::function<void(const WeekFileData& file)>& visit) {
  if (!Exists()) return;
  for (const QString& path : ListFiles()) {
    // Sound files are read without the lock: a writer replaces a file
    // whole, so a reader sees either the old or the new one.
    std::optional<WeekFileData> data = ReadFile(path, false);
    if (!data || data->Shape != WeekFileShape::Sound) {
      if (const auto lock = TakeLock()) data = ReadFile(path, true);
    }
    if (data) visit(*data);
  }
}

bool WeekFolder::Rewrite(const QString& path, const std::function<void(TSimploXML& xml)>& edit) {
  const auto lock = TakeLock();
  if (!lock) return false;
  std::optional<WeekFileData> data = ReadFile(path, true);
  if (!data) return false;
  TSimploXML xml;
  xml.LoadFromString(data->Xml);
  if (!xml.Root()) return true;  // nothing in it to change
  edit(xml);
  const uint32_t stamp = DateTimeToFileDate(data->Stamp ? *data->Stamp : Clock::Current().Now());
  return WriteWeekFile(path, xml.AsString(), stamp);
}

}  // namespace idsnap
