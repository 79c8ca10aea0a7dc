// Renders the format picker (the country list with recent formats, a search,
// a search without hits) and the document-type balloon into PNG files:
//   QT_QPA_PLATFORM=offscreen idsnap_picker_screenshot [folder]
// The catalogue is the built "Data/Formats.data" of this build's program
// folder; settings and data go to a temporary folder, never the user's.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "foundation/application_settings.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "photo/format_manager.h"
#include "photo/ui/format_picker.h"

using namespace idsnap;

namespace {

// One object serves as both hosts the picker needs. It holds the loaded catalogue, the current
// format and a fixed active country, and it reports the crop step as csFinish. Every other
// callback does nothing.
class Host : public FormatPickerHost, public PrintPageFormatHost {
 public:
  TFormatManager manager;
  TFormatInfo format;
  QString country = QStringLiteral("Россия");

  TFormatManager& FormatManager() override { return manager; }
  QString ActiveCountry() const override { return country; }
  TFormatInfo& Format() override { return format; }
  void UpdateFormat() override {}
  TCropStep CropStep() const override { return csFinish; }
  void SetModifiedProject() override {}
  void FocusProjectPages() override {}
  void ClearPrintView() override {}
  void ChangeImageFormat(const TFormatInfo&) override {}
};

// Always reports icon index 1 and ignores changes to it, so the balloon draws with that index.
class Balloon : public TypeDocsHost {
 public:
  int32_t IconIndex() const override { return 1; }
  void SetIconIndex(int32_t) override {}
};

// Paints the grabbed widget over an opaque filled card and prints whether the PNG was written. It
// returns the result so main can add it to ok.
bool Save(QWidget& widget, const QString& path) {
  // A white card behind the picture, so translucent parts read on any viewer.
  const QPixmap shot = widget.grab();
  QImage card(shot.size(), QImage::Format_ARGB32);
  card.fill(QColor(90, 98, 110));
  QPainter p(&card);
  p.drawPixmap(0, 0, shot);
  p.end();
  const bool ok = card.save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qUtf8Printable(path));
  return ok;
}

// A linear scan that matches both Category and Name, and returns nullptr when no format has both.
TFormatInfo* Find(TFormatManager& manager, const QString& country, const QString& name) {
  for (const auto& f : manager.Formats())
    if (f->Category == country && f->Name == name) return f.get();
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);

  // The override stays alive until main returns. It reads the program folder from the build and
  // puts appdata, config and tmp inside the scratch folder, which is removed on exit.
  QTemporaryDir scratch;
  if (!scratch.isValid()) return 1;
  PathsOverride paths(QStringLiteral(IDSNAP_PROGRAM_DIR), scratch.filePath(QStringLiteral("appdata")),
                      scratch.filePath(QStringLiteral("config")), scratch.filePath(QStringLiteral("tmp")));
  // Caps the recent list at 5.
  ApplicationSettings().MaxRecentsCount = 5;

  Host host;
  host.manager.LoadFromFolder(QStringLiteral(IDSNAP_PROGRAM_DIR "/Data"), kFormatsFileName);
  // Zero formats covers both a failed load and an empty catalogue. LastErr carries the reason.
  if (host.manager.GetCountFormats() == 0) {
    std::fprintf(stderr, "no catalogue in %s/Data (%s)\n", IDSNAP_PROGRAM_DIR, qUtf8Printable(host.manager.LastErr()));
    return 1;
  }
  // Recent choices, one of them of another country.
  for (auto [country, name] : {std::pair{"Германия", "Шенгенская виза"}, std::pair{"Россия", "Военный билет"},
                               std::pair{"Россия", "Паспорт РФ"}})
    host.manager.AddRecentFormat(Find(host.manager, QString::fromUtf8(country), QString::fromUtf8(name)));
  // If the passport is not found, host.format keeps its default value.
  if (TFormatInfo* current = Find(host.manager, QStringLiteral("Россия"), QStringLiteral("Паспорт РФ")))
    host.format.Assing(current);

  // ok is combined with &=, so every picture is still attempted after a failure, and the exit code
  // is 1 if any of them failed.
  bool ok = true;
  // The same host fills both roles.
  TFormSelectFormats picker(host, host);
  picker.Popup(PickerSender::MainForm, QPoint(40, 40));
  // Lets the queued layout and paint run before the grab.
  app.processEvents();
  ok &= Save(picker, out + QStringLiteral("/picker.png"));

  picker.SearchEdit()->setText(QStringLiteral("виза"));
  // Selects the first row so that the picture shows a highlighted result.
  picker.ListFormats()->setCurrentRow(0);
  app.processEvents();
  ok &= Save(picker, out + QStringLiteral("/picker_search.png"));

  picker.SearchEdit()->setText(QStringLiteral("загранпаспорт США"));
  app.processEvents();
  ok &= Save(picker, out + QStringLiteral("/picker_not_found.png"));
  // Hidden so that only the balloon is open when it is drawn.
  picker.hide();

  Balloon balloonHost;
  TFormTypeDocs balloon(balloonHost);
  balloon.show();
  // Called after show, once the balloon exists on screen.
  balloon.UpdateSelectFormat();
  app.processEvents();
  ok &= Save(balloon, out + QStringLiteral("/type_docs.png"));
  return ok ? 0 : 1;
}
