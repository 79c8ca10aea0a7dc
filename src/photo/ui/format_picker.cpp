/*
 * Builds the rows of a searchable format drop-down from the format manager, paints them with
 * header bands, and passes a choice on to the main window or the print page; it also draws the
 * document-type balloon. UpdateList rebuilds list_ with BuildPickerList and mirrors each row into
 * one QListWidget item, so the delegate and SelectedRow find a row in list_.Rows by the widget's
 * row number. Popup records who opened the picker, and ListFormatsClick chooses ChooseMainFormat
 * or ChooseSheetFormat from that sender. Keys pressed on the list are forwarded into the search
 * box, whose textChanged rebuilds the list. Losing activation closes the window unless a question
 * is open.
 */
#include "photo/ui/format_picker.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/paths.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"

namespace idsnap {

// --- The list -----------------------------------------------------------------

PickerList BuildPickerList(const TFormatManager& manager, const QString& country, const QString& searchText,
                           int maxRecentsCount) {
  PickerList list;
  // Text made only of whitespace counts as no search, so "  " shows the recent formats and the
  // country list.
  const bool searching = !searchText.trimmed().isEmpty();
  FormatEntries recents, formats;
  if (searching) {
    manager.FindFormats(searchText, country, formats);
  } else {
    // maxRecentsCount only switches the recent part on or off here; the number of recent rows is
    // whatever GetRecentFormats returns.
    if (maxRecentsCount > 0) manager.GetRecentFormats(recents);
    manager.GetCategoryFormats(country, formats);
  }
  for (size_t i = 0; i < recents.size(); ++i)
    list.Rows.push_back({i == 0 ? texts::CaptionRecent : QString(), recents[i].Name, recents[i].Format, true});
  for (size_t i = 0; i < formats.size(); ++i) {
    QString header;
    // The first format row gets the band: the search caption when searching, otherwise the country
    // name itself.
    if (i == 0) header = searching ? texts::CaptionSearchResults : country;
    list.Rows.push_back({header, formats[i].Name, formats[i].Format, false});
  }
  // The cover also shows without a search, when the country has no formats and there are no recent
  // ones.
  list.NotFound = list.Rows.empty();
  if (list.NotFound && searching) {
    // The catalogue of every country answers, so the user learns where the
    // format is and how to get there.
    constexpr int kNamed = 3;
    // formats is reused as scratch for each probe; list.Rows was already filled from it, so
    // overwriting it changes nothing that is shown.
    QStringList countries, others;
    manager.GetCategorys(countries, Qt::CaseSensitive);
    for (const QString& other : countries) {
      // The current country is skipped because its search has already come back empty.
      if (other == country) continue;
      manager.FindFormats(searchText, other, formats);
      if (!formats.empty()) others << other;
    }
    if (!others.isEmpty()) {
      // At most kNamed countries are named. For example, hits in five other countries name the
      // first three and append the abbreviation.
      QString named = QStringList(others.mid(0, kNamed)).join(QStringLiteral(", "));
      // The hint's own full stop ends the abbreviation.
      if (others.size() > kNamed) named += QStringLiteral(" и др");
      // The hint goes after a blank line following the default cover text, so the label shows
      // both.
      list.NotFoundText += QStringLiteral("\n\n") + kPickerOtherCountries.arg(country, named);
    }
  }
  return list;
}

void ChooseMainFormat(FormatPickerHost& host, PrintPageFormatHost& printPage, TFormatInfo* format) {
  // Focus returns to the project pages even when nothing was selected and format is null.
  host.FocusProjectPages();
  if (!format) return;
  // The entry is copied into the host's format object rather than referenced. It is then recorded
  // as recent and applied, in that order.
  host.Format().Assing(format);
  host.FormatManager().AddRecentFormat(format);
  host.UpdateFormat();
  // Only a finished markup counts as a change to the project.
  if (host.CropStep() == csFinish) host.SetModifiedProject();
  printPage.ClearPrintView();
}

bool ChooseSheetFormat(FormatPickerHost& host, PrintPageFormatHost& printPage, const TFormatInfo& format) {
  // The print page receives this local copy, never the caller's entry.
  TFormatInfo chosen;
  chosen.Assing(&format);
  // The paper type is compared with the main window's current format. Any answer other than Yes
  // returns false with nothing changed.
  if (chosen.PaperType != host.Format().PaperType &&
      ShowMessageBox(kAskPaperMismatch, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes)
    return false;
  // The busy cursor covers ChangeImageFormat and SetModifiedProject and is restored when busy goes
  // out of scope.
  BusyCursor busy;
  printPage.ChangeImageFormat(chosen);
  host.SetModifiedProject();
  return true;
}

// --- The picker window ------------------------------------------------------------

namespace {

// The skin's highlight: each channel raised by `amount`, at most white.
QColor Lighter(QColor color, int amount) {
  // For example, (192,192,192) raised by 50 gives (242,242,242); raised by 100, each channel stops
  // at 255.
  return QColor(std::min(255, color.red() + amount), std::min(255, color.green() + amount),
                std::min(255, color.blue() + amount));
}

QLinearGradient VerticalGradient(const QRect& rect, const QColor& top, const QColor& bottom) {
  // The gradient runs from the rect's top to its bottom, so the colour depends only on y.
  QLinearGradient g(rect.topLeft(), rect.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

void DrawLine(QPainter& p, const QRect& rect, int indent, const QString& text, const QColor& color) {
  // The text is indented from the left, keeps 4 px clear on the right, and is elided with an
  // ellipsis to fit that width.
  const QRect area = rect.adjusted(indent, 0, -4, 0);
  p.setPen(color);
  p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             p.fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}

}  // namespace

// Paints each list row from the PickerRow at the same index in the form's list_, so it relies on
// the widget's rows matching list_.Rows one to one.
class TFormSelectFormats::ItemDelegate : public QStyledItemDelegate {
 public:
  explicit ItemDelegate(TFormSelectFormats& form) : QStyledItemDelegate(&form), form_(form) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const PickerRow* row = Row(index);
    // This matches the size hint set in UpdateList: a row with a header is twice kItemHeight. An
    // index with no PickerRow gets the plain height.
    return QSize(option.rect.width(), row && !row->Header.isEmpty() ? 2 * kItemHeight : kItemHeight);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const PickerRow* row = Row(index);
    if (!row) return;
    p->save();
    QRect item = option.rect;
    if (!row->Header.isEmpty()) {
      // The band is the top half of the row. With kItemHeight 24 a header row is 48 px, so the
      // band covers 24 px and item starts 24 px lower.
      const QRect band(item.left(), item.top(), item.width(), item.height() / 2);
      p->fillRect(band, VerticalGradient(band, form_.CategoryColor1, form_.CategoryColor2));
      QFont bold = p->font();
      bold.setBold(true);
      p->setFont(bold);
      DrawLine(*p, band, 8, row->Header, form_.CategoryTextColor);
      // The option's font is restored so that the name below is not bold.
      p->setFont(option.font);
      item.setTop(band.bottom() + 1);
    }
    // Only the name part takes the selection gradient; the header band keeps its own colours.
    if (option.state & QStyle::State_Selected) {
      p->fillRect(item, VerticalGradient(item, form_.SelectionColor1, form_.SelectionColor2));
      DrawLine(*p, item, 16, row->Name, form_.TextColorSelect);
    } else {
      p->fillRect(item, form_.BackgroundColor);
      DrawLine(*p, item, 16, row->Name, form_.TextColorNormal);
    }
    p->restore();
  }

 private:
  const PickerRow* Row(const QModelIndex& index) const {
    const int i = index.row();
    // An out-of-range index gives null, which both paint and sizeHint handle.
    return i >= 0 && size_t(i) < form_.list_.Rows.size() ? &form_.list_.Rows[size_t(i)] : nullptr;
  }
  TFormSelectFormats& form_;
};

TFormSelectFormats::TFormSelectFormats(FormatPickerHost& host, PrintPageFormatHost& printPage, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      BackgroundColor(Qt::white),
      SelectionColor1(192, 192, 192),
      SelectionColor2(128, 128, 128),
      TextColorNormal(Qt::black),
      TextColorSelect(Qt::white),
      CategoryColor1(Lighter(QColor(192, 192, 192), 50)),
      CategoryColor2(Lighter(QColor(192, 192, 192), 19)),
      CategoryTextColor(Qt::black),
      host_(host),
      printPage_(printPage) {
  setObjectName(QStringLiteral("FormSelectFormats"));
  setFixedSize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(1);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("EditSearch"));
  search_->setPlaceholderText(kPickerSearchCue);
  search_->setClearButtonEnabled(true);
  layout->addWidget(search_);
  FListFormats = new QListWidget(this);
  FListFormats->setObjectName(QStringLiteral("ListFormats"));
  FListFormats->setItemDelegate(new ItemDelegate(*this));
  // Mouse tracking makes itemEntered fire on hover, and the connection below makes the hovered
  // item current. The highlight therefore follows the mouse, and a click acts on that item.
  FListFormats->setMouseTracking(true);
  FListFormats->setUniformItemSizes(false);
  FListFormats->setFrameShape(QFrame::NoFrame);
  FListFormats->setSelectionMode(QAbstractItemView::SingleSelection);
  FListFormats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The filter on the list catches key presses; the filter on its viewport catches the wheel.
  FListFormats->installEventFilter(this);
  FListFormats->viewport()->installEventFilter(this);
  layout->addWidget(FListFormats, 1);
  // The label is a child of the list and lies over it. UpdateList and resizeEvent size it to the
  // list's rect.
  notFound_ = new QLabel(kPickerNotFound, FListFormats);
  notFound_->setObjectName(QStringLiteral("LabelNotFound"));
  notFound_->setAlignment(Qt::AlignCenter);
  notFound_->setWordWrap(true);
  notFound_->setMargin(8);
  // Filling the label with the background colour lets the cover hide the rows beneath it.
  notFound_->setAutoFillBackground(true);
  QPalette notFound = notFound_->palette();
  notFound.setColor(QPalette::Window, BackgroundColor);
  notFound_->setPalette(notFound);
  notFound_->hide();

  // Every edit of the search text, typed or forwarded from the list, rebuilds the list.
  connect(search_, &QLineEdit::textChanged, this, [this] { UpdateList(); });
  connect(FListFormats, &QListWidget::itemEntered, this,
          [this](QListWidgetItem* item) { FListFormats->setCurrentItem(item); });
  connect(FListFormats, &QListWidget::itemClicked, this, [this] { ListFormatsClick(); });
}

TFormSelectFormats::~TFormSelectFormats() = default;

void TFormSelectFormats::Popup(PickerSender sender, const QPoint& globalPos) {
  // The sender is stored before showing, because ListFormatsClick later reads it to decide what a
  // click does.
  FSenderForm = sender;
  move(globalPos);
  show();
  raise();
  // Activating the picker is needed for changeEvent to close it when another window is activated
  // later.
  activateWindow();
}

void TFormSelectFormats::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TFormSelectFormats::FormShow() {
  {
    // Signals are blocked while clearing so the clear does not run UpdateList; UpdateList is run
    // once explicitly below.
    const QSignalBlocker quiet(search_);
    search_->clear();
  }
  UpdateList();
  FListFormats->setFocus();
  const int32_t current = host_.Format().Id;
  // Selects the first row whose format Id equals the current format's. A format that appears among
  // both the recent and the country rows picks the recent row. Rows without a format are skipped,
  // and when nothing matches, no row is selected.
  for (size_t i = 0; i < list_.Rows.size(); ++i) {
    if (list_.Rows[i].Format && list_.Rows[i].Format->Id == current) {
      FListFormats->setCurrentRow(int(i));
      FListFormats->scrollToItem(FListFormats->item(int(i)));
      break;
    }
  }
}

void TFormSelectFormats::UpdateList() {
  // MaxRecentsCount is read again on each rebuild.
  list_ = BuildPickerList(host_.FormatManager(), host_.ActiveCountry(), search_->text(),
                          ApplicationSettings().MaxRecentsCount);
  // The widget is cleared and refilled so that item i stands for list_.Rows[i]; the delegate and
  // SelectedRow depend on that.
  FListFormats->clear();
  for (const PickerRow& row : list_.Rows) {
    auto* item = new QListWidgetItem(row.Name, FListFormats);
    // A width of 0 is given here; the delegate's sizeHint supplies the width.
    item->setSizeHint(QSize(0, row.Header.isEmpty() ? kItemHeight : 2 * kItemHeight));
    if (row.Format) item->setToolTip(row.Format->Info1);
  }
  notFound_->setText(list_.NotFoundText);
  // The cover is resized together with each rebuild so it matches the list's current rect.
  notFound_->setGeometry(FListFormats->rect());
  notFound_->setVisible(list_.NotFound);
}

const PickerRow* TFormSelectFormats::SelectedRow() const {
  const int i = FListFormats->currentRow();
  // A row counts only when the current row is in range and its item is also selected; a current
  // but unselected item gives null.
  if (i < 0 || size_t(i) >= list_.Rows.size() || !FListFormats->currentItem() ||
      !FListFormats->currentItem()->isSelected())
    return nullptr;
  return &list_.Rows[size_t(i)];
}

void TFormSelectFormats::ListFormatsClick() {
  const PickerRow* row = SelectedRow();
  // MainForm always closes the picker, passing null when nothing is selected. ActionsPrint ignores
  // a click without a format and stays open when the paper question is declined. Any other sender
  // just closes.
  switch (FSenderForm) {
    case PickerSender::MainForm:
      ChooseMainFormat(host_, printPage_, row ? row->Format : nullptr);
      close();
      break;
    case PickerSender::ActionsPrint: {
      if (!row || !row->Format) return;
      // asking_ stays true while the question box is open, so the activation loss it causes does
      // not close the picker in changeEvent.
      asking_ = true;
      const bool done = ChooseSheetFormat(host_, printPage_, *row->Format);
      asking_ = false;
      if (done) close();
      break;
    }
    default:
      close();
      break;
  }
}

void TFormSelectFormats::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Closes like a drop-down once another window is activated; asking_ keeps it open while the
  // message box is up.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !asking_) close();
}

void TFormSelectFormats::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  notFound_->setGeometry(FListFormats->rect());
}

bool TFormSelectFormats::eventFilter(QObject* watched, QEvent* event) {
  // A wheel over the rows gives the list focus so that later keys reach this filter; returning
  // false lets the list still scroll.
  if (watched == FListFormats->viewport() && event->type() == QEvent::Wheel) {
    FListFormats->setFocus();
    return false;
  }
  if (watched == FListFormats && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        ListFormatsClick();
        return true;
      case Qt::Key_Escape:
        close();
        return true;
      // Backspace removes the last character of the search text wherever the search cursor is.
      // setText fires textChanged, which rebuilds the list.
      case Qt::Key_Backspace: {
        QString text = search_->text();
        text.chop(1);
        search_->setText(text);
        search_->setCursorPosition(int(text.size()));
        return true;
      }
      default:
        break;
    }
    const QString typed = key->text();
    // Printable text without Ctrl or Alt is appended to the search, so typing on the list
    // searches. Arrow keys and shortcuts have no printable text and fall through to the list.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      search_->setText(search_->text() + typed);
      search_->setCursorPosition(int(search_->text().size()));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- Document types ---------------------------------------------------------------

QString DocumentTypeHint(int32_t iconIndex) {
  switch (iconIndex) {
    case 0:
      return QStringLiteral("Обычный формат");
    case 1:
      return QStringLiteral("Паспорт");
    case 2:
      return QStringLiteral("Водительское удостоверение");
    case 3:
      return QStringLiteral("Виза");
    default:
      return QString();
  }
}

QPixmap DocumentTypeIcon(int32_t iconIndex, const QSize& size) {
  if (iconIndex < 0 || iconIndex >= kDocumentTypeCount || size.isEmpty()) return QPixmap();
  const QString name = QStringLiteral("DocType%1.svg").arg(iconIndex);
  // A file in the program folder takes precedence over the resource copy.
  QString path = Paths::ProgramDir() + QStringLiteral("Res/DocTypes/") + name;
  if (!QFileInfo(path).isFile()) path = QStringLiteral(":/idsnap/doctypes/") + name;
  QSvgRenderer renderer(path);
  // A file that cannot be loaded or is not a valid SVG gives a null pixmap.
  if (!renderer.isValid()) return QPixmap();
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The drawing is scaled to fit inside size, keeping its aspect, and centred. For example, a
  // 100×50 SVG drawn into 40×32 comes out 40×20 at y 6.
  QSizeF drawn = renderer.defaultSize().toSizeF();
  drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
  renderer.render(&p, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn));
  return pixmap;
}

namespace {
// The balloon: a rounded body below a tail pointing up at the editor's button.
constexpr int kTailHeight = 12;
constexpr int kButtonW = 50;
constexpr int kButtonH = 40;
}  // namespace

TFormTypeDocs::TFormTypeDocs(TypeDocsHost& host, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), host_(host) {
  setObjectName(QStringLiteral("FormTypeDocs"));
  // A translucent background lets the area outside the balloon shape painted in paintEvent show
  // through.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kWidth, kHeight);
  for (int i = 0; i < kDocumentTypeCount; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("ButtonType%1").arg(i));
    button->setToolTip(DocumentTypeHint(i));
    button->setAutoRaise(true);
    // Each icon is 40×32, leaving 5 px each side and 4 px above and below within the 50×40 button.
    button->setIconSize(QSize(kButtonW - 10, kButtonH - 8));
    button->setIcon(QIcon(DocumentTypeIcon(i, QSize(kButtonW - 10, kButtonH - 8))));
    const int column = i % 2, line = i / 2;
    button->setGeometry(10 + column * (kButtonW + 10), kTailHeight + 10 + line * (kButtonH + 5), kButtonW, kButtonH);
    // i is captured by value, so each button reports its own index.
    connect(button, &QToolButton::clicked, this, [this, i] { ButtonClick(i); });
    buttons_[size_t(i)] = button;
  }
}

