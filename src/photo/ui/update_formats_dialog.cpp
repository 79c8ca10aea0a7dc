/*
 * Runs the formats update dialog, which has two panels in one layout, and only one of them shows
 * at a time: a loading panel with a status text and a close button, and a main panel with two
 * check lists and update and cancel buttons. The first FormActivate, reached through showEvent or
 * called directly while the dialog is still hidden, starts one download through fetcher_. Its
 * answer arrives in ShowResult, which stores the file and compares its CRC32 with the value kept
 * in the settings store. It then either fills the lists through GetUPGRADEFormatFileInfo and shows
 * the main panel, or shows a status text. ApplyChanges merges the ticked keys into the shared
 * catalogue and saves and reloads it, then rebuilds the lists from the saved files. changed_ and
 * new_ hold the keys in the same order as the rows of their lists, and Ticked depends on that
 * order.
 */
#include "photo/ui/update_formats_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/checksums.h"
#include "foundation/paths.h"
#include "foundation/user_texts.h"

namespace idsnap {

namespace {

// Window size for the loading panel; ShowLoading, FormActivate and the constructor resize to it.
constexpr QSize kLoadingSize(431, 173);
// Window size for the main panel, set when ShowResult finds offers.
constexpr QSize kMainSize(618, 496);

// Creates an empty list owned by the panel; its rows get their checkable flags only from FillList.
QListWidget* CheckList(const QString& name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  return list;
}

// Clears the list first, so that a second fill after ApplyChanges does not append to the old rows.
// It then adds one row per key in key order, shown as "name (category)". Rows can be checked but
// not selected, and every row starts ticked.
void FillList(QListWidget* list, const FormatKeys& keys) {
  list->clear();
  for (const TFormatNEWUPDList& key : keys) {
    auto* item = new QListWidgetItem(key.FormatName + QStringLiteral(" (") + key.FormatCategory + QStringLiteral(")"));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    list->addItem(item);
  }
}

// Pairs row i with keys[i] and keeps the keys whose rows are checked. For example, with three rows
// and rows 0 and 2 ticked, the result is {keys[0], keys[2]}. The loop stops at the shorter of the
// two counts, so it never reads past keys.
FormatKeys Ticked(const QListWidget* list, const FormatKeys& keys) {
  FormatKeys ticked;
  for (int i = 0; i < list->count() && i < int(keys.size()); ++i)
    if (list->item(i)->checkState() == Qt::Checked) ticked.push_back(keys[i]);
  return ticked;
}

}  // namespace

// dataFolder_ gets a trailing slash because file names are appended to it directly, as in
// dataFolder_ + kNewFormatsFileName.
TFormUpdateFormat::TFormUpdateFormat(QWidget* owner, TFormatManager& formats, const QString& dataFolder,
                                     SettingsStore& store)
    : QDialog(owner), formats_(formats), dataFolder_(WithTrailingSlash(dataFolder)), store_(store) {
  setObjectName(QStringLiteral("FormUpdateFormat"));
  setWindowTitle(QStringLiteral("Обновление форматов"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);

  // The loading panel is the one visible at construction; the main panel is hidden at the end of
  // its own block.
  PanelLoading = new QWidget(this);
  PanelLoading->setObjectName(QStringLiteral("PanelLoading"));
  auto* loading = new QHBoxLayout(PanelLoading);
  auto* icon = new QLabel(PanelLoading);
  icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
  InfoLabel = new QLabel(QStringLiteral("Проверка наличия обновлений..."), PanelLoading);
  InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
  InfoLabel->setWordWrap(true);
  ButtonClose = new QPushButton(texts::ButtonClose, PanelLoading);
  ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
  loading->addWidget(icon);
  loading->addWidget(InfoLabel, 1);
  loading->addWidget(ButtonClose, 0, Qt::AlignBottom);
  layout->addWidget(PanelLoading);

  PanelMain = new QWidget(this);
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  auto* main = new QVBoxLayout(PanelMain);
  auto* title = new QLabel(QStringLiteral("Обновление форматов фотографий"), PanelMain);
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  title->setFont(big);
  main->addWidget(title);
  auto* text = new QLabel(
      QStringLiteral("Пожалуйста, отметьте те форматы, обновление которых вам необходимо.\r\nЕсли вы сами "
                     "редактировали какие-либо форматы и уверены в их актуальности, то обновление не рекомендуется."),
      PanelMain);
  text->setWordWrap(true);
  main->addWidget(text);
  main->addWidget(new QLabel(QStringLiteral("Изменены следующие форматы:"), PanelMain));
  CHListChangedFormats = CheckList(QStringLiteral("CHListChangedFormats"), PanelMain);
  main->addWidget(CHListChangedFormats, 1);
  main->addWidget(new QLabel(QStringLiteral("Добавлены следующие форматы:"), PanelMain));
  CHListNewFormats = CheckList(QStringLiteral("CHListNewFormats"), PanelMain);
  main->addWidget(CHListNewFormats, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonUpdate = new QPushButton(QStringLiteral("Обновить форматы"), PanelMain);
  ButtonUpdate->setObjectName(QStringLiteral("ButtonUpdate"));
  ButtonCancel = new QPushButton(texts::ButtonCancel, PanelMain);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  buttons->addWidget(ButtonUpdate);
  buttons->addWidget(ButtonCancel);
  main->addLayout(buttons);
  layout->addWidget(PanelMain);
  // Stays hidden until ShowResult finds changed or new formats.
  PanelMain->hide();

  // closedByUser_ is set before the download is cancelled, so that an answer already on its way
  // returns at the top of ShowResult instead of reopening the dialog.
  connect(ButtonClose, &QPushButton::clicked, this, [this] {
    closedByUser_ = true;
    fetcher_.Cancel();
    reject();
  });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // ApplyChanges rebuilds both lists. If both are now empty, nothing is left to offer and the
  // dialog accepts. Otherwise it stays open, and the cancel button is relabelled, because some
  // changes were already taken over.
  connect(ButtonUpdate, &QPushButton::clicked, this, [this] {
    ApplyChanges();
    if (CHListChangedFormats->count() == 0 && CHListNewFormats->count() == 0)
      accept();
    else
      ButtonCancel->setText(texts::ButtonClose);
  });
  resize(kLoadingSize);
}

// Uses isHidden rather than isVisible, so it reports which panel is active even while the dialog
// itself is hidden during an automatic check.
bool TFormUpdateFormat::MainPanelShown() const { return !PanelMain->isHidden(); }

void TFormUpdateFormat::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Every panel switch resizes the window, so re-centring here keeps each size centred over the
// owner.
void TFormUpdateFormat::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Centre();
}

// Centres on the owner's frame. A dialog without a parent widget is not moved.
void TFormUpdateFormat::Centre() {
  if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFormUpdateFormat::FormActivate() {
  // started_ keeps later shows, such as the one from open() in ShowResult, from starting a second
  // download; they only re-centre.
  if (!started_) {
    started_ = true;
    resize(kLoadingSize);
    fetcher_.Get(texts::FileFormatsDatabase, kCapFormats, [this](const HttpResult& result) { ShowResult(result); });
  }
  Centre();
}

void TFormUpdateFormat::ShowLoading(const QString& text) {
  InfoLabel->setText(text);
  ButtonClose->setText(texts::ButtonClose);
  PanelMain->hide();
  PanelLoading->show();
  resize(kLoadingSize);
}

void TFormUpdateFormat::ShowResult(const HttpResult& result) {
  if (closedByUser_) return;
  // Read before any open() call: true means the user opened the check, false means the automatic
  // check runs while the dialog is hidden.
  const bool shown = isVisible();
  // The download replaces the last one only when it reads as a catalogue.
  if (!result.ok || !StoreDownloadedFormats(result.body, dataFolder_).isEmpty()) {
    ShowLoading(QStringLiteral("Не удалось проверить обновления..."));
    return;
  }
  try {
    const QString crc = QString::number(FileCRC32(dataFolder_ + kNewFormatsFileName));
    // The same CRC as last time means the same download. The hidden automatic check then ends
    // silently, while a visible check still lists what differs.
    if (crc == ReadProductString(store_, kCRCFormatsValue) && !shown) return;
    // The CRC is stored before listing, so an automatic check does not offer the same download
    // again even if the user cancels.
    WriteProductString(store_, crc, kCRCFormatsValue);
    GetUPGRADEFormatFileInfo();
    if (!changed_.empty() || !new_.empty()) {
      PanelLoading->hide();
      PanelMain->show();
      ButtonUpdate->show();
      ButtonCancel->setText(texts::ButtonCancel);
      resize(kMainSize);
    } else {
      // An automatic check with nothing to offer leaves the dialog hidden.
      if (!shown) return;
      ShowLoading(QStringLiteral("Вы используете самую последнюю версию."));
    }
    Centre();
    // Shows the dialog for an automatic check. The resulting showEvent only centres, because
    // started_ is already set.
    if (!shown) open();
  } catch (const std::exception&) {
    // The download is not marked as seen, so the next check offers it
    // again; a check the user asked for says that it failed.
    WriteProductString(store_, QString(), kCRCFormatsValue);
    if (shown) ShowLoading(QStringLiteral("Не удалось проверить обновления..."));
  }
}

void TFormUpdateFormat::GetUPGRADEFormatFileInfo() {
  // Loads the user's file and the downloaded file into two temporary managers and compares them.
  // The shared catalogue is not touched here.
  TFormatManager user, download;
  user.LoadFromFolder(dataFolder_, kFormatsFileName);
  download.LoadFromFolder(dataFolder_, kNewFormatsFileName);
  const FormatOffers offers = idsnap::GetUPGRADEFormatFileInfo(user, download);
  changed_ = offers.Changed;
  new_ = offers.New;
  FillList(CHListChangedFormats, changed_);
  FillList(CHListNewFormats, new_);
}

void TFormUpdateFormat::ApplyChanges() {
  // Reads the downloaded file again from disk and merges only the ticked keys into the shared
  // catalogue. It then saves and reloads that catalogue and rebuilds the offers from the saved
  // file.
  TFormatManager download;
  download.LoadFromFolder(dataFolder_, kNewFormatsFileName);
  ApplyFormatChanges(formats_, download, Ticked(CHListChangedFormats, changed_), Ticked(CHListNewFormats, new_));
  formats_.SaveToFolder(dataFolder_);
  formats_.Reload(dataFolder_);
  GetUPGRADEFormatFileInfo();
}

}  // namespace idsnap
