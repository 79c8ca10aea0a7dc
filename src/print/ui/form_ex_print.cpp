/*
 * Arranges image "blocks" from a list onto print sheets, then lets the user pick a printer for
 * them. TBlocksManager owns the layout, pages and block list. It reads and writes this window
 * through BlocksFormState (ReadControls, WriteControls) and keeps the thumbnail list current
 * through Count, FileName, Append, Remove and SetCaption. Edits to margins or orientation go
 * through a single-shot 200 ms timer, after which the manager reads the form back. A second timer
 * shows the editor form after opening. Finish records how the dialog ended in result_. The
 * destructor takes every block off the sheets and saves the paper choice.
 */
#include "print/ui/form_ex_print.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/pass_lock.h"
#include "foundation/settings_store.h"
#include "foundation/ui/form_placement.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "print/page_formats.h"
#include "print/printer_paper.h"
#include "print/ui/paper_windows.h"
#include "print/ui/sheet_widget.h"

namespace idsnap::print {

namespace {

// Item data roles: the full block file path, the unmarked thumbnail so the icon can be rebuilt,
// and whether the block is placed, so an unchanged icon is not redrawn.
constexpr int kFileRole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;
constexpr int kPlacedRole = Qt::UserRole + 2;
// Delay in milliseconds for both single-shot timers.
constexpr int kTimerInterval = 200;
// Also the prefix of the stored paper-index value name.
const QString kFormName = QStringLiteral("FormExPrint");

// ImageOK: the 16 × 16 mark of a placed block.
void PaintCheckMark(QPainter& painter, const QPoint& topLeft) {
  // The caller's pen, brush and hints are restored afterwards, because the same painter has
  // already drawn the thumbnail.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x2E, 0x9E, 0x3E));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(topLeft, QSize(16, 16)));
  painter.setPen(QPen(Qt::white, 2));
  painter.drawPolyline(QPolygon({topLeft + QPoint(4, 8), topLeft + QPoint(7, 11), topLeft + QPoint(12, 5)}));
  painter.restore();
}

// The thumbnail on white in its square, with the mark when placed.
QIcon ThumbnailIcon(const QImage& picture, bool placed) {
  QPixmap canvas(kBlockThumbSize, kBlockThumbSize);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  // The picture is centred using (square − size) / 2 on each axis; a picture larger than the
  // square gets a negative offset and is clipped evenly.
  if (!picture.isNull())
    painter.drawImage(QPoint((kBlockThumbSize - picture.width()) / 2, (kBlockThumbSize - picture.height()) / 2),
                      picture);
  // The mark sits in the bottom-right 16×16 corner.
  if (placed) PaintCheckMark(painter, QPoint(kBlockThumbSize - 16, kBlockThumbSize - 16));
  painter.end();
  return QIcon(canvas);
}

}  // namespace

// Widgets must exist before LoadSettings, because SelectPageFormat calls WriteToForm on them.
// BreackBlockPos then lays out the pages, and the page timer shows the editor form 200 ms later,
// once the event loop runs.
TFormExPrint::TFormExPrint(TBlocksManager& blocks, TPageManager& papers, const QString& dataFolder, TLogManager* log,
                           QPrinter& printer, QWidget* parent)
    : QDialog(parent),
      FBlocksManager(blocks),
      FPageManager(papers),
      dataFolder_(dataFolder),
      log_(log),
      printer_(printer) {
  setObjectName(kFormName);
  setWindowTitle(kExPrintCaption);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  resize(884, 646);
  Build();
  // Cleared in the destructor, so the manager does not call back into a destroyed window.
  FBlocksManager.PrintManager()->OnHandPosition = [this](TPrintManager*) { OnHandPositionChange(); };
  LoadSettings();
  BreackBlockPos();
  FTimerShowPage->start();
}

// Updates are disabled so the window does not repaint as blocks are removed one by one. The
// destructor only takes blocks off the sheets and clears the pages; it does not delete the block
// files.
TFormExPrint::~TFormExPrint() {
  try {
    setUpdatesEnabled(false);
    // Every block leaves the sheets, the files stay: the next opening starts
    // from the block list.
    TPrintManager& pm = *FBlocksManager.PrintManager();
    // Pages are walked from last to first. Each page is emptied from its top element, and p is
    // rechecked against the page count because deleting a block can change the pages.
    for (int p = pm.GetPageCount() - 1; p >= 0; --p) {
      while (p < pm.GetPageCount() && pm.GetPage(p)->GetCount() > 0) {
        const TPrintPage* page = pm.GetPage(p);
        auto* block = dynamic_cast<TBlockImage*>(page->Get(page->GetCount() - 1));
        // An element that is not a block would never leave the page, so the loop stops there
        // instead of spinning.
        if (!block) break;
        FBlocksManager.DelBlockFromPage(block, sheet_.get());
      }
    }
    // Blocks that found no sheet go too.
    pm.ClearImages();
    pm.ClearPages();
    // The editor is hidden and its image dropped before SaveSettings, which still reads the print
    // manager's page settings.
    FBlocksManager.HideEditorForm(*this);
    FBlocksManager.PageEditor()->SetImage32(nullptr);
    SaveSettings();
    pm.OnHandPosition = nullptr;
  } catch (...) {
    // The block files stay on disk; the next opening starts again from the block list.
  }
}

void TFormExPrint::Build() {
  auto* root = new QHBoxLayout(this);
  // The view side.
  panelView_ = new QWidget(this);
  auto* left = new QVBoxLayout(panelView_);
  left->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QHBoxLayout();
  // A button with empty text is shown icon-only; one with text shows it beside the icon.
  auto tool = [&](const char* name, const QString& text, const QString& hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(panelView_);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    tools->addWidget(b);
    return b;
  };
  connect(tool("ButtonPrintDelete", QString(), QStringLiteral("Удалить выбранный блок"), QStyle::SP_TrashIcon),
          &QToolButton::clicked, this, [this] { ButtonPrintDeleteClick(); });
  connect(tool("ButtonPrintRotate1", QString(), QStringLiteral("Повернуть блок влево"), QStyle::SP_ArrowLeft),
          &QToolButton::clicked, this, [this] { ButtonPrintRotateClick(true); });
  connect(tool("ButtonPrintRotate2", QString(), QStringLiteral("Повернуть блок вправо"), QStyle::SP_ArrowRight),
          &QToolButton::clicked, this, [this] { ButtonPrintRotateClick(false); });
  tools->addStretch(1);
  connect(tool("ButtonReset", QStringLiteral("Расставить блоки"), QStringLiteral("Расставить блоки автоматически"),
               QStyle::SP_DialogResetButton),
          &QToolButton::clicked, this, [this] { ButtonResetClick(); });
  left->addLayout(tools);

  FPanelTopHint = new QFrame(panelView_);
  FPanelTopHint->setObjectName(QStringLiteral("PanelTopHint"));
  FPanelTopHint->setStyleSheet(QStringLiteral("QFrame#PanelTopHint { background: #FFF4C4; }"));
  auto* hintRow = new QHBoxLayout(FPanelTopHint);
  auto* hintIcon = new QLabel(FPanelTopHint);
  hintIcon->setObjectName(QStringLiteral("ImageNotFaceDetect"));
  hintIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
  hintRow->addWidget(hintIcon);
  auto* hintText = new QLabel(kExPrintHint, FPanelTopHint);
  hintText->setWordWrap(true);
  hintRow->addWidget(hintText, 1);
  FPanelTopHint->hide();
  left->addWidget(FPanelTopHint);

  FImage32 = new LayeredImageView(panelView_);
  FImage32->setObjectName(QStringLiteral("Image32"));
  FImage32->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  FImage32->setContextMenuPolicy(Qt::CustomContextMenu);
  left->addWidget(FImage32, 1);
  // Draws sheets into the view's layers; SheetChanged pushes it to the view.
  sheet_ = std::make_unique<SheetView>(FImage32->Layers());

  // A child of the view, floating above it rather than in a layout. CentreWait keeps it centred,
  // and it stays visible from opening until ShowWait hides it.
  FPanelWait = new QFrame(FImage32);
  FPanelWait->setObjectName(QStringLiteral("PanelWait"));
  FPanelWait->setFrameShape(QFrame::Box);
  FPanelWait->setAutoFillBackground(true);
  auto* waitRow = new QHBoxLayout(FPanelWait);
  auto* info = new QPushButton(FPanelWait);
  info->setObjectName(QStringLiteral("ButtonInfo"));
  info->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
  info->setEnabled(false);
  info->setFlat(true);
  waitRow->addWidget(info);
  auto* waitText = new QLabel(kExPrintWait, FPanelWait);
  waitText->setObjectName(QStringLiteral("LabelInfo"));
  waitRow->addWidget(waitText);
  FPanelWait->adjustSize();
  FPanelWait->show();

  auto* bottom = new QHBoxLayout();
  FPanelPages = new QWidget(panelView_);
  FPanelPages->setObjectName(QStringLiteral("PanelPages"));
  auto* pages = new QHBoxLayout(FPanelPages);
  FButtonPagePrev = new QToolButton(FPanelPages);
  FButtonPagePrev->setObjectName(QStringLiteral("ButtonPagePrev"));
  FButtonPagePrev->setArrowType(Qt::LeftArrow);
  FButtonPagePrev->setToolTip(QStringLiteral("Предыдущая страница"));
  connect(FButtonPagePrev, &QToolButton::clicked, this, [this] { ButtonPagePrevClick(); });
  FLabelPageCount = new QLabel(FPanelPages);
  FLabelPageCount->setObjectName(QStringLiteral("LabelPageCount"));
  FButtonPageNext = new QToolButton(FPanelPages);
  FButtonPageNext->setObjectName(QStringLiteral("ButtonPageNext"));
  FButtonPageNext->setArrowType(Qt::RightArrow);
  FButtonPageNext->setToolTip(QStringLiteral("Следующая страница"));
  connect(FButtonPageNext, &QToolButton::clicked, this, [this] { ButtonPageNextClick(); });
  pages->addWidget(FButtonPagePrev);
  pages->addWidget(FLabelPageCount);
  pages->addWidget(FButtonPageNext);
  bottom->addStretch(1);
  bottom->addWidget(FPanelPages);
  bottom->addStretch(1);
  left->addLayout(bottom);
  root->addWidget(panelView_, 1);

  // The settings side.
  auto* right = new QVBoxLayout();
  auto* title = new QLabel(QStringLiteral("Печать блоков"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  right->addWidget(title);

  // Fills FEditPageBorder with five edits, read in ReadControls as top, left, bottom, right and
  // the gap between blocks; every edit runs EditPageBorderChange.
  QGroupBox* margins =
      PageBorderBox(this, QStringLiteral("Между блоками:"), FEditPageBorder, [this] { EditPageBorderChange(); });
  right->addWidget(margins);

  FCheckBoxFrame = new QCheckBox(QStringLiteral("Рамка блока"), this);
  FCheckBoxFrame->setObjectName(QStringLiteral("CheckBoxFrame"));
  // clicked fires only for user clicks, so the setChecked calls in WriteControls do not reapply
  // the frame.
  connect(FCheckBoxFrame, &QCheckBox::clicked, this, [this] { CheckBoxFrameClick(); });
  right->addWidget(FCheckBoxFrame);

  auto* paperRow = new QHBoxLayout();
  FButtonPageFormat = new QToolButton(this);
  FButtonPageFormat->setObjectName(QStringLiteral("ButtonPageFormat"));
  FButtonPageFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FButtonPageFormat->setArrowType(Qt::DownArrow);
  FButtonPageFormat->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(FButtonPageFormat, &QToolButton::pressed, this, [this] { ButtonPageFormatMouseDown(); });
  paperRow->addWidget(FButtonPageFormat, 1);
  auto* catalog = new QPushButton(QStringLiteral("Настройка"), this);
  catalog->setObjectName(QStringLiteral("ButtonPageCatalog"));
  catalog->setToolTip(QStringLiteral("Настройка форматов бумаги"));
  connect(catalog, &QPushButton::clicked, this, [this] { ButtonPageCatalogClick(); });
  paperRow->addWidget(catalog);
  right->addLayout(paperRow);

  right->addWidget(new QLabel(QStringLiteral("Ориентация бумаги:"), this));
  auto* orientation = new QHBoxLayout();
  FButtonPortrait = new QRadioButton(QStringLiteral("Книжная"), this);
  FButtonPortrait->setObjectName(QStringLiteral("ButtonPortrait"));
  FButtonPortrait->setChecked(true);
  FButtonLandscape = new QRadioButton(QStringLiteral("Альбомная"), this);
  FButtonLandscape->setObjectName(QStringLiteral("ButtonLandscape"));
  for (QRadioButton* b : {FButtonPortrait, FButtonLandscape}) {
    // Only the button being switched on reacts, so one change of orientation runs the handler
    // once, not twice.
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) EditPageBorderChange();
    });
    orientation->addWidget(b);
  }
  right->addLayout(orientation);

