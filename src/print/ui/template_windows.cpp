/*
 * Runs two dialogs over a TTemplateList. The list dialog shows row 0 as the no-template entry and
 * row N as template N-1. StartTemplateFill loads one small preview per template into FPreviews at
 * the same index, and the delegate reads them while painting. A change of selection restarts a
 * single-shot timer whose handler loads the big preview. Deleting, from the button or from a click
 * on the current entry's close spot, saves the list, refills the entries and keeps a nearby row
 * selected. Apply and reset store TemplateNum/TemplateName and accept. The save dialog accepts
 * only a non-blank name that the list does not already hold.
 */
#include "print/ui/template_windows.h"

#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "foundation/prompts.h"
#include "foundation/utils.h"
#include "print/canvas_utils.h"
#include "print/template_list.h"

namespace idsnap::print {

namespace {

// Selection changes closer together than this restart the single-shot timer, so only the last one
// loads a big preview.
constexpr int kPreviewTimerMs = 200;
// Side of the close picture in pixels. The delegate centres it on the entry frame's top-right
// corner, so about 9 pixels of it lie outside the frame.
constexpr int kCloseSize = 18;

// A sheet without template: a white page with grey rows of photos.
const QImage& ImageNoTemplate90() {
  // Built once, on the first call, by the lambda initialising a function-local static; the
  // returned reference stays valid afterwards. The 3x3 grey cells are 14x20 and start at x = 6,
  // 24, 42 and y = 8, 34, 60.
  static const QImage picture = [] {
    QImage p(64, 90, QImage::Format_ARGB32_Premultiplied);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QColor(136, 136, 136));
    g.setBrush(Qt::white);
    g.drawRect(0, 0, 63, 89);
    g.setBrush(QColor(210, 210, 210));
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) g.drawRect(6 + col * 18, 8 + row * 26, 14, 20);
    return p;
  }();
  return picture;
}

// The close picture of a template's entry: a grey disc with a white cross.
const QImage& ImageClose() {
  // Built once like the picture above: a disc inset half a pixel so antialiasing stays inside the
  // 18x18 image, and a cross from 5.5 to 12.5 on both diagonals.
  static const QImage picture = [] {
    QImage p(kCloseSize, kCloseSize, QImage::Format_ARGB32_Premultiplied);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(110, 110, 110));
    g.drawEllipse(QRectF(0.5, 0.5, kCloseSize - 1, kCloseSize - 1));
    g.setPen(QPen(Qt::white, 2));
    g.drawLine(QPointF(5.5, 5.5), QPointF(12.5, 12.5));
    g.drawLine(QPointF(12.5, 5.5), QPointF(5.5, 12.5));
    return p;
  }();
  return picture;
}

