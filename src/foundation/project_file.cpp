#include "foundation/project_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <limits>

#include "foundation/exception.h"
#include "foundation/paths.h"
#include "foundation/stream_records.h"
#include "foundation/whole_file.h"

namespace idsnap {

namespace {

const QString kBeginPos = QStringLiteral("BeginPos");

bool SameText(QStringView a, QStringView b) { return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0; }

bool ParseInt64(QStringView text, int64_t& value) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok, 10);
  if (ok) value = v;
  return ok;
}

bool ParseDouble(QStringView text, double& value) {
  // Files written on any locale: both separators read as the decimal point.
  QString t = text.trimmed().toString();
  if (t.isEmpty()) return false;
  t.replace(u',', u'.');
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Block offsets are seeked as 32-bit signed numbers: a block lies within the
// first 2 GiB and inside the file.
bool BlockInFile(int64_t begin, int64_t size, int64_t fileSize) {
  return begin >= 0 && begin <= std::numeric_limits<int32_t>::max() && size >= 0 && begin <= fileSize &&
         size <= fileSize - begin;
}

}  // namespace

QString FloatToXMLText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (value == 0) return QStringLiteral("0");
  // 15 significant digits, fixed from 1E-4 up to below 1E15 and scientific
  // outside, exponent without "+" or leading zeros ("1E20", "1,5E-5").
  QString s = QString::number(value, 'g', 15);
  const qsizetype e = s.indexOf(u'e');
  if (e >= 0) {
    const int exponent = QStringView(s).sliced(e + 1).toInt();
    s.truncate(e);
    s += u'E';
    s += QString::number(exponent);
  }
  const QString point = QLocale().decimalPoint();
  if (point != QLatin1String(".")) s.replace(u'.', point);
  return s;
}

QString DateTimeToXMLText(const QDateTime& value) {
  // An unset time writes as the platform's day zero.
  const QDate d = value.isValid() ? value.date() : QDate(1899, 12, 30);
  const QTime t = value.isValid() ? value.time() : QTime(0, 0);
  return QStringLiteral("%1.%2.%3 %4:%5:%6")
      .arg(d.day())
      .arg(d.month())
      .arg(d.year())
      .arg(t.hour())
      .arg(t.minute())
      .arg(t.second());
}

TProjectFile::TProjectFile() = default;

TProjectFile::~TProjectFile() {
  try {
    CloseFile();
  } catch (...) {
    // Every writer closes the file itself; a commit failing here leaves the old file whole.
  }
}

void TProjectFile::SetFileName(const QString& fileName) {
  if (fileName == FFileName) return;
  CloseFile();
  FFileName = fileName;
}

QFileDevice* TProjectFile::FileStream() const {
  if (reader_) return reader_.get();
  return writer_.get();
}

void TProjectFile::OpenFile(bool readOnly, int32_t offsetFromEnd) {
  CloseFile();
  if (readOnly) {
    auto file = std::make_unique<QFile>(FFileName);
    if (!file->open(QIODevice::ReadOnly))
      throw Exception(
          QStringLiteral("EFOpenError"),
          QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(FFileName), file->errorString()));
    reader_ = std::move(file);
    FFileState = pfsOpen;
    ReadIndex(offsetFromEnd);
  } else {
    auto file = std::make_unique<QSaveFile>(FFileName);
    errno = 0;
    lastFailure_ = {};
    if (!file->open(QIODevice::WriteOnly)) {
      lastFailure_ = {ClassifyWriteError(errno, file->error()), QStringLiteral("open: ") + file->errorString()};
      throw Exception(QStringLiteral("EFCreateError"),
                      QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(FFileName), file->errorString()));
    }
    writer_ = std::move(file);
    flushed_ = false;
    writeFailed_ = false;
    FFileState = pfsOpen;
  }
}

void TProjectFile::FailHeader(const QString& text) {
  CloseFile();
  throw Exception(QStringLiteral("Exception"), QStringLiteral("Invalid file header (") + text + u')');
}

