// Pictures of the print template windows and the advertising block designer:
//   idsnap_template_shots [<folder>]   (the current folder by default)
// "Шаблоны печати" empty and with three templates (one landscape, one of four
// formats) whose previews the renderer made on the program's sample photo,
// "Сохранить шаблон", and the designer in each of its four layouts with the
// program's default logo. Prints the path of every file written; exits
// non-zero when one fails.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <memory>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "photo/idsnap_project.h"
#include "print/actions_print.h"
#include "print/ads_design.h"
#include "print/idsnap_image.h"
#include "print/template_list.h"
#include "print/ui/ads_window.h"
#include "print/ui/template_windows.h"
#include "sample_sheet.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

constexpr int kDpi = 300;

// Stores whatever the actions write and hands it back on read, so TActionsPrint sees its own last
// state without real controls. SheetChanged does nothing.
class Form : public PrintPageForm {
 public:
  PrintPageState ReadControls() const override { return state; }
  void WriteControls(const PrintPageState& s) override { state = s; }
  void SheetChanged() override {}
  PrintPageState state;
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
  QTemporaryDir scratch;
  PathsOverride paths(QStringLiteral(IDSNAP_PROGRAM_DIR), scratch.filePath(QStringLiteral("appdata")),
                      scratch.filePath(QStringLiteral("config")), scratch.filePath(QStringLiteral("tmp")));
  // The literals join at compile time, giving the program folder with a trailing slash.
  const QString program = QStringLiteral(IDSNAP_PROGRAM_DIR "/");
  ApplicationSettings().GlobalDPI = kDpi;

  sample::SampleHost host;
  // Format Id 1 with 6 photos is the sample's current format. CutSample must succeed, or there is
  // no photo to place on the sheets.
  host.format.Id = 1;
  host.format.PhotoCount = 6;
  if (!sample::CutSample(host.project, host.format, kDpi)) {
    err << "the cut failed\n";
    return 1;
  }
  Form form;
  TActionsPrint actions(&host);
  // The form is attached before the print manager is used, so state the actions read or write goes
  // through Form.
  actions.SetForm(&form);
  TPrintManager& m = *actions.PrintManager();
  m.PageSettings().DPI = kDpi;

  int failures = 0;
  auto shot = [&](QWidget& window, const QString& name) {
    window.show();
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    if (!window.grab().save(path)) {
      err << "cannot write " << path << "\n";
      ++failures;
      return;
    }
    out << QDir::cleanPath(folder.absoluteFilePath(path)) << "\n";
  };

  // Templates live in the scratch folder, so the list starts empty and the first shot shows the
  // empty window.
  const QString templates = scratch.filePath(QStringLiteral("Templates/"));
  QDir().mkpath(templates);
  TTemplateList list(templates);
  {
    TFormPrintTemplates window(list, -1, QString());
    // The preview step is called directly rather than waiting for its timer, so it has already run
    // when the window is grabbed.
    window.TimerSeeBigPreviewTimer();
    shot(window, QStringLiteral("templates_empty.png"));
  }

  // Three sheets made into templates by the renderer.
  struct Made {
    const char* name;
    bool landscape;
    int photos;
    int formats;
  };
  // Each entry gives a name, orientation, photo count and number of formats. "Смешанный", for
  // example, places 8 photos spread over 4 formats.
  const Made made[] = {{"Паспорт РФ на A4", false, 6, 1}, {"Визы альбомная", true, 8, 2}, {"Смешанный", false, 8, 4}};
  TPageFormat paper;
  paper.Name = QStringLiteral("Бумага A4");
  paper.Width = 210, paper.Height = 297;
  for (const Made& t : made) {
    // Clearing first makes each template start from an empty manager, so photos from the previous
    // entry do not carry over.
    actions.Clear();
    m.PageSettings().Portrait = !t.landscape;
    for (int i = 0; i < t.photos; ++i) {
      auto picture = std::make_unique<TIdsnapImage>();
      picture->SetIdsnap(&host.project);
      m.AddImage(std::move(picture));
    }
    // The order matters: show the print page, prepare the creator and its renderer, then show the
    // template page, before AddTemplate renders previews through the callback.
    actions.ShowPrintPage(false, false, false, false);
    list.InitTemplateCreator(program);
    actions.PrepareTemplateRenderer(*list.Renderer());
    actions.ShowTemplatePrintPage(*list.Renderer());
    TemplateSheet sheet;
    sheet.PrintManager = &m;
    sheet.Landscape = t.landscape;
    sheet.DPI = kDpi;
    sheet.CurrentFormat = &host.format;
    if (!list.AddTemplate(QString::fromUtf8(t.name), paper, sheet,
                          [&](bool fallback) { return actions.RenderTemplatePreview(*list.Renderer(), fallback); })) {
      err << "no previews for " << t.name << "\n";
      ++failures;
    }
    list.FinalTemplateCreator();
    // If no template exists yet, the format renumbering below is skipped.
    if (list.TemplateCount() == 0) continue;
    TTemplate& last = list.Templates.back();
    // Format Ids cycle from 1 to formats over the photos. With 8 photos and 4 formats they run
    // 1,2,3,4,1,2,3,4, and with 1 format every photo gets Id 1.
    for (size_t i = 0; i < last.TemplatePhotos.size(); ++i) {
      TFormatInfo& f = last.TemplatePhotos[i].PhotoFormat;
      f.Id = int32_t(1 + i % size_t(t.formats));
      f.Name = QStringLiteral("Формат %1").arg(f.Id);
    }
    list.FillTemplateFormatInfoLast();
  }
  {
    // Index 0 and the first template's name are passed. When the list is empty, the name is an
    // empty string.
    TFormPrintTemplates window(list, 0, list.TemplateCount() > 0 ? list.Templates[0].TemplateName : QString());
    window.resize(960, 720);
    // The window is shown and events are processed before the preview step, so it runs on the
    // laid-out 960×720 window. The shot then shows the window again.
    window.show();
    QApplication::processEvents();
    window.TimerSeeBigPreviewTimer();
    shot(window, QStringLiteral("templates_three.png"));
  }
  {
    TFormSaveTemplate window(list, QStringLiteral("Бумага A4"));
    shot(window, QStringLiteral("save_template.png"));
  }

  const QString design = scratch.filePath(QStringLiteral("Ads.data"));
  for (int layout = 1; layout <= 4; ++layout) {
    TFormAds window(design, program, nullptr);
    window.resize(1100, 640);
    // Layouts 3 and 4 use proportion index 1, and layouts 1 and 2 use index 3. ButtonAlign(layout)
    // is then clicked to pick the layout.
    window.ComboBoxProportions()->setCurrentIndex(layout == 3 || layout == 4 ? 1 : 3);
    window.ButtonAlign(layout)->click();
    shot(window, QStringLiteral("ads_layout%1.png").arg(layout));
  }
  // Any failed render or write makes the exit code 1.
  return failures == 0 ? 0 : 1;
}
