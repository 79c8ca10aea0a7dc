/*
 * Builds the three online-service dialogs and the news fetch. The update window starts with
 * PanelCheck showing and PanelClient hidden. Its first showing, or CheckForUpdatesAuto directly,
 * calls FormActivate, which starts one download; the download's callback, ShowResult, swaps the
 * panels and sets the outcome tag. For the news, NewsFetch downloads the text and then the picture
 * in a chain and hands both bytes to a callback. MakeNewsWindow decodes those bytes into a filled
 * TFormNews, which stores the last shown news id and its checkbox state when it is destroyed. Each
 * of the review window's two page buttons opens a site page and accepts the dialog.
 */
#include "editor/ui/online_windows.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "editor/ui/main_form_widgets.h"
#include "foundation/application_settings.h"
#include "foundation/failure_texts.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"

namespace idsnap {

namespace {

// Labels made here show any markup in server texts as literal characters.
QLabel* PlainLabel(const QString& name, QWidget* parent, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);  // server texts are never markup
  return label;
}

// The program's SVG icon is rendered at side by side pixels, and the label is fixed to that size
// so layouts cannot stretch it.
QLabel* Picture(const QString& name, QWidget* parent, int side) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setPixmap(QIcon(QStringLiteral(":/idsnap/idsnap.svg")).pixmap(side, side));
  label->setFixedSize(side, side);
  return label;
}

