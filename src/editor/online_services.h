// The rules of the online services, without windows: the update file and
// the 5-day schedule of the update check, the review request's schedule, the
// news schedule and the reading of the news file. Dates are kept in the
// program key as doubles: days since 30.12.1899.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/settings_store.h"

namespace idsnap {

// --- Dates ------------------------------------------------------------------
double DateTimeToDays(const QDateTime& moment);
// Whole days of |now - then|, `then` in days since 30.12.1899.
int WholeDaysSince(double then, const QDateTime& now);
// Today (midnight) by Clock, in days.
double TodayDays();

// --- Update check -----------------------------------------------------------
inline constexpr int kUpdateCheckDays = 5;
inline const QString kCheckUpdatesValue = QStringLiteral("CheckUpdates");

// UTF-16LE after a 2-byte mark (not checked); a trailing odd byte is dropped.
QString DecodeUtf16Body(const QByteArray& body);
// The lines of a text split at CR LF, CR or LF.
QStringList SplitTextLines(const QString& text);

enum class UpdateOutcome { Failed = 1, Latest = 2, Newer = 3 };
struct UpdateAnswer {
  UpdateOutcome outcome = UpdateOutcome::Failed;
  QString version;   // line 0 unchanged, for a newer version
  QStringList news;  // lines 2 to 6 that the file has
};
// The answer for a decoded update file; empty text is a failure.
UpdateAnswer ParseUpdateText(const QString& text);
// The version line as a number: "." and the locale's separator accepted,
// rounded to float; the program's own version when it is no number.
float ParseVersionNumber(const QString& line);

// Whether the automatic check is due now (false when the program key cannot
// be opened).
bool UpdateCheckDue(SettingsStore& store);

// --- Review request ---------------------------------------------------------
inline constexpr int kReviewFirstDays = 5;
inline constexpr int kReviewRepeatDays = 14;
// Shows the review window; true when "Не показывать это окно" was ticked.
using ShowReviewWindow = std::function<bool()>;
// The review request's rules; true when the window was shown.
bool ShowReviewRequest(SettingsStore& store, const ShowReviewWindow& show);

// --- News -------------------------------------------------------------------
inline constexpr int kNewsEveryDays = 2;
// The news check's rules: true when the news is to be fetched now (the date
// of this fetch is then stored).
bool NewsFetchDue(SettingsStore& store);
// "OrvelNewsLastId", -1 when absent or unreadable.
int32_t ReadLastNewsId(SettingsStore& store);
// Writes "OrvelNewsLastId" and "OrvelNewsCheck" (errors ignored).
void WriteNewsState(SettingsStore& store, int32_t lastId, bool wanted);

// A parsed news file: "Name=Value" entries (names ignoring case, the first
// wins) and the lines.
class NewsParams {
 public:
  explicit NewsParams(const QStringList& lines);
  QString Value(const QString& name) const;
  bool Has(const QString& name) const;
  const QStringList& Lines() const { return lines_; }
  // The text of the whole file.
  QString Text() const { return lines_.join(QStringLiteral("\r\n")); }

 private:
  QStringList lines_;
  QHash<QString, QString> values_;  // lower-case name
};

// What FillNews decides and shows.
struct NewsContent {
  int32_t id = -1;
  QString title, buttonCaption, text;
  int addW = 0, addH = 0;
};
// The tests of FillNews, without the window: the content when the news is
// to be shown.
std::optional<NewsContent> ReadNews(const NewsParams& params, int32_t lastShownId);
// "news/<id>.php?utm_source=softnews&utm_medium=idsnap&utm_campaign=full" on
// the site; empty for -1 or without a site.
QUrl NewsPageUrl(int32_t id);

// The news picture, or a null image when it is undecodable or larger than
// kMaxNewsPicture on a side (checked before decoding). JPEG orientation is
// honoured.
inline constexpr int kMaxNewsPicture = 4096;
QImage DecodeNewsPicture(const QByteArray& bytes);

// The review and feedback pages on the site.
inline const QString kPageReview = QStringLiteral("review.php");
inline const QString kPageFeature = QStringLiteral("feature.php");

}  // namespace idsnap