void TProjectFile::ReadIndex(int32_t offsetFromEnd) {
  // Every offset and length is checked against the file before it is used, so
  // a damaged trailer costs neither a wild seek nor a huge allocation.
  QFile& f = *reader_;
  const int64_t size = f.size();
  const int64_t trailer = size - 8 - int64_t(offsetFromEnd);
  if (offsetFromEnd < 0 || trailer < 0) FailHeader({});
  uchar raw[8];
  if (!f.seek(trailer) || f.read(reinterpret_cast<char*>(raw), 8) != 8) FailHeader({});
  const int64_t begin = qFromLittleEndian<qint64>(raw);
  if (begin < 0 || begin > trailer) FailHeader({});
  QString text;
  if (trailer - begin >= 4) {
    if (!f.seek(begin) || f.read(reinterpret_cast<char*>(raw), 4) != 4) FailHeader({});
    const int32_t count = qFromLittleEndian<qint32>(raw);
    // The index must end before the trailer.
    if (count < 0 || int64_t(count) * 2 > trailer - begin - 4) FailHeader({});
    if (!f.seek(begin) || !ReadStreamString(f, text)) FailHeader({});
  }
  if (!text.startsWith(QLatin1String("<?xml"))) FailHeader(text);
  // An index the tree refuses (past its item bound) is not read as an empty
  // file: the caller learns it could not read it.
  if (!FSimploXML.LoadFromString(text)) {
    CloseFile();
    throw Exception(QStringLiteral("Exception"), QStringLiteral("Invalid file index"));
  }
}

void TProjectFile::FlushXML() {
  if (FFileState != pfsOpen || !writer_) return;
  const int64_t indexPos = writer_->pos();
  if (!WriteStreamString(*writer_, FSimploXML.AsString())) MarkWriteFailed();
  uchar raw[8];
  qToLittleEndian<qint64>(indexPos, raw);
  if (writer_->write(reinterpret_cast<const char*>(raw), 8) != 8) MarkWriteFailed();
  flushed_ = true;
}

void TProjectFile::MarkWriteFailed() {
  if (!writeFailed_) writeErrno_ = errno;
  writeFailed_ = true;
}

void TProjectFile::CloseFile() {
  reader_.reset();
  FFileState = pfsClosed;
  if (!writer_) return;
  std::unique_ptr<QSaveFile> writer = std::move(writer_);
  const bool flushed = flushed_;
  const bool failed = writeFailed_;
  flushed_ = false;
  writeFailed_ = false;
  if (!flushed) {
    writer->cancelWriting();  // the old file stays as it was
    return;
  }
  // A block the stream took short fails the whole file.
  if (failed) CancelWholeFile(*writer, writeErrno_);
  lastFailure_ = {};
  if (!FinishWholeFile(*writer, &lastFailure_))
    throw Exception(
        QStringLiteral("EFCreateError"),
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(FFileName), lastFailure_.detail));
}

TElementDocXML* TProjectFile::AddElementXML(const QString& elementName, TElementDocXML* root) {
  if (root) return root->AddElement(elementName);
  return FSimploXML.CreateRoot(elementName);
}

TElementDocXML* TProjectFile::GetElementXML(QStringView elementName, const TElementDocXML* root) const {
  if (elementName.isEmpty()) return nullptr;
  const TElementDocXML* scope = Scope(root);
  if (!scope) return nullptr;
  for (const auto& e : scope->Elements())
    if (e->Name() == elementName) return e.get();
  return nullptr;
}

const TElementDocXML* TProjectFile::FindTag(const TElementDocXML* element, QStringView tagName) {
  if (!element) return nullptr;
  for (const auto& e : element->Elements())
    if (SameText(e->Name(), tagName)) return e.get();
  return nullptr;
}

// --- writing values ---------------------------------------------------------