// Uses the window's current size, so it must follow resize. For example, an owner frame of 800×600
// at (100,100) has its centre at (499,399), so a 577×300 window moves to (211,249). Without an
// owner, the window keeps its position.
void CentreOn(QWidget* window, QWidget* owner) {
  if (!owner) return;
  const QRect frame = owner->frameGeometry();
  window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace

// --- Update window ----------------------------------------------------------

TFormUpdate::TFormUpdate(QWidget* owner, SettingsStore& store) : QDialog(owner), store_(store) {
  setObjectName(QStringLiteral("FormUpdate"));
  setWindowTitle(QStringLiteral("Обновление"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);

  PanelCheck = new QWidget(this);
  PanelCheck->setObjectName(QStringLiteral("PanelCheck"));
  auto* check = new QHBoxLayout(PanelCheck);
  ImageWeb = Picture(QStringLiteral("ImageWeb"), PanelCheck, 64);
  LabelCheck = PlainLabel(QStringLiteral("LabelCheck"), PanelCheck, QStringLiteral("Проверка наличия обновлений..."));
  LabelCheck->setWordWrap(true);
  ButtonCancel = Button(QStringLiteral("ButtonCancel"), texts::ButtonCancel, PanelCheck);
  check->addWidget(ImageWeb);
  check->addWidget(LabelCheck, 1);
  check->addWidget(ButtonCancel, 0, Qt::AlignBottom);
  layout->addWidget(PanelCheck);

  // Stays hidden until ShowResult finds a newer version.
  PanelClient = new QWidget(this);
  PanelClient->setObjectName(QStringLiteral("PanelClient"));
  auto* client = new QHBoxLayout(PanelClient);
  client->addWidget(Picture(QStringLiteral("ImageClient"), PanelClient, 96), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  auto* titleRow = new QHBoxLayout;
  LabelTitle = PlainLabel(QStringLiteral("LabelTitle"), PanelClient, texts::ProgramName);
  QFont big = LabelTitle->font();
  // A bold font six points larger, shared by the title and the version label.
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  LabelTitle->setFont(big);
  LabelVersion = PlainLabel(QStringLiteral("LabelVersion"), PanelClient);
  LabelVersion->setFont(big);
  titleRow->addWidget(LabelTitle);
  titleRow->addSpacing(8);
  titleRow->addWidget(LabelVersion);
  titleRow->addStretch(1);
  column->addLayout(titleRow);
  LabelText =
      PlainLabel(QStringLiteral("LabelText"), PanelClient, QStringLiteral("Доступна новая версия для скачивания..."));
  column->addWidget(LabelText);
  // There are five fixed news lines. ShowResult fills one line per news item and hides the rest.
  for (int i = 0; i < 5; ++i) {
    Labels[i] = PlainLabel(QStringLiteral("Label%1").arg(i + 1), PanelClient);
    Labels[i]->setWordWrap(true);
    column->addWidget(Labels[i]);
  }
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonMiddle = Button(QStringLiteral("ButtonMiddle"), QStringLiteral("Скачать обновление"), PanelClient);
  ButtonClose = Button(QStringLiteral("ButtonClose"), QStringLiteral("Напомнить позже"), PanelClient);
  buttons->addWidget(ButtonMiddle);
  buttons->addWidget(ButtonClose);
  column->addLayout(buttons);
  client->addLayout(column, 1);
  layout->addWidget(PanelClient);
  PanelClient->hide();

  // cancelled_ is set before the fetch is cancelled, so ShowResult ignores any answer that still
  // arrives. After ShowCheckPanel relabels this button, the same handler simply closes the window.
  connect(ButtonCancel, &QPushButton::clicked, this, [this] {
    cancelled_ = true;
    fetcher_.Cancel();
    reject();
  });
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  // Opens the download page and leaves the window open. When the page address is empty, nothing
  // happens.
  connect(ButtonMiddle, &QPushButton::clicked, this, [] {
    const QString page = texts::SitePage(texts::PageDownload);
    if (!page.isEmpty()) OpenPageOrTellAddress(QUrl(page));
  });
  // The resize comes before CentreOn because centring uses the current size.
  resize(577, 300);
  CentreOn(this, owner);
}

// Runs on every showing, but the FirstActive flag lets only the first call start the download.
void TFormUpdate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TFormUpdate::FormActivate() {
  if (!FirstActive) return;
  FirstActive = false;
  fetcher_.Get(texts::PageUpdates, kCapUpdates, [this](const HttpResult& result) { ShowResult(result); });
}

// Serves both the failure and the latest-version messages. It relabels Cancel as Close and sets
// the height to 173 while keeping the width.
void TFormUpdate::ShowCheckPanel(const QString& text) {
  LabelCheck->setText(text);
  ButtonCancel->setText(texts::ButtonClose);
  PanelClient->hide();
  PanelCheck->show();
  resize(width(), 173);
}

// A failed download or an empty decoded body gives Failed. Otherwise today's day count is stored,
// the text is parsed, and any outcome except Newer shows the latest-version message.
void TFormUpdate::ShowResult(const HttpResult& result) {
  if (cancelled_) return;
  const QString text = result.ok ? DecodeUtf16Body(result.body) : QString();
  if (text.isEmpty()) {
    ShowCheckPanel(QStringLiteral("Не удалось проверить обновления..."));
    tag_ = int(UpdateOutcome::Failed);
    return;
  }
  {
    SettingsKey key(store_);
    // Reached only once a text has arrived, so a failed check leaves the stored value unchanged.
    if (OpenProgramKey(&key)) key.WriteDouble(kCheckUpdatesValue, TodayDays());
  }
  const UpdateAnswer answer = ParseUpdateText(text);
  if (answer.outcome != UpdateOutcome::Newer) {
    ShowCheckPanel(QStringLiteral("Вы используете самую последнюю версию."));
    tag_ = int(UpdateOutcome::Latest);
    return;
  }
  LabelVersion->setText(answer.version);
  for (int i = 0; i < 5; ++i) {
    // With three news items, Labels 0–2 get "• item", and Labels 3–4 are emptied and hidden.
    Labels[i]->setText(i < answer.news.size() ? QStringLiteral("• ") + answer.news[i] : QString());
    Labels[i]->setVisible(i < answer.news.size());
  }
  PanelCheck->hide();
  PanelClient->show();
  ButtonMiddle->setText(QStringLiteral("Скачать обновление"));
  resize(577, 300);
  tag_ = int(UpdateOutcome::Newer);
  // The window made by the automatic check is hidden, so open() shows it here without blocking. A
  // window already on screen is only updated.
  if (!isVisible()) open();
}

// When no check is due, answers false and makes no window. Otherwise it deletes the previous
// window tracked by `current` (null once that window is gone). It then calls FormActivate
// directly, because a hidden window gets no show event.
bool CheckForUpdatesAuto(QWidget* owner, QPointer<TFormUpdate>& current, SettingsStore& store) {
  if (!UpdateCheckDue(store)) return false;
  delete current.data();
  current = new TFormUpdate(owner, store);
  current->FormActivate();
  return true;
}

// --- Review window ----------------------------------------------------------

TFormReview::TFormReview(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormReview"));
  setWindowTitle(QStringLiteral("Оставьте ваш отзыв о программе"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  auto* title = PlainLabel(QStringLiteral("LabelTitle"), this, QStringLiteral("Вам нравится Idsnap?"));
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(Picture(QStringLiteral("ImageLogo"), this, 96), 0, Qt::AlignHCenter);
  layout->addWidget(title);
  auto* text = PlainLabel(
      QStringLiteral("LabelText"), this,
      QStringLiteral("Помогите нам сделать программу ещё лучше, оставив свой отзыв или предложив новые функции."));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  ButtonReview1 = Button(QStringLiteral("ButtonReview1"), QStringLiteral("Добавить отзыв"), this);
  ButtonReview2 = Button(QStringLiteral("ButtonReview2"), QStringLiteral("Предложить новую функцию"), this);
  layout->addWidget(ButtonReview1);
  layout->addWidget(ButtonReview2);
  layout->addStretch(1);
  auto* bottom = new QHBoxLayout;
  CheckBoxNoShow = new QCheckBox(QStringLiteral("Не показывать это окно"), this);
  CheckBoxNoShow->setObjectName(QStringLiteral("CheckBoxNoShow"));
  ButtonCancel = Button(QStringLiteral("ButtonCancel"), texts::ButtonClose, this);
  bottom->addWidget(CheckBoxNoShow);
  bottom->addStretch(1);
  bottom->addWidget(ButtonCancel);
  layout->addLayout(bottom);
  // Accepts the dialog even when the page address is empty, so Accepted means one of the review
  // buttons was pressed.
  const auto openPage = [this](const QString& page) {
    const QString address = texts::SitePage(page);
    if (!address.isEmpty()) OpenPageOrTellAddress(QUrl(address));
    accept();
  };
  connect(ButtonReview1, &QPushButton::clicked, this, [openPage] { openPage(kPageReview); });
  connect(ButtonReview2, &QPushButton::clicked, this, [openPage] { openPage(kPageFeature); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(513, 370);
  CentreOn(this, owner);
}

// --- News window ------------------------------------------------------------

TFormNews::TFormNews(QWidget* owner, SettingsStore& store) : QDialog(owner), store_(store) {
  setObjectName(QStringLiteral("FormNews"));
  setWindowTitle(QStringLiteral("Новости Orvel Software"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Read before any fill, because FillNews passes this id to ReadNews.
  FLastShowNewsId = ReadLastNewsId(store_);
  auto* layout = new QVBoxLayout(this);
  auto* band = new QHBoxLayout;
  ImageTitle = Picture(QStringLiteral("ImageTitle"), this, 48);
  LabelTitle = PlainLabel(QStringLiteral("LabelTitle"), this);
  QFont big = LabelTitle->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  LabelTitle->setFont(big);
  LabelTitle->setWordWrap(true);
  band->addWidget(ImageTitle);
  band->addWidget(LabelTitle, 1);
  layout->addLayout(band);
  Image32 = new QLabel(this);
  Image32->setObjectName(QStringLiteral("Image32"));
  Image32->setAlignment(Qt::AlignCenter);
  Image32->hide();
  layout->addWidget(Image32);
  LabelTextNews = PlainLabel(QStringLiteral("LabelTextNews"), this);
  LabelTextNews->setWordWrap(true);
  LabelTextNews->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addWidget(LabelTextNews, 1);
  auto* bottom = new QHBoxLayout;
  CheckBox = new QCheckBox(QStringLiteral("Следить за новыми продуктами и акциями"), this);
  CheckBox->setObjectName(QStringLiteral("CheckBox"));
  // Checked by default, and its state is written by the destructor.
  CheckBox->setChecked(true);
  ButtonURL = Button(QStringLiteral("ButtonURL"), QString(), this);
  ButtonURL->setDefault(true);
  ButtonClose = Button(QStringLiteral("ButtonClose"), texts::ButtonClose, this);
  bottom->addWidget(CheckBox);
  bottom->addStretch(1);
  bottom->addWidget(ButtonURL);
  bottom->addWidget(ButtonClose);
  layout->addLayout(bottom);
  connect(ButtonURL, &QPushButton::clicked, this, &TFormNews::ButtonURLClick);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  resize(641, 394);
  CentreOn(this, owner);
}

// A window that MakeNewsWindow drops after a failed fill also writes here: the id it read and the
// checkbox state.
TFormNews::~TFormNews() { WriteNewsState(store_, FLastShowNewsId, CheckBox->isChecked()); }

// When ReadNews gives nothing, the method returns false and leaves the window unchanged.
bool TFormNews::FillNews(const NewsParams& params, const QImage& picture) {
  const std::optional<NewsContent> news = ReadNews(params, FLastShowNewsId);
  if (!news) return false;
  LabelTitle->setText(news->title);
  if (!picture.isNull()) {
    // The picture keeps its aspect inside the window's width and 194 pixels.
    const int viewWidth = width() - 2 * layout()->contentsMargins().left();
    const Rect fitted = FitAspectRect(Rect{0, 0, viewWidth, 194}, picture.width(), picture.height(),
                                      HorizontalAlign::Center, VerticalAlign::Center);
    Image32->setPixmap(QPixmap::fromImage(
        picture.scaled(fitted.Width(), fitted.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // Fixing the height makes the layout reserve exactly the picture's rows.
    Image32->setFixedHeight(fitted.Height());
    Image32->show();
  }
  ButtonURL->setText(news->buttonCaption);
  // Must follow setText, because the width is measured from the caption.
  AdjustButtonWidth();
  LabelTextNews->setText(news->text);
  // The additions may not push the window past the screen.
  QSize room(4096, 4096);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) room = screen->availableGeometry().size();
  // Grows the window by addW and addH, keeping it at least 200×150 and at most the available
  // screen area. std::max keeps clamp's upper bound from falling below its lower bound on a tiny
  // screen. For example, 641 + 100 on a 1920-wide screen gives 741.
  resize(std::clamp(width() + news->addW, 200, std::max(200, room.width())),
         std::clamp(height() + news->addH, 150, std::max(150, room.height())));
  // The id is stored only on success, so the destructor records this news as already shown.
  FLastShowNewsId = news->id;
  return true;
}

void TFormNews::AdjustButtonWidth() {
  // The caption's pixel width plus 72 pixels of padding.
  ButtonURL->setFixedWidth(QFontMetrics(ButtonURL->font()).horizontalAdvance(ButtonURL->text()) + 72);
}

void TFormNews::ButtonURLClick() {
  const QUrl url = NewsPageUrl(FLastShowNewsId);
  if (!url.isEmpty()) OpenPageOrTellAddress(url);
}

// --- News fetch -------------------------------------------------------------

NewsFetch::NewsFetch(Show show, QObject* parent) : QObject(parent), show_(std::move(show)) {}

// The picture fetch starts only inside the text fetch's callback, and text_ carries the text
// across. A failed text becomes empty and never reaches show_. A failed picture becomes empty
// bytes and is still handed on.
void NewsFetch::Start() {
  fetcher_.Get(texts::FileNewsText, kCapNewsText, [this](const HttpResult& text) {
    text_ = text.ok ? text.body : QByteArray();
    fetcher_.Get(texts::FileNewsPicture, kCapNewsPicture, [this](const HttpResult& picture) {
      const QByteArray bytes = picture.ok ? picture.body : QByteArray();
      // Takes the text out of text_ and leaves the member empty.
      const QByteArray textBytes = std::exchange(text_, QByteArray());
      if (textBytes.size() >= 2 && show_) show_(textBytes, bytes);
    });
  });
}

// The text bytes are decoded as UTF-16 and split into lines for NewsParams. When the fill fails,
// the window is destroyed here and null is returned.
std::unique_ptr<TFormNews> MakeNewsWindow(QWidget* owner, const QByteArray& text, const QByteArray& picture,
                                          SettingsStore& store) {
  auto window = std::make_unique<TFormNews>(owner, store);
  const NewsParams params(SplitTextLines(DecodeUtf16Body(text)));
  if (!window->FillNews(params, DecodeNewsPicture(picture))) return nullptr;
  return window;
}

}  // namespace idsnap
