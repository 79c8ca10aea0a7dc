// Pictures of the print sheet in its picture view, for people to look at:
//   idsnap_print_page_shots [<folder>]   (the current folder by default)
// An A4 sheet at 300 dpi with document photos cut from a sample portrait,
// laid out by the flow and then by hand (moved, turned, copied), a selected
// photo, each cut-mark type, and the advertising block's rubber band with and
// without its marker picture; the paper catalogue with and without a
// selection, and the paper picker. Prints the path of every file written; exits
// non-zero when one fails.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/idsnap_project.h"
#include "print/actions_print.h"
#include "print/rubberband_layer_ex.h"
#include "print/sheet_view.h"
#include "print/ui/paper_windows.h"
#include "print/ui/sheet_widget.h"
#include "sample_sheet.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

constexpr int kDpi = 300;

// The page as the window shows it: the view follows the sheet.
class Page : public PrintPageForm {
 public:
  Page(LayeredImageView& view, SheetView& sheet) : view_(view), sheet_(sheet) {}
  PrintPageState ReadControls() const override { return state_; }
  void WriteControls(const PrintPageState& state) override { state_ = state; }
  void SheetChanged() override { ShowSheetIn(view_, sheet_); }

 private:
  LayeredImageView& view_;
  SheetView& sheet_;
  PrintPageState state_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  RaiseImageAllocationLimit();
  QTextStream out(stdout), err(stderr);
  const QStringList args = QCoreApplication::arguments();
  const QDir folder(args.size() > 1 ? args[1] : QDir::currentPath());
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    err << "cannot make " << folder.path() << "\n";
    return 1;
  }
  // The program's settings from a scratch folder; the program folder without
  // the marker picture first.
  QTemporaryDir scratch;
  auto paths = std::make_unique<PathsOverride>(
      scratch.filePath(QStringLiteral("program")), scratch.filePath(QStringLiteral("appdata")),
      scratch.filePath(QStringLiteral("config")), scratch.filePath(QStringLiteral("tmp")));
  ApplicationSettings().GlobalDPI = kDpi;

  sample::SampleHost host;
  host.format.PhotoCount = 6;
  if (!sample::CutSample(host.project, host.format, kDpi)) {
    err << "the cut failed: " << host.project.ErrorsCrop() << host.project.ErrorsFormat() << "\n";
    return 1;
  }

  LayeredImageView view;
  view.resize(640, 880);
  view.SetScaleMode(LayeredImageView::ScaleMode::Fit);
  SheetView sheet(view.Layers());
  Page page(view, sheet);
  TActionsPrint actions(&host);
  actions.SetView(&sheet);
  actions.SetForm(&page);
  TPrintManager& m = *actions.PrintManager();
  m.PageSettings().DPI = kDpi;
  m.PageSettings().Name = QStringLiteral("Бумага A4");
  view.show();

  int failures = 0;
  auto shot = [&](const QString& name) {
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    if (!view.viewport()->grab().save(path)) {
      err << "cannot write " << path << "\n";
      ++failures;
      return;
    }
    out << QDir::cleanPath(folder.absoluteFilePath(path)) << "\n";
  };
  auto photoLayer = [&](int i) -> TImageLayer* {
    for (int l = 0; l < view.Layers().Count(); ++l)
      if (auto* layer = dynamic_cast<TImageLayer*>(view.Layers().At(l)); layer && layer->PrintImage() == m.GetImage(i))
        return layer;
    return nullptr;
  };

  // The automatic flow, classic marks.
  m.PageSettings().MarkerType = mtClassic;
  actions.ShowPrintPage(true, true, false, false);
  shot(QStringLiteral("print_sheet_automatic.png"));

  // Each mark type, at half size around the first photos.
  static const char* const kMarkNames[] = {"none", "classic", "cross", "line"};
  view.SetScale(0.5);
  view.SetOffset(QPointF(0, 0));
  for (const TMarkerType type : {mtNone, mtClassic, mtCross, mtLine}) {
    m.PageSettings().MarkerType = type;
    actions.ShowPrintPage(false, false, false, false);
    view.SetScale(0.5);
    view.SetOffset(QPointF(0, 0));
    shot(QStringLiteral("print_marks_%1.png").arg(QLatin1String(kMarkNames[type])));
  }

  // By hand: one photo moved, one turned, one copied; only line marks stay.
  view.SetScaleMode(LayeredImageView::ScaleMode::Fit);
  TPageEditor& editor = *actions.PageEditor();
  if (TImageLayer* moved = photoLayer(1)) {
    editor.SetSelection(moved);
    QRectF to = moved->Location().translated(120, 900);
    editor.RubLayerResizing(*editor.RubLayer(), moved->Location(), to, RubberbandLayer::DragState::Move, {});
    editor.RubLayer()->SetLocation(to);
  }
  if (TImageLayer* turned = photoLayer(4)) {
    editor.SetSelection(turned);
    actions.RotateImage(90);
  }
  if (TImageLayer* copied = photoLayer(0)) {
    editor.SetSelection(copied);
    actions.DuplicateSelectionImage();
  }
  editor.SetSelection(nullptr);
  shot(QStringLiteral("print_sheet_by_hand.png"));

  // A selected photo: the band moves it only.
  if (TImageLayer* selected = photoLayer(2)) editor.SetSelection(selected);
  shot(QStringLiteral("print_selection.png"));

  // The advertising block with every handle, without and with the marker picture.
  auto* ad = view.Layers().Add<BitmapLayer>();
  Bitmap32 block(400, 160);
  block.Clear(0xFF2E7D32u);
  ad->SetBitmap(block);
  ad->SetLocation(QRectF(1500, 2900, 600, 240));
  ad->SetMouseEvents(true);
  view.SetScale(1);
  view.ScrollToCenter(ad->Location().center());
  editor.SetSelection(nullptr);
  if (editor.RubLayer()) sheet.RemoveLayer(editor.RubLayer());
  editor.SetSelection(ad);
  shot(QStringLiteral("print_band_plain.png"));

  paths.reset();  // first: it puts back what it replaced
  paths = std::make_unique<PathsOverride>(
      QStringLiteral(IDSNAP_PROGRAM_DIR), scratch.filePath(QStringLiteral("appdata")),
      scratch.filePath(QStringLiteral("config")), scratch.filePath(QStringLiteral("tmp")));
  editor.SetSelection(nullptr);
  sheet.RemoveLayer(editor.RubLayer());  // a new band loads the marker picture
  editor.SetSelection(ad);
  if (editor.RubLayer()->MarkerBitmap().Empty()) {
    err << "no marker picture in " << IDSNAP_PROGRAM_DIR << "\n";
    ++failures;
  }
  shot(QStringLiteral("print_band_marker.png"));

  // The paper windows over the starting list of paper formats.
  auto grab = [&](QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    if (!w.grab().save(path)) {
      err << "cannot write " << path << "\n";
      ++failures;
      return;
    }
    out << QDir::cleanPath(folder.absoluteFilePath(path)) << "\n";
  };
  std::unique_ptr<TPageManager> papers;
  InitPageManager(papers, QString());
  {
    TFormPageCatalog catalogue(*papers, 1, QString(), nullptr);
    catalogue.resize(640, 420);
    catalogue.show();
    grab(catalogue, QStringLiteral("paper_catalogue.png"));
    catalogue.SelectIndex(-1);
    grab(catalogue, QStringLiteral("paper_catalogue_nothing.png"));
  }
  struct Sender : PaperFormatSender {
    int PaperIndex() const override { return 2; }
    QString PaperCaption() const override { return QString(); }
    void PaperChosen(int) override {}
  } sender;
  TFormPageFormats picker;
  picker.Popup(&sender, papers.get(), QPoint(0, 0));
  grab(picker, QStringLiteral("paper_picker.png"));
  return failures == 0 ? 0 : 1;
}
