#include "foundation/http_fetcher.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "foundation/user_texts.h"

namespace idsnap {

bool HttpRedirectAllowed(const QUrl& from, const QUrl& to) {
  const QString f = from.scheme().toLower(), t = to.scheme().toLower();
  const auto web = [](const QString& s) { return s == QLatin1String("http") || s == QLatin1String("https"); };
  if (!web(f) || !web(t)) return false;
  return !(f == QLatin1String("https") && t == QLatin1String("http"));
}

namespace {

QPointer<QNetworkAccessManager>& ManagerSlot() {
  static QPointer<QNetworkAccessManager> manager;
  return manager;
}

// The manager, its thread and every reply it still owns (an aborted one
// waits for a deferred delete that no event loop may run any more) end
// while the application object is still whole, first thing in its
// destructor, not as its child after its event dispatcher and threads are
// gone.
void DeleteNetworkManager() { delete ManagerSlot().data(); }

}  // namespace

QNetworkAccessManager& NetworkManager() {
  QPointer<QNetworkAccessManager>& manager = ManagerSlot();
  if (!manager) {
    manager = new QNetworkAccessManager(QCoreApplication::instance());
    // Redirects are checked here, one by one (HttpRedirectAllowed).
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    qAddPostRoutine(DeleteNetworkManager);
  }
  return *manager;
}

HttpFetcher::HttpFetcher(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Finish({false, {}, QStringLiteral("Time-out")}); });
}

HttpFetcher::~HttpFetcher() { Cancel(); }

void HttpFetcher::Get(const QString& page, qint64 cap, Done done) {
  Cancel();
  done_ = std::move(done);
  cap_ = cap;
  redirects_ = 0;
  const QString site = texts::SiteUrl();
  if (site.isEmpty()) {
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
          if (generation == generation_) Finish({false, {}, QStringLiteral("No site address")});
        },
        Qt::QueuedConnection);
    return;
  }
  timer_.start(timeoutMs_);
  Start(QUrl(site + page));
}

void HttpFetcher::Start(const QUrl& url) {
  DropReply();
  body_.clear();
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  reply_ = NetworkManager().get(request);
  connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpFetcher::OnMetaData);
  connect(reply_, &QNetworkReply::readyRead, this, &HttpFetcher::OnReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &HttpFetcher::OnFinished);
}

void HttpFetcher::OnMetaData() {
  if (!reply_) return;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 200) return;  // redirects and failures are settled when the reply ends
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > cap_) Finish({false, {}, QStringLiteral("Too large")});
}

void HttpFetcher::OnReadyRead() {
  if (!reply_) return;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 200) {
    reply_->readAll();  // a page of an error or a redirect is never kept
    return;
  }
  const QByteArray chunk = reply_->read(cap_ - body_.size() + 1);
  body_ += chunk;
  if (body_.size() > cap_) Finish({false, {}, QStringLiteral("Too large")});
}

void HttpFetcher::OnFinished() {
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status >= 300 && status < 400 && reply->error() == QNetworkReply::NoError) {
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    const QUrl next = reply->url().resolved(target);
    if (target.isEmpty()) return Finish({false, {}, QStringLiteral("Redirect without target")});
    if (++redirects_ > kHttpMaxRedirects) return Finish({false, {}, QStringLiteral("Too many redirects")});
    if (!HttpRedirectAllowed(reply->url(), next)) return Finish({false, {}, QStringLiteral("Unsafe redirect")});
    Start(next);
    return;
  }
  if (reply->error() != QNetworkReply::NoError) return Finish({false, {}, reply->errorString()});
  if (status != 200) return Finish({false, {}, QStringLiteral("HTTP %1").arg(status)});
  OnReadyRead();
  if (!done_) return;  // the cap ended it
  Finish({true, body_, {}});
}

void HttpFetcher::Finish(HttpResult result) {
  timer_.stop();
  DropReply();
  body_.clear();
  Done done = std::move(done_);
  done_ = nullptr;
  ++generation_;
  if (done) done(result);
}

void HttpFetcher::DropReply() {
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
}

void HttpFetcher::Cancel() {
  timer_.stop();
  DropReply();
  body_.clear();
  done_ = nullptr;
  ++generation_;
}

}  // namespace idsnap