// The last two values are left+width and top+height, one past QRect::right() and bottom();
// QRect(10, 20, 30, 40) gives {10, 20, 40, 60}.
Rect ToRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The entries as the list draws them.
class TemplateItemDelegate : public QStyledItemDelegate {
 public:
  // Parented to the dialog, so it is deleted with it; form_ gives access to the template list and
  // the cached previews.
  explicit TemplateItemDelegate(TFormPrintTemplates& form) : QStyledItemDelegate(&form), form_(form) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Row 0 asks for template -1. When no template comes back the entry gets kEntryHeight (195);
    // landscape pages get 130.
    const TTemplate* t = form_.List().Template(index.row() - 1);
    const int h =
        t && t->PageFormat.IsLandscape ? TFormPrintTemplates::kLandscapeEntryHeight : TFormPrintTemplates::kEntryHeight;
    return QSize(option.rect.width(), h);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    // The frame is inset 5 px left and 10 px right, and 15 px from the top on every row but the
    // first, leaving a gap between entries. eventFilter repeats these insets to find the close
    // spot, so both must change together.
    QRect r = option.rect.adjusted(5, row == 0 ? 0 : 15, -10, 0);
    painter->save();
    painter->fillRect(option.rect, Qt::white);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
      // Selected entries get a vertical grey gradient and a darker frame pen than unselected white
      // ones.
      FillGradientRect(*painter, ToRect(r), QColor(192, 192, 192), QColor(130, 130, 130), gsLinearV);
      painter->setPen(QColor(137, 137, 137));
    } else {
      painter->fillRect(r, Qt::white);
      painter->setPen(QColor(171, 171, 171));
    }
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r.adjusted(0, 0, -1, -1));

    // The picture box.
    const QRect box(r.left() + 15, r.top() + 7, 130, r.height() - 14);
    painter->setPen(QColor(136, 136, 136));
    painter->setBrush(Qt::white);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    // Row 0 uses the built-in sheet picture; other rows use the preview at row-1 when that index
    // exists and the file loaded. Otherwise the white box stays empty.
    const QImage* picture = nullptr;
    if (row == 0) {
      picture = &ImageNoTemplate90();
    } else if (size_t(row - 1) < form_.Previews().size() && form_.Previews()[size_t(row - 1)]) {
      picture = &*form_.Previews()[size_t(row - 1)];
    }
    if (picture) {
      painter->save();
      // Clipped to the inside of the box's frame, so a drawn picture cannot paint over the frame
      // line.
      painter->setClipRect(box.adjusted(1, 1, -1, -1));
      DrawGraphicInRect(*painter, ToRect(box), picture, taCenter, taVerticalCenter);
      painter->restore();
    }

    // The texts.
    const int left = r.left() + 156, right = r.right() - 12;
    // Bold 12-point name on one line, cut with an ellipsis when it does not fit between left and
    // right.
    QFont nameFont = option.font;
    nameFont.setPointSize(12);
    nameFont.setBold(true);
    painter->setFont(nameFont);
    painter->setPen(Qt::black);
    const TTemplate* t = form_.List().Template(row - 1);
    // A row whose template is missing shows an empty name.
    QString name = row == 0 ? kNoTemplateEntry : (t ? t->TemplateName : QString());
    Rect nameRect{left, r.top() + 10, right, r.top() + 10 + QFontMetrics(nameFont).height()};
    DrawTextFormatted(*painter, nameRect, name, tfSingleLine | tfEndEllipsis | tfNoPrefix);
    QFont lineFont = option.font;
    lineFont.setPointSize(10);
    painter->setFont(lineFont);
    const int lh = QFontMetrics(lineFont).height();
    // The format lines start 8 px below the name's measured height.
    int y = nameRect.Bottom + 8;
    // Draws one line with the count right-aligned and the caption cut to fit before it. The
    // tfCalcRect call fills measured with the count's extent. With right = 400 and a 40-px count,
    // the caption ends at 356; std::max keeps that edge from falling left of left.
    auto line = [&](const QString& caption, const QString& count) {
      QString c = count;
      Rect countRect{left, y, right, y + lh};
      Rect measured = countRect;
      DrawTextFormatted(*painter, measured, c, tfCalcRect | tfSingleLine | tfNoPrefix);
      const int countW = measured.Width();
      DrawTextFormatted(*painter, countRect, c, tfSingleLine | tfRight | tfNoPrefix);
      QString text = caption;
      Rect captionRect{left, y, std::max(left, right - countW - 4), y + lh};
      DrawTextFormatted(*painter, captionRect, text, tfSingleLine | tfEndEllipsis | tfNoPrefix);
      // Each line moves y down by the font height plus 4 px.
      y += lh + 4;
    };
    if (row == 0) {
      QString auto_ = QStringLiteral("Автоматическая разметка");
      Rect autoRect{left, y, right, y + lh};
      DrawTextFormatted(*painter, autoRect, auto_, tfSingleLine | tfEndEllipsis | tfNoPrefix);
    } else if (t) {
      // At most three format lines are drawn; a template with five formats shows three lines plus
      // the summary line below.
      const int lines = int(t->FormatInformation.size());
      for (int i = 0; i < std::min(lines, 3); ++i)
        line(t->GetFormatName(i, false) + QStringLiteral(": "),
             t->GetFormatCount(i, false) + QStringLiteral(" ") + QStringLiteral("шт"));
      // more.toInt() picks the singular, few or many form of the word "формат" for the summary
      // line.
      if (lines > 3) {
        const QString more = t->GetFormatName(2, true);
        line(QStringLiteral("И еще: ") + PluralForm(more, more.toInt(), QStringLiteral(" формат"),
                                                    QStringLiteral(" формата"), QStringLiteral(" форматов")),
             t->GetFormatCount(2, true) + QStringLiteral(" фото"));
      }
      // The close picture, centred on the top-right corner.
      painter->drawImage(r.right() + 1 - kCloseSize / 2, r.top() - kCloseSize / 2, ImageClose());
    }
    // Restores the pen, brush and font saved at the start, so the next entry's paint starts clean.
    painter->restore();
  }

 private:
  TFormPrintTemplates& form_;
};

