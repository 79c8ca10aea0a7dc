// The windows of the online services: the update window, the review
// request and the maker's news, and the news fetch that feeds the last.
// Every text that comes from the server is shown as plain text.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "editor/online_services.h"
#include "foundation/http_fetcher.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace idsnap {

// "Обновление": PanelCheck while checking or after a failure or the latest
// version, PanelClient for a newer one. Tag() tells the outcome (0 while
// checking).
class TFormUpdate : public QDialog {
 public:
  explicit TFormUpdate(QWidget* owner, SettingsStore& store = SettingsStore::Instance());

  // The first call starts the download; showing the window calls it.
  void FormActivate();
  // Shows the answer of the download; a newer version opens a window not on
  // screen yet (the automatic check). Nothing after "Отмена".
  void ShowResult(const HttpResult& result);
  int Tag() const { return tag_; }
  HttpFetcher& Fetcher() { return fetcher_; }

  QWidget* PanelCheck = nullptr;
  QLabel* ImageWeb = nullptr;
  QLabel* LabelCheck = nullptr;
  QPushButton* ButtonCancel = nullptr;
  QWidget* PanelClient = nullptr;
  QLabel* LabelTitle = nullptr;
  QLabel* LabelVersion = nullptr;
  QLabel* LabelText = nullptr;
  std::array<QLabel*, 5> Labels{};  // Label1 … Label5
  QPushButton* ButtonMiddle = nullptr;
  QPushButton* ButtonClose = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowCheckPanel(const QString& text);

  SettingsStore& store_;
  HttpFetcher fetcher_;
  bool FirstActive = true;
  bool cancelled_ = false;
  int tag_ = 0;
};

// The automatic check: when due, makes the hidden update window owned by
// `owner`, starts its download and answers true.
bool CheckForUpdatesAuto(QWidget* owner, QPointer<TFormUpdate>& current,
                         SettingsStore& store = SettingsStore::Instance());

// "Оставьте ваш отзыв о программе".
class TFormReview : public QDialog {
 public:
  explicit TFormReview(QWidget* owner);
  QPushButton* ButtonReview1 = nullptr;
  QPushButton* ButtonReview2 = nullptr;
  QCheckBox* CheckBoxNoShow = nullptr;
  QPushButton* ButtonCancel = nullptr;
};

// "Новости Orvel Software". Destroying it stores the last shown news and
// whether news are wanted.
class TFormNews : public QDialog {
 public:
  explicit TFormNews(QWidget* owner, SettingsStore& store = SettingsStore::Instance());
  ~TFormNews() override;

  // Fills the window; false when the news is not to be shown.
  bool FillNews(const NewsParams& params, const QImage& picture);
  void AdjustButtonWidth();
  void ButtonURLClick();
  int32_t LastShowNewsId() const { return FLastShowNewsId; }

  QLabel* ImageTitle = nullptr;
  QLabel* LabelTitle = nullptr;
  QLabel* Image32 = nullptr;
  QLabel* LabelTextNews = nullptr;
  QCheckBox* CheckBox = nullptr;
  QPushButton* ButtonURL = nullptr;
  QPushButton* ButtonClose = nullptr;

 private:
  SettingsStore& store_;
  int32_t FLastShowNewsId = -1;
};

// Fetches "news.dat" and then "news.png" and hands both to `show` (the
// picture's bytes empty when its fetch failed) when the text has at least 2
// bytes. Destroying it drops a fetch still running.
class NewsFetch : public QObject {
 public:
  using Show = std::function<void(const QByteArray& text, const QByteArray& picture)>;
  NewsFetch(Show show, QObject* parent = nullptr);
  void Start();
  HttpFetcher& Fetcher() { return fetcher_; }

 private:
  Show show_;
  HttpFetcher fetcher_;
  QByteArray text_;
};

// The news window for the fetched files, filled; null when it is not to be
// shown.
std::unique_ptr<TFormNews> MakeNewsWindow(QWidget* owner, const QByteArray& text, const QByteArray& picture,
                                          SettingsStore& store = SettingsStore::Instance());

}  // namespace idsnap
