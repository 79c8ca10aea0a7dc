// One GET of a file on the maker's web site, answered once on the GUI
// thread: the body, or an error text. The body is held in memory and never
// grows past the caller's cap; only status 200 succeeds; redirects are
// followed a few times but never to a less safe scheme.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace idsnap {

// The caps of the files the program fetches.
inline constexpr qint64 kCapUpdates = 64 * 1024;
inline constexpr qint64 kCapNewsText = 256 * 1024;
inline constexpr qint64 kCapNewsPicture = 8 * 1024 * 1024;
inline constexpr qint64 kCapFormats = 16 * 1024 * 1024;

inline constexpr int kHttpTimeoutMs = 15000;
inline constexpr int kHttpMaxRedirects = 5;

struct HttpResult {
  bool ok = false;
  QByteArray body;  // empty unless ok
  QString error;    // empty when ok
};

// A redirect from `from` to `to` may be followed: both http or https, and
// never from https down to http.
bool HttpRedirectAllowed(const QUrl& from, const QUrl& to);

// The process's one network manager (made on first use, on the GUI thread).
QNetworkAccessManager& NetworkManager();

class HttpFetcher : public QObject {
 public:
  using Done = std::function<void(const HttpResult&)>;

  explicit HttpFetcher(QObject* parent = nullptr);
  ~HttpFetcher() override;

  // The whole request's time limit (ms); the next Get uses it.
  void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
  int Timeout() const { return timeoutMs_; }

  // GETs texts::SiteUrl() + page. `done` runs exactly once, later, from the
  // event loop, unless Cancel comes first. A running request is cancelled.
  // Without a site address no request is made and the failure comes at the
  // next turn of the event loop.
  void Get(const QString& page, qint64 cap, Done done);
  // Aborts the request; its answer is never delivered.
  void Cancel();
  bool IsRunning() const { return static_cast<bool>(done_); }

 private:
  void Start(const QUrl& url);
  void OnMetaData();
  void OnReadyRead();
  void OnFinished();
  void Finish(HttpResult result);
  void DropReply();

  int timeoutMs_ = kHttpTimeoutMs;
  qint64 cap_ = 0;
  int redirects_ = 0;
  quint64 generation_ = 0;
  Done done_;
  QByteArray body_;
  QPointer<QNetworkReply> reply_;
  QTimer timer_;
};

}  // namespace idsnap