// The object name lets tests and screenshots find the button; the parent widget owns it.
QPushButton* MakeButton(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

// --- The list window ------------------------------------------------------------------

TFormPrintTemplates::TFormPrintTemplates(TTemplateList& list, int appliedNum, const QString& appliedName,
                                         QWidget* parent)
    : QDialog(parent), list_(list) {
  // The left column holds the big preview or the empty-template panel with its buttons; the right
  // column holds the list with Apply and Cancel.
  setObjectName(QStringLiteral("FormPrintTemplates"));
  setWindowTitle(QStringLiteral("Шаблоны печати"));
  resize(900, 600);
  // Both columns get stretch 1, so extra width is split evenly.
  auto* main = new QHBoxLayout(this);

  auto* left = new QVBoxLayout();
  auto* previewTitle = new QLabel(QStringLiteral("Предпросмотр шаблона печати"), this);
  left->addWidget(previewTitle);
  // Shares the left column with FPanelEmptyTemplate; TimerSeeBigPreviewTimer keeps exactly one of
  // the two visible.
  FImagePreview = new QLabel(this);
  FImagePreview->setObjectName(QStringLiteral("ImagePreview"));
  FImagePreview->setAlignment(Qt::AlignCenter);
  FImagePreview->setMinimumSize(360, 420);
  FImagePreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  left->addWidget(FImagePreview, 1);
  FPanelEmptyTemplate = new QWidget(this);
  FPanelEmptyTemplate->setObjectName(QStringLiteral("PanelEmptyTemplate"));
  auto* emptyBox = new QVBoxLayout(FPanelEmptyTemplate);
  auto* emptyTitle = new QLabel(kNoTemplateEntry, FPanelEmptyTemplate);
  QFont bold = emptyTitle->font();
  bold.setBold(true);
  bold.setPointSize(14);
  emptyTitle->setFont(bold);
  emptyTitle->setAlignment(Qt::AlignCenter);
  auto* emptyText = new QLabel(QStringLiteral("Печать фотографий без шаблона"), FPanelEmptyTemplate);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyBox->addStretch(1);
  emptyBox->addWidget(emptyTitle);
  emptyBox->addWidget(emptyText);
  emptyBox->addStretch(1);
  left->addWidget(FPanelEmptyTemplate, 1);
  auto* leftButtons = new QHBoxLayout();
  FBtnDeleteTemplate = MakeButton("BtnDeleteTemplate", QStringLiteral("Удалить шаблон"), this);
  FBtnWithOutTemplate = MakeButton("BtnWithOutTemplate", QStringLiteral("Сбросить шаблон"), this);
  // Hidden, but still connected, so a programmatic click still resets the choice and accepts.
  FBtnWithOutTemplate->setVisible(false);
  leftButtons->addWidget(FBtnDeleteTemplate);
  leftButtons->addWidget(FBtnWithOutTemplate);
  leftButtons->addStretch(1);
  left->addLayout(leftButtons);
  main->addLayout(left, 1);

  auto* right = new QVBoxLayout();
  right->addWidget(new QLabel(QStringLiteral("Список шаблонов"), this));
  FListBoxTemplates = new QListWidget(this);
  FListBoxTemplates->setObjectName(QStringLiteral("ListBoxTemplates"));
  // The delegate paints every entry; the plain item texts added by StartTemplateFill are not what
  // the user sees.
  FListBoxTemplates->setItemDelegate(new TemplateItemDelegate(*this));
  FListBoxTemplates->setMinimumWidth(420);
  // Entries are 130 or 195 px tall, so the list scrolls by pixel rather than by whole item.
  FListBoxTemplates->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  FListBoxTemplates->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tracking on the viewport makes MouseMove events arrive with no button held, which the filter
  // needs to switch the cursor over the close spot.
  FListBoxTemplates->setMouseTracking(true);
  FListBoxTemplates->viewport()->setMouseTracking(true);
  FListBoxTemplates->viewport()->installEventFilter(this);
  right->addWidget(FListBoxTemplates, 1);
  auto* rightButtons = new QHBoxLayout();
  rightButtons->addStretch(1);
  FBtnApply = MakeButton("BtnApply", QStringLiteral("Применить шаблон"), this);
  FBtnClose = MakeButton("BtnClose", QStringLiteral("Отмена"), this);
  rightButtons->addWidget(FBtnApply);
  rightButtons->addWidget(FBtnClose);
  right->addLayout(rightButtons);
  main->addLayout(right, 1);

  // Single-shot, so each start() either starts it or pushes its timeout back by kPreviewTimerMs.
  FTimerSeeBigPreview.setObjectName(QStringLiteral("TimerSeeBigPreview"));
  FTimerSeeBigPreview.setSingleShot(true);
  FTimerSeeBigPreview.setInterval(kPreviewTimerMs);
  connect(&FTimerSeeBigPreview, &QTimer::timeout, this, [this] { TimerSeeBigPreviewTimer(); });
  // Each selection change restarts the preview timer and updates the delete button.
  connect(FListBoxTemplates, &QListWidget::currentRowChanged, this, [this] { ListBoxTemplatesClick(); });
  // A double-click applies the entry under it, which the preceding press has made current.
  connect(FListBoxTemplates, &QListWidget::itemDoubleClicked, this, [this] { BtnApplyClick(); });
  connect(FBtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(FBtnClose, &QPushButton::clicked, this, [this] { reject(); });
  connect(FBtnWithOutTemplate, &QPushButton::clicked, this, [this] { BtnWithOutTemplateClick(); });
  connect(FBtnDeleteTemplate, &QPushButton::clicked, this, [this] { BtnDeleteTemplateClick(); });

  // Entries and previews must exist before a row is selected.
  StartTemplateFill();
  const TTemplate* applied = list_.Template(appliedNum);
  // Selects the applied entry only while that index still holds the same name. Template 2 named
  // "A" selects row 3; a renamed, deleted or out-of-range one falls back to row 0.
  const int select = applied && applied->TemplateName == appliedName ? appliedNum + 1 : 0;
  {
    // The blocker keeps setCurrentRow from firing currentRowChanged; ListBoxTemplatesClick is then
    // called once by hand.
    const QSignalBlocker blocker(FListBoxTemplates);
    FListBoxTemplates->setCurrentRow(select);
  }
  ListBoxTemplatesClick();
}

TFormPrintTemplates::~TFormPrintTemplates() = default;

// Entry left 5, width 400 gives right 405 and a spot spanning x 387..401 and y top..top+19.
QRect TFormPrintTemplates::CloseSpot(const QRect& entry) {
  const int right = entry.left() + entry.width();
  return QRect(QPoint(right - 18, entry.top()), QPoint(right - 3 - 1, entry.top() + 20 - 1));
}

// Clears the previous choice. The blocker keeps clear() and addItem() from firing
// currentRowChanged, which would start the timer.
void TFormPrintTemplates::StartTemplateFill() {
  FTemplateNum = -1;
  FTemplateName.clear();
  FPreviews.clear();
  const QSignalBlocker blocker(FListBoxTemplates);
  FListBoxTemplates->clear();
  FListBoxTemplates->addItem(kNoTemplateEntry);
  for (const TTemplate& t : list_.Templates) {
    FListBoxTemplates->addItem(t.TemplateName);
    std::optional<QImage> preview;
    const QString file = list_.SmallPreviewFile(t);
    // A missing or unreadable file still pushes nullopt, so FPreviews[i] always matches template i
    // and list row i+1.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
      QImage picture(file, "PNG");
      if (!picture.isNull()) preview = std::move(picture);
    }
    FPreviews.push_back(std::move(preview));
  }
}

void TFormPrintTemplates::ListBoxTemplatesClick() {
  // Any earlier pending timeout is pushed back, so quick arrow-key moves load only the last
  // entry's big preview.
  FTimerSeeBigPreview.start();
  // Row 0 (no template) and -1 (no selection) leave Delete disabled.
  FBtnDeleteTemplate->setEnabled(FListBoxTemplates->currentRow() > 0);
}

void TFormPrintTemplates::TimerSeeBigPreviewTimer() {
  // Stopping also covers direct calls made before the timeout.
  FTimerSeeBigPreview.stop();
  const int row = FListBoxTemplates->currentRow();
  // No selection or the no-template entry shows the explanatory panel instead of a picture.
  if (row <= 0) {
    FPanelEmptyTemplate->setVisible(true);
    FImagePreview->setVisible(false);
    FImagePreview->clear();
    return;
  }
  FPanelEmptyTemplate->setVisible(false);
  FImagePreview->setVisible(true);
  FImagePreview->clear();
  const TTemplate* t = list_.Template(row - 1);
  const QString file = t ? list_.BigPreviewFile(*t) : QString();
  // A template without a readable big preview leaves the label visible but empty.
  if (file.isEmpty() || !QFileInfo(file).isFile()) return;
  const QImage picture(file);
  if (picture.isNull()) return;
  // Optimal scaling: fitted, never enlarged.
  const QSize room = FImagePreview->size();
  const QImage shown = picture.width() > room.width() || picture.height() > room.height()
                           ? picture.scaled(room, Qt::KeepAspectRatio, Qt::FastTransformation)
                           : picture;
  FImagePreview->setPixmap(QPixmap::fromImage(shown));
}

void TFormPrintTemplates::BtnApplyClick() {
  const int row = FListBoxTemplates->currentRow();
  // Row 0 gives -1 and no selection gives -2; both are set to -1 below. The name comes from the
  // template at that index, or stays empty when there is none.
  FTemplateNum = row - 1;
  const TTemplate* t = list_.Template(FTemplateNum);
  FTemplateName = t ? t->TemplateName : QString();
  if (row <= 0) FTemplateNum = -1;
  accept();
}

void TFormPrintTemplates::BtnWithOutTemplateClick() {
  // Clears any stored choice before accepting, so callers see no template.
  FTemplateNum = -1;
  FTemplateName.clear();
  accept();
}

void TFormPrintTemplates::BtnDeleteTemplateClick() {
  // Disabled during the question; the ListBoxTemplatesClick call at the end re-enables it
  // according to the current row.
  FBtnDeleteTemplate->setEnabled(false);
  const int row = FListBoxTemplates->currentRow();
  if (row <= 0) {
    ShowMessageBox(kMsgTemplateDefaultUndeletable, {MsgButtons::OK, MsgIcon::Information});
  } else if (ShowMessageBox(kAskDeleteTemplate, {MsgButtons::YesNo, MsgIcon::Question}) == MsgResult::Yes) {
    // Deletes, writes the list file, notifies with the removed index, then refills, which drops
    // all previews.
    list_.DeleteTemplateByNum(row - 1);
    list_.SaveTemplates(list_.TemplatesFileName());
    if (OnTemplateDeleted) OnTemplateDeleted(row - 1);
    StartTemplateFill();
    // The same row is reselected, which now holds the next template, or the last row when the
    // deleted one was last. With 3 templates (4 rows), deleting row 3 leaves count 3 and selects
    // row 2.
    const int count = FListBoxTemplates->count();
    const QSignalBlocker blocker(FListBoxTemplates);
    FListBoxTemplates->setCurrentRow(row < count ? row : count - 1);
  }
  ListBoxTemplatesClick();
}

bool TFormPrintTemplates::eventFilter(QObject* watched, QEvent* event) {
  // Mouse events go to the viewport, not to the list widget itself.
  if (watched == FListBoxTemplates->viewport()) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
      // Viewport coordinates, the same space itemAt and visualItemRect use.
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      QListWidgetItem* item = FListBoxTemplates->itemAt(at);
      const int row = item ? FListBoxTemplates->row(item) : -1;
      bool onClose = false;
      // Row 0 draws no close picture, so it has no spot.
      if (row > 0) {
        // The entry as drawn: its frame starts 15 pixels down and ends 10 in.
        const QRect entry = FListBoxTemplates->visualItemRect(item).adjusted(5, 15, -10, 0);
        onClose = CloseSpot(entry).contains(at);
      }
      // The cursor becomes a pointing hand only over a spot and returns to an arrow everywhere
      // else.
      FListBoxTemplates->viewport()->setCursor(onClose ? Qt::PointingHandCursor : Qt::ArrowCursor);
      // Only a release over the current entry's spot deletes. Returning true consumes the release,
      // so the list does not also handle it.
      if (event->type() == QEvent::MouseButtonRelease && onClose && row == FListBoxTemplates->currentRow()) {
        BtnDeleteTemplateClick();
        return true;
      }
    }
  }
  // Every other event, and every other watched object, gets the dialog's default handling.
  return QDialog::eventFilter(watched, event);
}

