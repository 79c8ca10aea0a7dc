// Pictures of the client base windows, for people to look at:
//   idsnap_client_shots [<folder>]   (the current folder by default)
// The add window over a sample portrait, and "База клиентов" with three
// clients as thumbnails, as a table, searched, and empty. Prints the path of
// every file written; exits non-zero when one fails.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/settings_store.h"
#include "photo/format_manager.h"
#include "photo/idsnap_project.h"
#include "print/client_base.h"
#include "print/ui/client_base_windows.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

// The base window only reaches the editor when a photo is loaded; these
// pictures never load one.
class QuietHost : public ClientBaseHost {
 public:
  // Each call hands back the host's own member, so the add window and both base views work on one
  // project, one format list and one format.
  TIdsnapProject& IdsnapProject() override { return project; }
  MarkupStarter* Markup() override { return nullptr; }
  TFormatManager& FormatManager() override { return formats; }
  TFormatInfo& Format() override { return format; }
  void UpdateFormat() override {}
  void SetModifiedProject(bool) override {}
  // Loading a client's picture through this host always reports failure, and the other actions do
  // nothing.
  BaseLoadResult LoadProjImageFile(const QString&) override { return BaseLoadResult::Failed; }
  void ShowPage(int) override {}
  void PageControlMainChange() override {}
  void ShowLoadedPhoto() override {}
  void SetRotateSilently(double) override {}
  void LockWindowUpdates() override {}
  void UnlockWindowUpdates() override {}
  void ShowCroppedPhoto(const Bitmap32*) override {}

  TIdsnapProject project;
  TFormatManager formats;
  TFormatInfo format;
};

// Each channel becomes three parts picture and one part tint: red 200 under a tint of 255 gives
// (600 + 255) / 4 = 213. Pixels are written with qRgb, so the result is opaque even though the
// format is ARGB32.
QImage Tinted(const QImage& image, QColor tint) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      line[x] = qRgb((qRed(line[x]) * 3 + tint.red()) / 4, (qGreen(line[x]) * 3 + tint.green()) / 4,
                     (qBlue(line[x]) * 3 + tint.blue()) / 4);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  RaiseImageAllocationLimit();
  QLocale::setDefault(QLocale(QLocale::Russian));
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  QTemporaryDir temp;
  // Settings that the base view reads and writes go to a store in the temporary folder.
  SettingsStore store(temp.filePath(QStringLiteral("config")));
  const QString folder = temp.filePath(QStringLiteral("Clients/"));
  QDir().mkpath(folder);

  const QImage portrait(QStringLiteral(IDSNAP_SAMPLE_PICTURE));
  // Without the sample portrait nothing is drawn, and the tool exits with 2, apart from the 1 used
  // for a failed save.
  if (portrait.isNull()) return 2;
  const QString source = temp.filePath(QStringLiteral("portrait.png"));
  // The portrait is written out as a file so that the project and each client's photo record have
  // a source path to name.
  portrait.save(source);

  int failures = 0;
  // Each picture is taken after the window is shown and pending events have run, so layout and
  // painting are done first. A failed save counts toward the exit code.
  auto shot = [&](QWidget& w, const QString& name) {
    w.show();
    QApplication::processEvents();
    const QString path = out.filePath(name);
    if (w.grab().save(path)) {
      QTextStream(stdout) << path << '\n';
    } else {
      ++failures;
    }
  };

  QuietHost host;
  host.project.SetEnableCalibration(false);
  host.project.SetSrcFile(source);
  host.format.Name = QStringLiteral("Паспорт РФ");
  // The portrait's marks, so the add window shows the cut photo.
  host.project.SetFormat(host.format);
  // Eye centres, top and bottom borders and the centre line, all in the portrait's pixels.
  TCropInfo marks;
  marks.LeftEye = {228, 168};
  marks.RightEye = {290, 168};
  marks.TopBorder = 78;
  marks.BottomBorder = 282;
  marks.CenterX = 259;
  host.project.SetPreviewCropInfo(marks);

  TClientBase base;
  base.LoadUserDB(folder + kClientsFile);
  {
    TFormBaseAdd add(base, host.project, host.format);
    add.EditFIO()->setText(QStringLiteral("Петрова Анна Сергеевна"));
    shot(add, QStringLiteral("clients_add.png"));
  }
  {
    // A second base, read from the same file before any client is added, gives the empty view.
    TClientBase empty;
    empty.LoadUserDB(folder + kClientsFile);
    TFormUserBaseView view(empty, host, store);
    shot(view, QStringLiteral("clients_empty.png"));
  }

  const struct {
    const char* name;
    const char* format;
    QColor tint;
  } clients[] = {{"Петрова Анна Сергеевна", "Паспорт РФ", QColor(255, 230, 200)},
                 {"Иванов Пётр Алексеевич", "Виза США", QColor(200, 220, 255)},
                 {"Константинопольская Мария Владимировна", "Загранпаспорт", QColor(220, 255, 220)}};
  for (const auto& c : clients) {
    const Bitmap32 picture(Tinted(portrait, c.tint));
    // The cut stands in for the cropped photo: a 400 × 512 slice of the portrait starting at x 56,
    // tinted like the full picture.
    const Bitmap32 cut(Tinted(portrait.copy(56, 0, 400, 512), c.tint));
    TFormatInfo format;
    format.Name = QString::fromUtf8(c.format);
    NewClientPhoto photo;
    photo.SrcPath = source;
    photo.SrcPhoto = &picture;
    photo.ResultPhoto = &cut;
    photo.FormatPhoto = &format;
    base.AddNewUser(QString::fromUtf8(c.name));
    base.AddNewUserPhotos(photo, -1);
  }
  // The index is written to its file before the view is opened.
  base.SaveUserDB(base.IndexFileName());
  {
    TFormUserBaseView view(base, host, store);
    shot(view, QStringLiteral("clients_thumbnails.png"));
    // The checkbox switches the view to a table. It is switched back so the search picture shows
    // thumbnails.
    view.CheckBoxTable()->setChecked(true);
    shot(view, QStringLiteral("clients_table.png"));
    view.CheckBoxTable()->setChecked(false);
    view.EditSearch()->setText(QStringLiteral("анна"));
    // FillData runs once the search text is in place, before the picture is taken.
    view.FillData();
    shot(view, QStringLiteral("clients_searched.png"));
  }
  // Exits 0 only when every save succeeded.
  return failures == 0 ? 0 : 1;
}
