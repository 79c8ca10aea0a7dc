// The data-file container, the XML tree, the week files of the journal and
// the statistics, and the settings text.
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <vector>

#include "foundation/application_settings.h"
#include "foundation/exception.h"
#include "foundation/paths.h"
#include "foundation/project_file.h"
#include "foundation/settings_store.h"
#include "foundation/simplo_xml.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "journal/week_files.h"

namespace idsnap::fuzz {

namespace {

// Enough of a big tree to reach every reader without making a wide element
// cost the square of its width.
constexpr int kMaxVisited = 20000;
constexpr int kNamesPerElement = 16;
constexpr int kMaxBlocks = 16;

// Every value and block reader on the element, with the names of its
// children as tags.
void ReadValues(TProjectFile& file, const TElementDocXML* element, int& blocks) {
  const qsizetype n = std::min<qsizetype>(element->Count(), kNamesPerElement);
  for (qsizetype i = 0; i < n; ++i) {
    const QString& tag = element->Element(i)->Name();
    file.ReadString(element, tag, QString());
    file.ReadInteger(element, tag, 0);
    file.ReadDouble(element, tag, 0.0);
    file.ReadBoolean(element, tag, false);
    file.ReadDateTime(element, tag, QDateTime());
    file.TagExists(element, tag);
    file.GetElementXML(tag, element);
    if (blocks < kMaxBlocks) {
      ++blocks;
      file.ReadFile(element, tag, QString());
      QBuffer stream;
      stream.open(QIODevice::ReadWrite);
      file.ReadStream(element, tag, &stream);
    }
  }
}

}  // namespace

int FuzzContainer(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString path = in.Write(QStringLiteral("input.data"), data, size);
  // Plain files, and the week files' form with a stamp after the trailer.
  for (const int32_t offsetFromEnd : {0, 4}) {
    TProjectFile file;
    file.SetFileName(path);
    try {
      file.OpenFile(true, offsetFromEnd);
    } catch (const Exception&) {
      if (file.FileState() != pfsClosed) Violated("a refused container stays open");
      continue;
    }
    int blocks = 0, visited = 0;
    std::vector<const TElementDocXML*> pending;
    if (const TElementDocXML* root = file.GetRoot()) pending.push_back(root);
    file.ReadString(nullptr, u"Name", QString());
    while (!pending.empty() && visited < kMaxVisited) {
      const TElementDocXML* e = pending.back();
      pending.pop_back();
      ++visited;
      ReadValues(file, e, blocks);
      for (const auto& child : e->Elements()) pending.push_back(child.get());
    }
    file.CloseFile();
  }
  return 0;
}

int FuzzXml(const uint8_t* data, size_t size) {
  // The container holds UTF-16 text; other callers hand over decoded text.
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (int pass = 0; pass < 2; ++pass) {
    TSimploXML xml;
    const bool loaded = xml.LoadFromString(text);
    if (!loaded && xml.Root()) Violated("a refused text leaves a tree");
    if (loaded && xml.Root()) {
      // What was read is written and read back to the same tree.
      const QString written = xml.AsString();
      TSimploXML again;
      if (!again.LoadFromString(written) || again.AsString() != written) Violated("the text form does not read back");
    }
    if (size % 2 != 0) break;
    text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
  }
  return 0;
}

// The input is a kept file without its closing digest: the target adds it,
// so every input reaches the reader behind the digest check. A wrong digest
// is refused as well.
int FuzzHeldRecords(const uint8_t* data, size_t size) {
  const QByteArray body = Bytes(data, size);
  const QByteArray file = body + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
  QByteArray tampered = file;
  tampered[tampered.size() - 1] = char(tampered.back() ^ 1);
  if (DecodeHeldRecords(tampered)) Violated("held records read with a wrong digest");
  const auto records = DecodeHeldRecords(file);
  if (!records) return 0;
  // What is read is written back byte for byte.
  if (EncodeHeldRecords(*records) != file) Violated("held records do not write back as read");
  return 0;
}

int FuzzWeekFile(const uint8_t* data, size_t size) {
  const WeekFileContent content = DecodeWeekFile(Bytes(data, size));
  if (content.Shape == WeekFileShape::Corrupt) return 0;
  // The in-place reading of the writers' form gives what the tree gives.
  TSimploXML tree;
  const bool treeRead = tree.LoadFromString(content.Xml);
  qsizetype items = 0;
  const bool read = ForEachWeekItem(content.Xml, [&](qsizetype j, const WeekItem& item) {
    if (j != items++) Violated("week items out of order");
    const TElementDocXML* child = tree.Root() && j < tree.Root()->Count() ? tree.Root()->Element(j) : nullptr;
    if (!child || qsizetype(item.Fields.size()) != child->Count()) Violated("week item differs from the tree");
    for (qsizetype f = 0; f < child->Count(); ++f) {
      const TElementDocXML* field = child->Element(f);
      if (item.Fields[size_t(f)].Name != field->Name()) Violated("week field name differs from the tree");
    }
    for (const auto& field : item.Fields) {
      if (item.String(field.Name, QString()) != TProjectFile::FindTag(child, field.Name)->Text())
        Violated("week field text differs from the tree");
      item.Integer(field.Name, 0);
      item.Double(field.Name, 0);
      item.Moment(field.Name);
    }
  });
  if (read != treeRead) Violated("week items and the tree disagree on refusal");
  if (read && items != (tree.Root() ? tree.Root()->Count() : 0)) Violated("week items missing");
  // What is written reads back.
  const WeekFileContent again = DecodeWeekFile(EncodeWeekFile(content.Xml, 0x58A46C21u));
  if (again.Shape != WeekFileShape::Sound || again.Xml != content.Xml) Violated("a week file does not read back");
  return 0;
}

int FuzzWeekFolder(const uint8_t* data, size_t size) {
  // The input holds several files, split at a line "#week#".
  InputFolder in;
  const QByteArray bytes = Bytes(data, size);
  const QByteArray separator("\n#week#\n");
  QList<QByteArray> files;
  for (qsizetype start = 0;;) {
    const qsizetype at = bytes.indexOf(separator, start);
    files.append(bytes.mid(start, at < 0 ? -1 : at - start));
    if (at < 0 || files.size() == 8) break;
    start = at + separator.size();
  }
  const QString log = in.Path() + QStringLiteral("Log/"), stat = in.Path() + QStringLiteral("Stat/");
  QDir().mkpath(log);
  QDir().mkpath(stat);
  for (qsizetype i = 0; i < files.size(); ++i) {
    in.Write(QStringLiteral("Log/%1.slg").arg(i + 1, 4, 10, QLatin1Char('0')), files[i]);
    in.Write(QStringLiteral("Stat/%1.stat").arg(i + 1, 4, 10, QLatin1Char('0')), files[i]);
  }
  {
    TLogManager journal(log);
    journal.LoadAllRecords();
    journal.AddRecord(LogKind::ProgramStart, QStringLiteral("fuzz"));
    journal.LoadAllRecords();
    TLogDynArray records;
    journal.GetAllOpenRecords(records);
    if (records.size() > 2) records.resize(2);
    journal.RemoveRecords(records);
  }
  {
    TOrdersManager orders(stat);
    orders.LoadAllOrders();
    TOrderRecord order;
    order.AddPhoto(QStringLiteral("a.jpg"), QStringLiteral("3x4"), QStringLiteral("2"), QStringLiteral("50"));
    orders.AddRecord(&order);
    orders.LoadAllOrders();
  }
  return 0;
}

int FuzzSettings(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString folder = Paths::ConfigRoot();
  in.Write(QStringLiteral("config/Idsnap.conf"), data, size);
  {
    SettingsStore store(folder);
    // Every key and value the file holds, through the readers.
    std::vector<QString> keys{QStringLiteral("Software\\Orvel Software\\Idsnap")};
    for (size_t k = 0; k < keys.size() && k < 64; ++k) {
      store.KeyExists(keys[k]);
      const QStringList names = store.ValueNames(keys[k]);
      for (const QString& name : names.mid(0, 256)) {
        store.ValueKind(keys[k], name);
        store.ReadValue(keys[k], name);
        store.ReadDouble(keys[k], name);
        store.ReadBinary(keys[k], name);
      }
      for (const QString& sub : store.SubKeyNames(keys[k])) keys.push_back(keys[k] + u'\\' + sub);
    }
  }
  TApplicationSettings settings;
  settings.LoadAppSettings();
  // A write keeps what parsed and the damaged original beside it.
  SettingsStore store(folder);
  store.WriteInteger(QStringLiteral("Software\\Orvel Software\\Idsnap"), QStringLiteral("ST_DPI"), 300);
  if (store.ReadInteger(QStringLiteral("Software\\Orvel Software\\Idsnap"), QStringLiteral("ST_DPI")) != 300)
    Violated("a written setting does not read back");
  return 0;
}

}  // namespace idsnap::fuzz