// --- The save window ----------------------------------------------------------------------

TFormSaveTemplate::TFormSaveTemplate(const TTemplateList& list, const QString& name, QWidget* parent)
    : QDialog(parent), list_(list) {
  // Single-column dialog: an explanatory note, the name field and the Save and Cancel buttons.
  setObjectName(QStringLiteral("FormSaveTemplate"));
  setWindowTitle(QStringLiteral("Сохранить шаблон"));
  auto* box = new QVBoxLayout(this);
  auto* note =
      new QLabel(QStringLiteral("Сохраните страницу как шаблон, для быстрого применения форматов в дальнейшем."), this);
  note->setWordWrap(true);
  box->addWidget(note);
  auto* group = new QGroupBox(QStringLiteral("Введите название шаблона:"), this);
  auto* groupBox = new QVBoxLayout(group);
  // Starts with the caller's suggested name.
  FEditName = new QLineEdit(name, group);
  FEditName->setObjectName(QStringLiteral("EditName"));
  FEditName->setToolTip(QStringLiteral("Название шаблона"));
  FEditName->setPlaceholderText(QStringLiteral("Название шаблона"));
  groupBox->addWidget(FEditName);
  box->addWidget(group);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FButtonSave = MakeButton("ButtonSave", QStringLiteral("Сохранить шаблон"), this);
  // Default button, so Enter in the name field runs ButtonSaveClick.
  FButtonSave->setDefault(true);
  auto* cancel = MakeButton("ButtonCancel", QStringLiteral("Отмена"), this);
  buttons->addWidget(FButtonSave);
  buttons->addWidget(cancel);
  box->addLayout(buttons);
  connect(FButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  // Fixed starting width of 420; the height fits the contents.
  resize(420, sizeHint().height());
}

// Trimmed, so a name of only spaces counts as blank and surrounding spaces never reach the lookup.
QString TFormSaveTemplate::Name() const { return FEditName->text().trimmed(); }

void TFormSaveTemplate::ButtonSaveClick() {
  if (Name().isEmpty()) {
    ShowMessageBox(kMsgTemplateNameEmpty, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  // A name the list already holds keeps the dialog open after the message.
  if (list_.FindByName(Name())) {
    ShowMessageBox(kMsgTemplateNameTaken, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  // Reached only when the name is non-blank and not already in the list.
  accept();
}

}  // namespace idsnap::print