TElementDocXML* TProjectFile::WriteString(TElementDocXML* element, const QString& tagName, const QString& value) {
  TElementDocXML* scope = WriteScope(element);
  if (!scope) return nullptr;
  TElementDocXML* e = scope->AddElement(tagName);
  e->SetText(value);
  return e;
}

TElementDocXML* TProjectFile::WriteInteger(TElementDocXML* element, const QString& tagName, int64_t value) {
  return WriteString(element, tagName, QString::number(qint64(value)));
}

TElementDocXML* TProjectFile::WriteDouble(TElementDocXML* element, const QString& tagName, double value) {
  return WriteString(element, tagName, FloatToXMLText(value));
}

TElementDocXML* TProjectFile::WriteBoolean(TElementDocXML* element, const QString& tagName, bool value) {
  return WriteString(element, tagName, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

TElementDocXML* TProjectFile::WriteDateTime(TElementDocXML* element, const QString& tagName, const QDateTime& value) {
  return WriteString(element, tagName, DateTimeToXMLText(value));
}

void TProjectFile::WriteFile(TElementDocXML* element, const QString& tagName, const QString& fileName) {
  if (FFileState != pfsOpen || !writer_) return;
  TElementDocXML* scope = WriteScope(element);
  if (!scope) return;
  const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
  const QString folder = WithTrailingSlash(QFileInfo(path).path());
  const QString program = WithTrailingSlash(QDir::cleanPath(Paths::ProgramDir()));
  TElementDocXML* e = scope->AddElement(tagName);
  if (folder.startsWith(program)) {
    // Shipped files travel with the program: keep the tail, starting with the
    // program folder's final separator.
    e->SetText(path.mid(program.size() - 1));
    WriteInteger(e, kBeginPos, -1);
    return;
  }
  e->SetText(path);
  WriteInteger(e, kBeginPos, writer_->pos());
  if (!WriteFileToStream(*writer_, path)) MarkWriteFailed();
}

void TProjectFile::WriteStream(TElementDocXML* element, const QString& tagName, QIODevice* stream) {
  if (!stream || FFileState != pfsOpen || !writer_) return;
  TElementDocXML* scope = WriteScope(element);
  if (!scope) return;
  TElementDocXML* e = scope->AddElement(tagName);
  const int64_t begin = writer_->pos();
  stream->reset();
  int64_t total = 0;
  char buffer[64 * 1024];
  for (;;) {
    const qint64 n = stream->read(buffer, sizeof buffer);
    if (n <= 0) break;
    if (writer_->write(buffer, n) != n) MarkWriteFailed();
    total += n;
  }
  e->SetText(QString::number(qint64(total)));
  WriteInteger(e, kBeginPos, begin);
}

// --- reading values ---------------------------------------------------------

QString TProjectFile::ReadString(const TElementDocXML* element, QStringView tagName,
                                 const QString& defaultValue) const {
  const TElementDocXML* e = FindTag(Scope(element), tagName);
  return e ? e->Text() : defaultValue;
}

int64_t TProjectFile::ReadInteger(const TElementDocXML* element, QStringView tagName, int64_t defaultValue) const {
  const TElementDocXML* e = FindTag(Scope(element), tagName);
  int64_t v = defaultValue;
  if (e && ParseInt64(e->Text(), v)) return v;
  return defaultValue;
}

double TProjectFile::ReadDouble(const TElementDocXML* element, QStringView tagName, double defaultValue) const {
  const TElementDocXML* e = FindTag(Scope(element), tagName);
  double v = defaultValue;
  if (e && ParseDouble(e->Text(), v)) return v;
  return defaultValue;
}

bool TProjectFile::ReadBoolean(const TElementDocXML* element, QStringView tagName, bool defaultValue) const {
  const TElementDocXML* e = FindTag(Scope(element), tagName);
  if (!e) return defaultValue;
  const QStringView text = QStringView(e->Text()).trimmed();
  bool ok = false;
  const int v = text.toInt(&ok, 10);
  if (ok) return v != 0;
  if (SameText(text, u"true")) return true;
  if (SameText(text, u"false")) return false;
  return defaultValue;
}

QDateTime TProjectFile::ReadDateTime(const TElementDocXML* element, QStringView tagName,
                                     const QDateTime& defaultValue) const {
  const TElementDocXML* e = FindTag(Scope(element), tagName);
  if (!e) return defaultValue;
  QStringView text = e->Text();
  if (text.size() <= 2) return defaultValue;
  const qsizetype blank = text.indexOf(u' ');
  if (blank >= 0) text = text.first(blank);
  const QDate base = defaultValue.isValid() ? defaultValue.date() : QDate(1899, 12, 30);
  int parts[3] = {base.day(), base.month(), base.year()};
  // Day, month, then the rest as the year.
  for (int i = 0; i < 3; ++i) {
    qsizetype dot = i < 2 ? text.indexOf(u'.') : -1;
    const QStringView field = dot >= 0 ? text.first(dot) : text;
    bool ok = false;
    const int v = field.toInt(&ok, 10);
    if (ok) parts[i] = v;
    if (dot < 0) break;
    text = text.sliced(dot + 1);
  }
  const QDate date(parts[2], parts[1], parts[0]);
  if (!date.isValid() || parts[2] < 1 || parts[2] > 9999) return defaultValue;
  return QDateTime(date, QTime(0, 0));
}

QString TProjectFile::ReadFile(const TElementDocXML* element, QStringView tagName, const QString& defaultValue) {
  if (!QFileInfo::exists(FFileName)) return defaultValue;
  const TElementDocXML* e = FindTag(Scope(element), tagName);
  if (!e) return defaultValue;
  int64_t begin = 0;
  const TElementDocXML* pos = FindTag(e, kBeginPos);
  if (!pos || !ParseInt64(pos->Text(), begin)) return defaultValue;
  if (begin == -1) {
    // Shipped file: the stored tail below the program folder; a tail that
    // climbs out of it is refused.
    QString tail = e->Text();
    tail.replace(u'\\', u'/');
    const QString program = QDir::cleanPath(Paths::ProgramDir());
    const QString full = QDir::cleanPath(program + u'/' + tail);
    if (full != program && !full.startsWith(WithTrailingSlash(program))) return defaultValue;
    return full;
  }
  if (FFileState != pfsOpen || !reader_) return defaultValue;
  if (!BlockInFile(begin, 0, reader_->size()) || !reader_->seek(begin)) return defaultValue;
  try {
    // A record that cannot be read whole comes back empty.
    const QString path = ReadFileFromStream(*reader_);
    return path.isEmpty() ? defaultValue : path;
  } catch (const std::exception&) {
    return defaultValue;
  }
}

int64_t TProjectFile::ReadStream(const TElementDocXML* element, QStringView tagName, QIODevice* dstStream) {
  if (!dstStream) return 0;
  const TElementDocXML* e = GetElementXML(tagName, element);
  if (!e) return 0;
  const int64_t begin = ReadInteger(e, kBeginPos, -1);
  if (begin == -1 || FFileState != pfsOpen || !reader_) return 0;
  int64_t size = 0;
  if (!ParseInt64(e->Text(), size)) return 0;
  if (!BlockInFile(begin, size, reader_->size()) || !reader_->seek(begin)) return 0;
  char buffer[64 * 1024];
  int64_t left = size;
  while (left > 0) {
    const qint64 n = reader_->read(buffer, std::min<int64_t>(left, sizeof buffer));
    if (n <= 0) break;
    dstStream->write(buffer, n);
    left -= n;
  }
  return dstStream->size();
}

bool TProjectFile::TagExists(const TElementDocXML* element, QStringView tagName) const {
  return FindTag(Scope(element), tagName) != nullptr;
}

}  // namespace idsnap