QToolButton* TFormTypeDocs::Button(int iconIndex) const {
  if (iconIndex < 0 || iconIndex >= kDocumentTypeCount) return nullptr;
  return buttons_[size_t(iconIndex)];
}

void TFormTypeDocs::UpdateSelectFormat() {
  // An icon index outside 0 … 3 focuses nothing.
  if (QToolButton* button = Button(host_.IconIndex())) button->setFocus();
}

void TFormTypeDocs::ButtonClick(int iconIndex) {
  // The host is told first; the balloon closes afterwards.
  host_.SetIconIndex(iconIndex);
  close();
}

void TFormTypeDocs::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  // The body starts below the tail. The 0.5 offsets put the 1 px outline on pixel centres.
  body.addRoundedRect(QRectF(0.5, kTailHeight + 0.5, width() - 1, height() - kTailHeight - 1), 8, 8);
  QPainterPath tail;
  // The tail is a triangle from x 18 to x 38 with its apex at x 28 at the top. Its base reaches
  // one pixel into the body so the union joins them.
  tail.moveTo(18, kTailHeight + 1);
  tail.lineTo(28, 0.5);
  tail.lineTo(38, kTailHeight + 1);
  tail.closeSubpath();
  // The shapes are united so the outline runs round the whole balloon, with no line between tail
  // and body.
  const QPainterPath balloon = body.united(tail);
  p.fillPath(balloon, VerticalGradient(rect(), QColor(255, 255, 240), QColor(236, 236, 214)));
  p.setPen(QColor(128, 128, 112));
  p.drawPath(balloon);
}

void TFormTypeDocs::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Unlike the picker, this balloon has no guard and closes on any loss of activation.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
}

}  // namespace idsnap
