// "Обновление форматов": downloads the maker's catalogue, offers its new
// and changed formats as two check lists and takes over the ticked ones.
// Made hidden for the automatic update, which opens it only when something
// is offered.
#pragma once

#include <QDialog>
#include <QString>

#include "foundation/http_fetcher.h"
#include "foundation/settings_store.h"
#include "photo/formats_update.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace idsnap {

class TFormUpdateFormat : public QDialog {
 public:
  // `formats` is the main window's catalogue, reloaded after a take-over;
  // `dataFolder` holds "Formats.data" and "NewFormats.data".
  TFormUpdateFormat(QWidget* owner, TFormatManager& formats, const QString& dataFolder,
                    SettingsStore& store = SettingsStore::Instance());

  // The first call starts the download; every call centres the window.
  void FormActivate();
  // The download's answer (not after the loading panel's "Закрыть").
  void ShowResult(const HttpResult& result);
  // Lists the offers of the downloaded file, every entry ticked.
  void GetUPGRADEFormatFileInfo();
  void ApplyChanges();
  HttpFetcher& Fetcher() { return fetcher_; }
  bool MainPanelShown() const;

  QWidget* PanelLoading = nullptr;
  QLabel* InfoLabel = nullptr;
  QPushButton* ButtonClose = nullptr;
  QWidget* PanelMain = nullptr;
  QListWidget* CHListChangedFormats = nullptr;
  QListWidget* CHListNewFormats = nullptr;
  QPushButton* ButtonUpdate = nullptr;
  QPushButton* ButtonCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowLoading(const QString& text);
  void Centre();

  TFormatManager& formats_;
  QString dataFolder_;
  SettingsStore& store_;
  HttpFetcher fetcher_;
  bool started_ = false;
  bool closedByUser_ = false;
  FormatKeys changed_, new_;
};

}  // namespace idsnap
