/*
 * Implements the window-free rules behind the update check, the review request and the news: date
 * arithmetic in days since DayZero, decoding and parsing of the update file, the schedules kept in
 * the program key, the reading of the news file and the size check of its picture. Each schedule
 * function opens the program key through its own SettingsKey and answers false when that fails.
 * NewsFetchDue and ShowReviewRequest also write dates into the key while they decide, so calling
 * them changes stored state and is not a plain query.
 */
#include "editor/online_services.h"

#include <QBuffer>
#include <QImageReader>
#include <QLocale>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

#include "foundation/application_settings.h"
#include "foundation/clock.h"
#include "foundation/user_texts.h"
#include "imaging/picture_files.h"

namespace idsnap {

namespace {

// The epoch of every stored date, built once on first use; being function-local, it does not
// depend on the order in which other statics are constructed.
const QDateTime& DayZero() {
  static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
  return zero;
}

const QString kOrvelNewsCheck = QStringLiteral("OrvelNewsCheck");
const QString kOrvelNewsLast = QStringLiteral("OrvelNewsLast");
const QString kOrvelNewsLastId = QStringLiteral("OrvelNewsLastId");
const QString kReviewNoShow = QStringLiteral("ReviewNoShow");
const QString kLastReviewDate = QStringLiteral("LastReviewDate");
const QString kReviewShow5Days = QStringLiteral("ReviewShow5Days");
// This program's word in the news file's IgnoreApp entries and in the news link's query.
const QString kProgramWord = QStringLiteral("idsnap");
const QString kBeginBlock = QStringLiteral(">> BEGIN_NEWS_BLOCK");
const QString kEndBlock = QStringLiteral(">> END_NEWS_BLOCK");

}  // namespace

double DateTimeToDays(const QDateTime& moment) {
  // Whole days by the calendar, the time of day as a fraction (no time zone
  // shifts inside a day).
  const qint64 days = DayZero().date().daysTo(moment.date());
  // For example, noon on 31.12.1899 gives 1 + 43200000 / 86400000 = 1.5.
  return double(days) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

// The difference is taken as an absolute value, so a stored date in the future also counts up. For
// example, then 45000.9 and now 45002.2 give 1.3, truncated to 1. Differences above a million days
// are capped at 1000000 so that the int conversion cannot overflow.
int WholeDaysSince(double then, const QDateTime& now) {
  const double diff = std::fabs(DateTimeToDays(now) - then);
  return diff > 1e6 ? 1000000 : int(std::trunc(diff));
}

// Whole days only (midnight of today); this is the value the schedules store.
double TodayDays() { return double(DayZero().date().daysTo(Clock::Current().Now().date())); }

// The first two bytes are skipped unread, and each following pair is read low byte first, so the
// bytes 0x41 0x00 give 'A'. A body of two bytes or fewer gives an empty string, and the integer
// division leaves out an odd last byte.
QString DecodeUtf16Body(const QByteArray& body) {
  if (body.size() <= 2) return QString();
  const qsizetype units = (body.size() - 2) / 2;
  QString text(units, Qt::Uninitialized);
  const auto* bytes = reinterpret_cast<const uchar*>(body.constData()) + 2;
  for (qsizetype i = 0; i < units; ++i) text[i] = QChar(char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  return text;
}

QStringList SplitTextLines(const QString& text) {
  QString unified = text;
  // CR LF is replaced first so that it becomes one break and not two.
  unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = unified.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // a final line break ends the last line
  return lines;
}

// The program's version and the line go through the same reader: dots become the locale's decimal
// point and group separators are refused, so "3.5" reads 3.5 under a comma locale. ok ends up
// holding only the line's result, so an unreadable or infinite line falls back to the program's
// own value.
float ParseVersionNumber(const QString& line) {
  const QLocale locale;
  const auto read = [&](QString text, bool* ok) {
    text = text.trimmed().replace(QLatin1Char('.'), locale.decimalPoint());
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    return strict.toDouble(text, ok);
  };
  bool ok = false;
  const double own = read(texts::ProgramVersion, &ok);
  const double value = read(line, &ok);
  return float(ok && std::isfinite(value) ? value : own);
}

UpdateAnswer ParseUpdateText(const QString& text) {
  UpdateAnswer answer;
  if (text.isEmpty()) return answer;
  const QStringList lines = SplitTextLines(text);
  answer.outcome = UpdateOutcome::Latest;
  if (lines.size() < 3 || lines[0].trimmed() == texts::ProgramVersion) return answer;
  const double own = QLocale::c().toDouble(texts::ProgramVersion);
  if (!(double(ParseVersionNumber(lines[0])) > own)) return answer;
  answer.outcome = UpdateOutcome::Newer;
  answer.version = lines[0];
  for (int i = 2; i <= 6 && i < lines.size(); ++i) answer.news << lines[i];
  return answer;
}

// A missing date makes the check due at once; otherwise it is due when five or more whole days
// separate the stored date and now. Nothing is written here.
bool UpdateCheckDue(SettingsStore& store) {
  SettingsKey key(store);
  if (!OpenProgramKey(&key)) return false;
  const std::optional<double> then = key.ReadDouble(kCheckUpdatesValue);
  const int days = then ? WholeDaysSince(*then, Clock::Current().Now()) : kUpdateCheckDays;
  return days >= kUpdateCheckDays;
}

// Without a stored date this only stores today and shows nothing, so the first request comes at
// least five days later. The first request needs five days or more and sets ReviewShow5Days; later
// ones need more than fourteen. Once a request is due, today's date is stored whether or not the
// window ran. A show that returns true sets ReviewNoShow, which blocks every later request, and an
// empty show still counts as shown.
bool ShowReviewRequest(SettingsStore& store, const ShowReviewWindow& show) {
  SettingsKey key(store);
  if (!OpenProgramKey(&key) || key.ValueExists(kReviewNoShow)) return false;
  const std::optional<double> last = key.ReadDouble(kLastReviewDate);
  if (!last) {
    key.WriteDouble(kLastReviewDate, TodayDays());
    return false;
  }
  const int days = WholeDaysSince(*last, Clock::Current().Now());
  bool due = false;
  if (!key.ValueExists(kReviewShow5Days)) {
    if (days >= kReviewFirstDays) {
      key.WriteBool(kReviewShow5Days, true);
      due = true;
    }
  } else {
    due = days > kReviewRepeatDays;
  }
  if (!due) return false;
  if (show && show()) key.WriteBool(kReviewNoShow, true);
  key.WriteDouble(kLastReviewDate, TodayDays());
  return true;
}

bool NewsFetchDue(SettingsStore& store) {
  SettingsKey key(store);
  if (!OpenProgramKey(&key)) return false;
  // A stored false turns the news off; a value that exists but cannot be read as a bool counts as
  // true and does not.
  if (key.ValueExists(kOrvelNewsCheck) && !key.ReadBool(kOrvelNewsCheck).value_or(true)) return false;
  const std::optional<double> last = key.ReadDouble(kOrvelNewsLast);
  const int days = last ? WholeDaysSince(*last, Clock::Current().Now()) : kNewsEveryDays;
  // A missing date counts as kNewsEveryDays, which is due; otherwise two whole days must have
  // passed, so 1.9 days truncates to 1 and waits.
  if (days <= 1) return false;
  // The date is stored before any fetch happens, so a fetch that fails still waits out the next
  // two days.
  key.WriteDouble(kOrvelNewsLast, TodayDays());
  return true;
}

int32_t ReadLastNewsId(SettingsStore& store) {
  SettingsKey key(store);
  if (!OpenProgramKey(&key)) return -1;
  return key.ReadInteger(kOrvelNewsLastId).value_or(-1);
}

// Writes both values without checking whether the writes succeed.
void WriteNewsState(SettingsStore& store, int32_t lastId, bool wanted) {
  SettingsKey key(store);
  if (!OpenProgramKey(&key)) return;
  key.WriteInteger(kOrvelNewsLastId, lastId);
  key.WriteBool(kOrvelNewsCheck, wanted);
}

// Lines without '=', or that start with it, are skipped. The name is lower-cased, and the value is
// everything after the first '=', untrimmed, so "Title=a=b" gives the title "a=b". A repeated name
// keeps its first value.
NewsParams::NewsParams(const QStringList& lines) : lines_(lines) {
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString name = line.left(eq).toLower();
    if (!values_.contains(name)) values_.insert(name, line.mid(eq + 1));
  }
}

QString NewsParams::Value(const QString& name) const { return values_.value(name.toLower()); }
bool NewsParams::Has(const QString& name) const { return values_.contains(name.toLower()); }

// Each test returns nothing on failure, in this order: Active must be exactly "1"; the id must
// exceed the last one shown, and an unreadable NewsID takes the last shown id and so fails; Title
// and ButtonCaption must be non-empty; the trimmed text between the first begin and end markers
// must be non-empty; and no IgnoreApp entry may name this program with "full".
std::optional<NewsContent> ReadNews(const NewsParams& params, int32_t lastShownId) {
  if (params.Value(QStringLiteral("Active")) != QLatin1String("1")) return std::nullopt;
  NewsContent news;
  bool ok = false;
  const int32_t id = params.Value(QStringLiteral("NewsID")).trimmed().toInt(&ok);
  news.id = ok ? id : lastShownId;
  if (news.id <= lastShownId) return std::nullopt;
  news.title = params.Value(QStringLiteral("Title"));
  if (news.title.isEmpty()) return std::nullopt;
  news.buttonCaption = params.Value(QStringLiteral("ButtonCaption"));
  if (news.buttonCaption.isEmpty()) return std::nullopt;
  const QString text = params.Text();
  const qsizetype begin = text.indexOf(kBeginBlock);
  const qsizetype end = text.indexOf(kEndBlock);
  if (begin < 0 || end < 0 || end < begin) return std::nullopt;
  const qsizetype from = begin + kBeginBlock.size();
  // A negative length is clamped to zero, which gives an empty text, and the news is then refused.
  news.text = text.mid(from, std::max<qsizetype>(0, end - from)).trimmed();
  if (news.text.isEmpty()) return std::nullopt;
  // Entries are read from IgnoreApp1 upward and stop at the first missing number, so a gap hides
  // the entries after it. Case is ignored but spaces are not: "IdSnap,FULL" matches, while
  // "idsnap, full" does not.
  for (int n = 1; params.Has(QStringLiteral("IgnoreApp%1").arg(n)); ++n) {
    const QString value = params.Value(QStringLiteral("IgnoreApp%1").arg(n));
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma < 0) continue;
    if (value.left(comma).toLower() == kProgramWord && value.mid(comma + 1).toLower() == QLatin1String("full"))
      return std::nullopt;
  }
  // Missing or unreadable extra sizes read as 0.
  news.addW = params.Value(QStringLiteral("FormAddW")).trimmed().toInt();
  news.addH = params.Value(QStringLiteral("FormAddH")).trimmed().toInt();
  return news;
}

// -1, the value for no news, gives an empty URL, as does a build without a site page.
QUrl NewsPageUrl(int32_t id) {
  if (id == -1) return QUrl();
  const QString page = texts::SitePage(QStringLiteral("news/%1.php").arg(id));
  if (page.isEmpty()) return QUrl();
  QUrl url(page);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("utm_source"), QStringLiteral("softnews"));
  query.addQueryItem(QStringLiteral("utm_medium"), kProgramWord);
  query.addQueryItem(QStringLiteral("utm_campaign"), QStringLiteral("full"));
  url.setQuery(query);
  return url;
}

QImage DecodeNewsPicture(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QImage();
  // A picture of several frames is decoded onto its whole canvas, which the
  // reader's size does not show; WebP's reader allocates it already when
  // asked for that size, so the canvas is checked first.
  const QSize canvas = DeclaredCanvasOf(bytes).size;
  // When no canvas is declared its size is invalid, and the check passes on to the reader's own
  // size.
  if (canvas.isValid() && (canvas.width() > kMaxNewsPicture || canvas.height() > kMaxNewsPicture)) return QImage();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // A reader that cannot tell the size refuses the picture before any decoding, just as it does
  // for a side above kMaxNewsPicture.
  if (!size.isValid() || size.width() > kMaxNewsPicture || size.height() > kMaxNewsPicture) return QImage();
  QImage picture = reader.read();
  if (picture.isNull()) return QImage();
  // Converted to 32-bit ARGB, so callers get one pixel format whatever the file held.
  return picture.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace idsnap
