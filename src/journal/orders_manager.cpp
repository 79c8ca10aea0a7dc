/*
 * Defines an order record with its own XML save and load, the TOrdersManager that writes orders
 * into ".stat" week files through the held-record keeper, and the TStatisticManager that picks
 * loaded orders and journal records by day. An order is built up by AddPhoto, which appends one CR
 * LF-terminated line per photo to each list field. AddRecord copies the order into nine two-letter
 * fields of a "Record" element, and LoadAllOrders reads those fields back into FList.
 * TStatisticManager only reads the lists of FOrders and FLog, so their loads must come before its
 * queries.
 */
#include "journal/orders_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <limits>

#include "foundation/clock.h"
#include "foundation/project_file.h"
#include "foundation/utils.h"

namespace idsnap {

namespace {

// Each AddPhoto entry ends with this, so a two-photo order's Files is "a\r\nb\r\n".
const QString kCrLf = QStringLiteral("\r\n");

// Blanks and control characters go at both ends (so the last line's CR LF).
QString TrimControls(const QString& text) {
  // Trims every code unit up to 0x20 (blanks, tabs, CR, LF and other controls) at both ends;
  // "a\r\nb\r\n" becomes "a\r\nb", and inner separators stay.
  qsizetype from = 0, to = text.size();
  while (from < to && text[from].unicode() <= 0x20) ++from;
  while (to > from && text[to - 1].unicode() <= 0x20) --to;
  return text.mid(from, to - from);
}

TIdAction ToIdAction(int64_t value, TIdAction fallback) {
  // Numbers outside idaNone..idaBurnCD become the fallback instead of an unlisted enum value.
  return value >= idaNone && value <= idaBurnCD ? TIdAction(value) : fallback;
}

int32_t ToInt32(int64_t value, int32_t fallback) {
  // Values outside the 32-bit range take the fallback instead of wrapping.
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max() ? int32_t(value)
                                                                                                      : fallback;
}

}  // namespace

// --- TOrderRecord ----------------------------------------------------------

void TOrderRecord::Clear() {
  DateTime = Clock::Current().Now();
  IdAction = idaNone;
  Files.clear();
  Formats.clear();
  PhotosCount.clear();
  PhotosPrice.clear();
  PageFormat.clear();
  // A new record counts one copy, while a loaded order with no "CC" gets 0.
  CopyCount = 1;
  TotalPrice = 0;
  IndexInXML = -1;
  FileNameXML.clear();
}

void TOrderRecord::AddPhoto(const QString& FileName, const QString& FormatName, const QString& Count,
                            const QString& Price) {
  // Each photo restamps the order, so it is dated by the last photo added.
  DateTime = Clock::Current().Now();
  Files += FileName + kCrLf;
  Formats += FormatName + kCrLf;
  PhotosCount += Count + kCrLf;
  PhotosPrice += Price + kCrLf;
  QLocale locale;
  // With group separators refused, a price such as "1 200" fails to parse and is left out of the
  // total, though its text is still kept in PhotosPrice.
  locale.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double price = locale.toDouble(Price.trimmed(), &ok);
  // Unparsed, infinite or NaN prices add nothing to TotalPrice.
  if (ok && std::isfinite(price)) TotalPrice += price;
}

bool TOrderRecord::SaveToFile(const QString& FileName) const {
  // Any exception from the project file calls turns into false, so callers learn of failure only
  // through the return value.
  try {
    TProjectFile file;
    file.SetFileName(FileName);
    file.OpenFile(false);
    TElementDocXML* root = file.AddElementXML(QStringLiteral("OrderRecord"));
    file.WriteDateTime(root, QStringLiteral("Date"), DateTime);
    file.WriteInteger(root, QStringLiteral("IdAction"), IdAction);
    file.WriteString(root, QStringLiteral("Files"), Files);
    file.WriteString(root, QStringLiteral("Formats"), Formats);
    file.WriteString(root, QStringLiteral("PhotosCount"), PhotosCount);
    file.WriteString(root, QStringLiteral("PhotosPrice"), PhotosPrice);
    file.WriteString(root, QStringLiteral("PageFormat"), PageFormat);
    file.WriteInteger(root, QStringLiteral("CopyCount"), CopyCount);
    file.WriteDouble(root, QStringLiteral("TotalPrice"), TotalPrice);
    file.FlushXML();
    file.CloseFile();
    return true;
  } catch (...) {
    return false;
  }
}

void TOrderRecord::LoadFromFile(const QString& FileName) {
  // A missing path leaves the record exactly as it was.
  if (!QFileInfo(FileName).isFile()) return;
  try {
    TProjectFile file;
    file.SetFileName(FileName);
    file.OpenFile(true);
    const TElementDocXML* root = file.GetRoot();
    if (!root) return;
    // Each read is given the current value as its default, so an element absent from the file
    // keeps what the record already held.
    DateTime = file.ReadDateTime(root, u"Date", DateTime);
    IdAction = ToIdAction(file.ReadInteger(root, u"IdAction", IdAction), IdAction);
    // Trimming drops the trailing CR LF that AddPhoto leaves after the last line; PageFormat is
    // read untrimmed.
    Files = TrimControls(file.ReadString(root, u"Files", Files));
    Formats = TrimControls(file.ReadString(root, u"Formats", Formats));
    PhotosCount = TrimControls(file.ReadString(root, u"PhotosCount", PhotosCount));
    PhotosPrice = TrimControls(file.ReadString(root, u"PhotosPrice", PhotosPrice));
    PageFormat = file.ReadString(root, u"PageFormat", PageFormat);
    CopyCount = ToInt32(file.ReadInteger(root, u"CopyCount", CopyCount), CopyCount);
    TotalPrice = file.ReadDouble(root, u"TotalPrice", TotalPrice);
  } catch (...) {
    // A file refused at its header leaves the record as it was; past it only an allocation fails.
  }
}

// --- TOrdersManager --------------------------------------------------------

TOrdersManager::TOrdersManager(const QString& AFolder) : FFiles(AFolder, QStringLiteral(".stat")) {}

TOrdersManager::~TOrdersManager() {
  try {
    Flush();  // what the disk still refuses stays in its kept file for the next start
  } catch (...) {
  }
}

QString OrderNotWrittenText(const TOrderRecord& order, const RecordResult& result, const QString& folder) {
  QString done;
  // Each listed kind picks its participle for the message.
  switch (order.IdAction) {
    case idaPrint:
    case idaExPrint:
      done = QStringLiteral("напечатан");
      break;
    case idaSavePhoto:
    case idaSavePage:
      done = QStringLiteral("сохранён");
      break;
    case idaBurnCD:
      done = QStringLiteral("записан на диск");
      break;
    case idaNone:
      done = QStringLiteral("выполнен");
      break;
  }
  return QStringLiteral("Заказ ") + done + QStringLiteral(", но не записан в статистику заказов: ") +
         WriteFailureCause(result.Failure.kind) +
         QStringLiteral(
             ".\nОн будет записан вместе со следующим заказом или при закрытии программы, когда диск снова примет "
             "запись.\nПапка статистики: ") +
         QDir::toNativeSeparators(folder);
}

RecordResult TOrdersManager::AddRecord(const TOrderRecord* Record) {
  // A null record returns a default result and shows nothing.
  if (!Record) return {};
  RecordResult result;
  try {
    // Copied: the caller keeps (and may reuse) its record.
    const QStringList fields = {
        // The order's own moment, not the moment of writing.
        QString::number(qint32(DateTimeToFileDate(Record->DateTime))),
        QString::number(Record->IdAction),
        Record->Files,
        Record->Formats,
        Record->PhotosCount,
        Record->PhotosPrice,
        Record->PageFormat,
        QString::number(Record->CopyCount),
        FloatToXMLText(Record->TotalPrice),
    };
    // The names pair up by index with the nine fields above, so both lists must keep the same
    // order and length.
    static const char* const kNames[] = {"DT", "AC", "FL", "FM", "PC", "PP", "PF", "CC", "TP"};
    WeekRecord record{QStringLiteral("Record"), {}};
    for (qsizetype i = 0; i < fields.size(); ++i) record.Fields.emplace_back(QString::fromLatin1(kNames[i]), fields[i]);
    // The held entry is stamped now, while DT carries the order's own moment.
    result = FHeld.Add(FFiles, Clock::Current().Now(), std::move(record));
  } catch (...) {
    // Only an allocation fails here (week files answer by result), so the files stay whole.
    result.Written = false;
  }
  // Unlike the journal there is no tell flag: the first refusal of a run is always shown to the
  // user.
  if (result.FirstOfRun)
    ShowMessageBox(OrderNotWrittenText(*Record, result, FFiles.Folder()), {MsgButtons::OK, MsgIcon::Warning});
  return result;
}

RecordResult TOrdersManager::Flush() { return FHeld.Flush(FFiles); }

QString TOrdersManager::FindXML() {
  try {
    return FFiles.FindXML();
  } catch (...) {
    return {};
  }
}

void TOrdersManager::MedicFiles() {
  try {
    FFiles.MedicFiles();
  } catch (...) {
    // Each file is repaired whole or not at all; one left is repaired next time.
  }
}

void TOrdersManager::LoadAllOrders() {
  ClearList();
  try {
    FFiles.ForEachFile([&](const WeekFileData& file) {
      ForEachWeekItem(file.Xml, [&](qsizetype j, const WeekItem& item) {
        const std::optional<QDateTime> moment = item.Moment(u"DT");
        if (!moment) return;
        auto order = std::make_unique<TOrderRecord>(*moment);
        // An out-of-range or missing "AC" gives idaNone, and a missing "CC" gives 0 copies.
        order->IdAction = ToIdAction(item.Integer(u"AC", 0), idaNone);
        order->Files = item.String(u"FL", QString());
        order->Formats = item.String(u"FM", QString());
        order->PhotosCount = item.String(u"PC", QString());
        order->PhotosPrice = item.String(u"PP", QString());
        order->PageFormat = item.String(u"PF", QString());
        order->CopyCount = ToInt32(item.Integer(u"CC", 0), 0);
        order->TotalPrice = item.Double(u"TP", 0);
        order->IndexInXML = int32_t(j);
        order->FileNameXML = file.Path;
        FList.push_back(std::move(order));
      });
    });
  } catch (...) {
    // Reading writes nothing: the files stay, and the orders read so far are shown.
  }
}

void TOrdersManager::RemoveRecords(TOrderDynArray& Records) {
  try {
    RemoveWeekRecords(FFiles, Records);
  } catch (...) {
    // Each file is rewritten whole or not at all; orders not removed show again on reload.
  }
}

void TOrdersManager::GetAllOpenRecords(TOrderDynArray& Records) const {
  Records.clear();
  Records.reserve(FList.size());
  for (const auto& r : FList) Records.push_back(r.get());
}

void TOrdersManager::ClearList() { FList.clear(); }

// --- TStatisticManager -----------------------------------------------------

namespace {

bool DayInRange(const QDateTime& moment, const QDateTime& begin, const QDateTime& end) {
  // Only the day counts: the moment's midnight is compared. With DateEnd at 00:00 of a day, an
  // order at 15:30 that day is still included; with DateBegin at 12:00 of that day, it is
  // excluded.
  const QDateTime day(moment.date(), QTime(0, 0));
  return day >= begin && day <= end;
}

}  // namespace

QDateTime TStatisticManager::GetMinDate() const {
  // Starting from now means empty or absent lists answer with the current moment; otherwise the
  // earliest date across both lists wins.
  QDateTime result = Clock::Current().Now();
  if (FOrders)
    for (const auto& o : FOrders->List())
      if (o->DateTime < result) result = o->DateTime;
  if (FLog)
    for (const auto& r : FLog->List())
      if (r->DateTime < result) result = r->DateTime;
  return result;
}

TOrderDynArray TStatisticManager::GetOrders(const QDateTime& DateBegin, const QDateTime& DateEnd) const {
  TOrderDynArray result;
  // With no orders manager attached the answer is empty; GetLogRecords does the same for FLog.
  if (!FOrders) return result;
  for (const auto& o : FOrders->List())
    if (DayInRange(o->DateTime, DateBegin, DateEnd)) result.push_back(o.get());
  return result;
}

TLogDynArray TStatisticManager::GetLogRecords(const QDateTime& DateBegin, const QDateTime& DateEnd) const {
  TLogDynArray result;
  if (!FLog) return result;
  for (const auto& r : FLog->List())
    if (DayInRange(r->DateTime, DateBegin, DateEnd)) result.push_back(r.get());
  return result;
}

}  // namespace idsnap