  right->addWidget(new QLabel(QStringLiteral("Доступные блоки"), this));
  FImageBrowser = new QListWidget(this);
  FImageBrowser->setObjectName(QStringLiteral("ImageBrowser"));
  FImageBrowser->setViewMode(QListView::IconMode);
  FImageBrowser->setIconSize(QSize(kBlockThumbSize, kBlockThumbSize));
  FImageBrowser->setMovement(QListView::Static);
  FImageBrowser->setResizeMode(QListView::Adjust);
  FImageBrowser->setTextElideMode(Qt::ElideLeft);
  FImageBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FImageBrowser->setStyleSheet(QStringLiteral(
      "QListWidget { background: white; } QListWidget::item:selected { border: 3px solid palette(highlight); }"));
  FImageBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FImageBrowser, &QListWidget::itemDoubleClicked, this, [this] { ButtonAddClick(); });
  right->addWidget(FImageBrowser, 1);

  auto* listRow = new QHBoxLayout();
  auto* add = new QPushButton(QStringLiteral("Разместить"), this);
  add->setObjectName(QStringLiteral("ButtonAdd"));
  add->setToolTip(QStringLiteral("Разместить блок на странице"));
  connect(add, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
  auto* del = new QPushButton(this);
  del->setObjectName(QStringLiteral("ButtonDelete"));
  del->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  del->setToolTip(QStringLiteral("Удалить выделенный блок"));
  connect(del, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
  auto* clear = new QPushButton(QStringLiteral("Очистить"), this);
  clear->setObjectName(QStringLiteral("ButtonClear"));
  clear->setToolTip(QStringLiteral("Очистить весь список блоков"));
  connect(clear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
  listRow->addWidget(add);
  listRow->addWidget(del);
  listRow->addWidget(clear);
  right->addLayout(listRow);

  auto* save = new QPushButton(QStringLiteral("Печать блоков"), this);
  save->setObjectName(QStringLiteral("ButtonSave"));
  save->setDefault(true);
  connect(save, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
  close->setObjectName(QStringLiteral("ButtonCancelLevels"));
  connect(close, &QPushButton::clicked, this, [this] { Finish(MsgResult::Cancel); });
  FButtonVideo = new QPushButton(QStringLiteral("Видеоурок по печати блоков"), this);
  FButtonVideo->setObjectName(QStringLiteral("ButtonVideo"));
  // Hidden when the site page text is empty; ButtonVideoClick checks again before opening.
  FButtonVideo->setVisible(!texts::SitePage(kExPrintVideoPage).isEmpty());
  connect(FButtonVideo, &QPushButton::clicked, this, [this] { ButtonVideoClick(); });
  right->addWidget(save);
  right->addWidget(close);
  right->addWidget(FButtonVideo);
  auto* side = new QWidget(this);
  side->setLayout(right);
  side->setFixedWidth(260);
  root->addWidget(side);

  // The pop-up menus.
  FMenuImageBrowser = new QMenu(this);
  FMenuImageBrowser->setObjectName(QStringLiteral("MenuImageBrowser"));
  FMenuImageBrowser->addAction(QStringLiteral("Разместить блок на странице"), this, [this] { ButtonAddClick(); });
  FMenuImageBrowser->addAction(QStringLiteral("Удалить блок"), this, [this] { ButtonDeleteClick(); });
  FMenuImageBrowser->addSeparator();
  FMenuImageBrowser->addAction(QStringLiteral("Очистить список"), this, [this] { ButtonClearClick(); });
  connect(FImageBrowser, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FMenuImageBrowser->popup(FImageBrowser->viewport()->mapToGlobal(p)); });
  FMenuImage32 = new QMenu(this);
  FMenuImage32->setObjectName(QStringLiteral("MenuImage32"));
  FMenuImage32->addAction(QStringLiteral("Повернуть блок влево"), this, [this] { ButtonPrintRotateClick(true); });
  FMenuImage32->addAction(QStringLiteral("Повернуть блок вправо"), this, [this] { ButtonPrintRotateClick(false); });
  FMenuImage32->addSeparator();
  QAction* remove = FMenuImage32->addAction(QStringLiteral("Удалить блок"), this, [this] { ButtonPrintDeleteClick(); });
  // Also added to the view, so Delete works whenever the view or a child has focus, without
  // opening the menu.
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  FImage32->addAction(remove);
  FMenuImage32->addAction(QStringLiteral("Расставить блоки автоматически"), this, [this] { ButtonResetClick(); });
  connect(FImage32, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FMenuImage32->popup(FImage32->mapToGlobal(p)); });

  // Single-shot and restarted on every edit, so a burst of changes reaches the manager once, 200
  // ms after the last one.
  FHelpTimer = new QTimer(this);
  FHelpTimer->setObjectName(QStringLiteral("HelpTimer"));
  FHelpTimer->setInterval(kTimerInterval);
  FHelpTimer->setSingleShot(true);
  connect(FHelpTimer, &QTimer::timeout, this, [this] { HelpTimerTimer(); });
  FTimerShowPage = new QTimer(this);
  FTimerShowPage->setObjectName(QStringLiteral("TimerShowPage"));
  FTimerShowPage->setInterval(kTimerInterval);
  FTimerShowPage->setSingleShot(true);
  connect(FTimerShowPage, &QTimer::timeout, this, [this] { TimerShowPageTimer(); });

  ConnectPageEditor(*FImage32, *FBlocksManager.PageEditor(), this);
}

// --- Settings ---------------------------------------------------------------------------

void TFormExPrint::LoadSettings() {
  // A missing stored index becomes -1, which SelectPageFormat resolves to the fallback paper.
  // FirstSelect is true, so the saved block page settings file may be applied.
  LoadFormPlacement(kCompanyName, kProductName, this, wsMaximized);
  try {
    SettingsStore& store = SettingsStore::Instance();
    store.CreateKey(kProductKey);
    const std::optional<int32_t> stored = store.ReadInteger(kProductKey, kFormName + kExPrintPageIndexSuffix);
    SelectPageFormat(stored ? *stored : -1, true);
  } catch (...) {
    // The paper in hand stays, and reading changes nothing stored.
  }
}

// The paper index goes to the settings store, and the full page settings go to a file in the data
// folder when one is set.
void TFormExPrint::SaveSettings() {
  SaveFormPlacement(kCompanyName, kProductName, this);
  try {
    const TPageSettings& settings = FBlocksManager.PrintManager()->PageSettings();
    SettingsStore::Instance().WriteInteger(kProductKey, kFormName + kExPrintPageIndexSuffix, settings.Tag);
    if (!dataFolder_.isEmpty()) settings.SaveToFile(dataFolder_ + kPageSettingsBlocksFile);
  } catch (...) {
    // Only an allocation fails here (the writers answer by result), before any write.
  }
}

// An index outside the list is replaced by the fallback paper, or by 3 if that paper is not found,
// then by 0 if still too large, or -1 when there are no formats. For example, with 2 formats and a
// stored 7 with no fallback, it picks 3, then 0. Choosing the paper already in use does nothing.
void TFormExPrint::SelectPageFormat(int Index, bool FirstSelect) {
  const int count = FPageManager.GetCount();
  if (Index < 0 || Index >= count) {
    Index = FPageManager.FindFormat(kExPrintFallbackPaper);
    if (Index < 0) Index = 3;
  }
  if (Index >= count) Index = count > 0 ? 0 : -1;
  TPageSettings& settings = FBlocksManager.PrintManager()->PageSettings();
  if (Index == -1 || Index == settings.Tag) return;
  const TPageFormat* paper = FPageManager.GetFormat(Index);
  // The stored page settings file is used only on the first selection; later paper changes pass an
  // empty path.
  const QString stored = FirstSelect && !dataFolder_.isEmpty() ? dataFolder_ + kPageSettingsBlocksFile : QString();
  // If SelectPaper refuses, Tag and the controls keep the previous paper.
  if (!FBlocksManager.PrintManager()->SelectPaper(*paper, Index, stored, ApplicationSettings().GlobalDPI)) return;
  settings.Tag = Index;
  settings.BorderMarker = 0;
  FBlocksManager.WriteToForm(this);
  {
    // Blocked so setting the radios does not call EditPageBorderChange a second time.
    const QSignalBlocker a(FButtonPortrait), b(FButtonLandscape);
    FButtonPortrait->setChecked(!paper->IsLandscape);
    FButtonLandscape->setChecked(paper->IsLandscape);
  }
  // When UpdateComponents returns false, the help timer is restarted so the manager reads the form
  // 200 ms later.
  if (!FBlocksManager.UpdateComponents()) RestartHelpTimer();
}

void TFormExPrint::TryShowHint() { FPanelTopHint->setVisible(FBlocksManager.NeedsFitHint()); }

// Clears the selection, the sheet, the editor's RubLayer and the view's bitmap, then regenerates
// every page and shows the first. It is used at opening and when the user asks for automatic
// placement.
void TFormExPrint::BreackBlockPos() {
  FBlocksManager.PageEditor()->SetSelection(nullptr);
  sheet_->Clear();
  FBlocksManager.PageEditor()->SetRubLayer(nullptr);
  FImage32->SetBitmap(Bitmap32());
  FBlocksManager.GeneratePages();
  FBlocksManager.ShowPage(0, sheet_.get());
  SheetChanged();
  FBlocksManager.WriteToForm(this);
  TryShowHint();
}

// --- The manager's view of the window ---------------------------------------------------

BlocksFormState TFormExPrint::ReadControls() const {
  // Snapshot of every control the manager reads; the five border values follow FEditPageBorder's
  // order.
  BlocksFormState s;
  s.PageFormatCaption = FButtonPageFormat->text();
  s.Portrait = FButtonPortrait->isChecked();
  s.BorderTop = double(FEditPageBorder[0]->Value());
  s.BorderLeft = double(FEditPageBorder[1]->Value());
  s.BorderBottom = double(FEditPageBorder[2]->Value());
  s.BorderRight = double(FEditPageBorder[3]->Value());
  s.BorderBlocks = double(FEditPageBorder[4]->Value());
  s.BorderDecimals = decimals_;
  s.Frame = FCheckBoxFrame->isChecked();
  s.PrevEnabled = FButtonPagePrev->isEnabled();
  s.NextEnabled = FButtonPageNext->isEnabled();
  s.PageCountText = FLabelPageCount->text();
  return s;
}

void TFormExPrint::WriteControls(const BlocksFormState& s) {
  // Each blocker lives until the function returns, so none of the programmatic changes below emit
  // signals back into the manager.
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (QObject* o : std::initializer_list<QObject*>{FButtonPortrait, FButtonLandscape, FCheckBoxFrame})
    blockers.push_back(std::make_unique<QSignalBlocker>(o));
  for (TsVnDecimalSpinEdit* e : FEditPageBorder) blockers.push_back(std::make_unique<QSignalBlocker>(e));
  FButtonPageFormat->setText(s.PageFormatCaption);
  FButtonPortrait->setChecked(s.Portrait);
  FButtonLandscape->setChecked(!s.Portrait);
  decimals_ = s.BorderDecimals;
  const double values[5] = {s.BorderTop, s.BorderLeft, s.BorderBottom, s.BorderRight, s.BorderBlocks};
  for (size_t i = 0; i < FEditPageBorder.size(); ++i) {
    // Decimal places are set before each value, so the value is shown at the new precision rather
    // than rounded to the old one.
    FEditPageBorder[i]->SetDecimalPlaces(decimals_);
    FEditPageBorder[i]->SetValue(values[i]);
  }
  FCheckBoxFrame->setChecked(s.Frame);
  FButtonPagePrev->setEnabled(s.PrevEnabled);
  FButtonPageNext->setEnabled(s.NextEnabled);
  FLabelPageCount->setText(s.PageCountText);
}

void TFormExPrint::SheetChanged() { ShowSheetIn(*FImage32, *sheet_); }

void TFormExPrint::ShowWait(bool shown) {
  // Recentred before being shown, because the panel and view may have changed size since the last
  // placement.
  CentreWait();
  FPanelWait->setVisible(shown);
  FPanelWait->raise();
}

int TFormExPrint::Count() const { return FImageBrowser->count(); }

QString TFormExPrint::FileName(int index) const {
  const QListWidgetItem* item = FImageBrowser->item(index);
  return item ? item->data(kFileRole).toString() : QString();
}

void TFormExPrint::Append(const QImage& thumbnail, const QString& fileName) {
  // The caption is the bare file name; the full path, thumbnail and unplaced flag go into the
  // item's roles.
  auto* item = new QListWidgetItem(ThumbnailIcon(thumbnail, false), QFileInfo(fileName).fileName());
  item->setData(kFileRole, fileName);
  item->setData(kPictureRole, thumbnail);
  item->setData(kPlacedRole, false);
  FImageBrowser->addItem(item);
}

// takeItem returns null for an invalid row, and deleting null does nothing.
void TFormExPrint::Remove(int index) { delete FImageBrowser->takeItem(index); }

// Placed blocks get a bold caption. The icon is rebuilt from the stored thumbnail only when the
// placed flag actually changes.
void TFormExPrint::SetCaption(int index, const QString& caption, bool placed) {
  QListWidgetItem* item = FImageBrowser->item(index);
  if (!item) return;
  item->setText(caption);
  QFont font = item->font();
  font.setBold(placed);
  item->setFont(font);
  if (item->data(kPlacedRole).toBool() != placed) {
    item->setData(kPlacedRole, placed);
    item->setIcon(ThumbnailIcon(item->data(kPictureRole).value<QImage>(), placed));
  }
}

// --- Events -----------------------------------------------------------------------------

void TFormExPrint::TimerShowPageTimer() {
  // Runs once, 200 ms after construction, with a busy cursor while the manager shows its editor
  // form.
  FTimerShowPage->stop();
  BusyCursor busy;
  FBlocksManager.ShowEditorForm(*this);
}

void TFormExPrint::RestartHelpTimer() {
  FHelpTimer->stop();
  FHelpTimer->start();
}

void TFormExPrint::EditPageBorderChange() {
  // A true result from UpdateComponents skips the change; otherwise the change is debounced, so
  // typing "12" makes the manager read the form once.
  if (FBlocksManager.UpdateComponents()) return;
  RestartHelpTimer();
}

void TFormExPrint::HelpTimerTimer() {
  FHelpTimer->stop();
  FBlocksManager.ReadFromForm(this);
  TryShowHint();
}

void TFormExPrint::CheckBoxFrameClick() {
  if (FBlocksManager.UpdateComponents()) return;
  // The frame choice is applied at once rather than through the help timer, and the view is
  // repainted.
  FBlocksManager.SetMarkers(FCheckBoxFrame->isChecked());
  FImage32->Changed();
}

int TFormExPrint::SelectedThumbnail() const {
  const QList<QListWidgetItem*> selected = FImageBrowser->selectedItems();
  // The row of the first selected item, or -1 when nothing is selected.
  return selected.isEmpty() ? -1 : FImageBrowser->row(selected.front());
}

TImageLayer* TFormExPrint::SelectedLayer() const {
  return dynamic_cast<TImageLayer*>(FBlocksManager.PageEditor()->Selection());
}

void TFormExPrint::ButtonAddClick() {
  const int index = SelectedThumbnail();
  if (index < 0) return;
  BusyCursor busy;
  const int page = FBlocksManager.AddBlockToPage(index);
  // Unreadable files are reported even when placing failed; a negative page means nothing was
  // placed and the sheet is left as it is.
  FBlocksManager.ReportUnreadable();
  if (page < 0) return;
  FBlocksManager.ShowPage(page, sheet_.get());
  SheetChanged();
  FBlocksManager.WriteToForm(this);
}

void TFormExPrint::ButtonDeleteClick() {
  const int index = SelectedThumbnail();
  if (index < 0) return;
  // With two or more blocks, one is deleted after confirmation. The last block still on the sheets
  // cannot be removed, and the view moves to the manager's last page index.
  if (Count() >= 2) {
    if (ShowMessageBox(kAskDeleteBlock, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
    if (FBlocksManager.IsBlockAdded(FBlocksManager.GetBlock(index)) &&
        FBlocksManager.PrintManager()->GetImageCount() == 1) {
      ShowMessageBox(kMsgKeepOneBlock, {MsgButtons::OK, MsgIcon::Information});
      return;
    }
    FBlocksManager.DeleteBlock(index);
    FBlocksManager.ShowPage(FBlocksManager.LastPageIndex(), sheet_.get());
    SheetChanged();
    FBlocksManager.WriteToForm(this);
    if (log_) log_->AddRecord(LogKind::DeleteBlock, LogText::BlockDeleted(Count()));
    TryShowHint();
    return;
  }
  // Deleting the only block empties the list and ends the dialog with Abort.
  if (ShowMessageBox(kAskDeleteLastBlock, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  FBlocksManager.ClearBlocks();
  Finish(MsgResult::Abort);
  if (log_) log_->AddRecord(LogKind::DeleteBlock, LogText::BlockDeleted(0));
}

void TFormExPrint::ButtonClearClick() {
  if (Count() == 0) return;
  if (ShowMessageBox(kAskClearBlocks, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  FBlocksManager.ClearBlocks();
  Finish(MsgResult::Abort);
  if (log_) log_->AddRecord(LogKind::ClearBlocks, LogText::BlocksCleared());
}

void TFormExPrint::ButtonPrintDeleteClick() {
  // At least one placed block must stay on the sheets.
  if (FBlocksManager.PrintManager()->GetImageCount() < 2) {
    ShowMessageBox(kMsgKeepOneBlock, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  TImageLayer* layer = SelectedLayer();
  // Only a selected layer whose print image is a block can be removed.
  auto* block = layer ? dynamic_cast<TBlockImage*>(layer->PrintImage()) : nullptr;
  if (!block) {
    ShowMessageBox(kMsgSelectToDelete, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  FBlocksManager.DelBlockFromPage(block, sheet_.get());
  SheetChanged();
  FBlocksManager.WriteToForm(this);
}

void TFormExPrint::ButtonPrintRotateClick(bool ccw) {
  TImageLayer* layer = SelectedLayer();
  if (!layer) {
    ShowMessageBox(kMsgSelectToRotate, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  // ccw is true for the left button and menu item; the view is repainted and the form refreshed.
  FBlocksManager.RotateBlock(layer, ccw);
  FImage32->Changed();
  FBlocksManager.WriteToForm(this);
}

void TFormExPrint::ButtonResetClick() {
  // Whole layout is rebuilt, so manual positions are lost; the question is asked through the
  // ModalQuestion key.
  if (AskYesNo(kAskAutoPlaceBlocks, ModalQuestion::AutoPlaceBlocks) != MsgResult::Yes) return;
  BusyCursor busy;
  BreackBlockPos();
}

void TFormExPrint::ButtonPagePrevClick() {
  // Already on the first page: nothing to do.
  if (FBlocksManager.LastPageIndex() <= 0) return;
  FBlocksManager.ShowPage(FBlocksManager.LastPageIndex() - 1, sheet_.get());
  SheetChanged();
  FBlocksManager.WriteToForm(this);
}

void TFormExPrint::ButtonPageNextClick() {
  // Already on the last page: nothing to do.
  if (FBlocksManager.LastPageIndex() >= FBlocksManager.PrintManager()->GetPageCount() - 1) return;
  FBlocksManager.ShowPage(FBlocksManager.LastPageIndex() + 1, sheet_.get());
  SheetChanged();
  FBlocksManager.WriteToForm(this);
}

void TFormExPrint::ButtonPageFormatMouseDown() {
  // Released at once because the pop-up takes the mouse; the pop-up is created on first use,
  // reused, and placed one pixel below the button's bottom-left corner.
  FButtonPageFormat->setDown(false);
  if (!FFormPageFormats) FFormPageFormats = new TFormPageFormats(this);
  FFormPageFormats->Popup(this, &FPageManager,
                          FButtonPageFormat->mapToGlobal(QPoint(0, FButtonPageFormat->height() + 1)));
}

void TFormExPrint::ButtonPageCatalogClick() {
  // Needs the paper-editor permission. After an accepted edit the current Tag is resolved again
  // through SelectPageFormat's fallbacks.
  if (!AllowPassFunction(PassFunction::PaperEditor)) return;
  TFormPageCatalog catalogue(FPageManager, PaperIndex(), dataFolder_, log_, this);
  if (catalogue.exec() != QDialog::Accepted) return;
  SelectPageFormat(FBlocksManager.PrintManager()->PageSettings().Tag, false);
}

void TFormExPrint::ButtonSaveClick() {
  // The dialog opens on the block sheets' paper; a printer that cannot take
  // it keeps the window open, where another paper can be chosen.
  const TPageSettings& paper = FBlocksManager.PrintManager()->PageSettings();
  // Set before the dialog so it opens on this paper, and again afterwards because the user may
  // have picked another printer.
  SetPrinterToPaper(printer_, paper);
  const PrintChoice choice = Prompts::Current().ChoosePrinter(printer_);
  if (!choice.accepted) return;
  if (!SetPrinterToPaper(printer_, paper)) {
    ShowMessageBox(PrinterRefusesPaperText(printer_, paper), {MsgButtons::OK, MsgIcon::Warning});
    return;
  }
  // At least one copy is kept.
  copies_ = std::max(choice.copies, 1);
  Finish(MsgResult::OK);
}

void TFormExPrint::ButtonVideoClick() {
  const QString page = texts::SitePage(kExPrintVideoPage);
  if (!page.isEmpty()) ShellOpen(page);
}

int TFormExPrint::PaperIndex() const { return FBlocksManager.PrintManager()->PageSettings().Tag; }

QString TFormExPrint::PaperCaption() const { return FButtonPageFormat->text(); }

void TFormExPrint::PaperChosen(int index) { SelectPageFormat(index, false); }

// result_ is recorded before done(), so closeEvent keeps it instead of turning it into Cancel.
void TFormExPrint::Finish(MsgResult result) {
  result_ = result;
  done(int(result));
}

void TFormExPrint::closeEvent(QCloseEvent* event) {
  // A title-bar close that went through no button counts as Cancel.
  if (result_ == MsgResult::None) result_ = MsgResult::Cancel;
  QDialog::closeEvent(event);
}

void TFormExPrint::CentreWait() {
  // Returns early when called before Build has created the panel.
  if (!FPanelWait) return;
  FPanelWait->adjustSize();
  // Centred within the view: a 200×60 panel in an 800×600 view is moved to (300, 270).
  FPanelWait->move((FImage32->width() - FPanelWait->width()) / 2, (FImage32->height() - FPanelWait->height()) / 2);
}

void TFormExPrint::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Keeps the floating wait panel centred as the window changes size.
  CentreWait();
}

}  // namespace idsnap::print
