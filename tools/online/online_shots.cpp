// Pictures of the online services' windows and the catalogue editor:
//   idsnap_online_shots [<folder>]   (the current folder by default)
// The update window checking, on the latest version and on a newer one with
// five news lines; the news with a picture; the review request; the formats
// update loading and with both lists; the catalogue editor's three pages and
// a preview that cannot be cut. Settings and data go to a temporary folder.
// Prints the path of every file written; exits non-zero when one fails.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include "editor/ui/online_windows.h"
#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "photo/ui/format_catalogue_editor.h"
#include "photo/ui/update_formats_dialog.h"

using namespace idsnap;

namespace {

// Shows the window and lets queued events run so that layout and painting are done before the
// grab. The path goes to stdout only on success. On failure it returns false at once and leaves
// the window shown; on success it hides the window so the next one is grabbed alone.
bool Save(QWidget& window, const QDir& dir, const QString& name) {
  window.show();
  QApplication::processEvents();
  const QString path = dir.filePath(name);
  if (!window.grab().save(path)) {
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
  }
  QTextStream(stdout) << path << "\n";
  window.hide();
  return true;
}

// Builds UTF-16 little-endian bytes behind the FF FE byte-order mark, low byte first for each
// QChar; for example 'A' (0x0041) becomes 0x41 0x00. Characters outside the BMP are already two
// QChars and are written as their two halves.
QByteArray Utf16File(const QString& text) {
  QByteArray bytes("\xFF\xFE", 2);
  for (const QChar c : text) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  return bytes;
}

// A 600 × 200 PNG held in memory: a diagonal gradient from blue at the top left to orange at the
// bottom right, with bold white text centred on it. The opaque fillRect covers the whole image, so
// the unfilled QImage leaves no stray pixels.
QByteArray NewsPicture() {
  QImage picture(600, 200, QImage::Format_ARGB32);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 600, 200);
  gradient.setColorAt(0, QColor(40, 110, 200));
  gradient.setColorAt(1, QColor(240, 160, 40));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("Sans"), 36, QFont::Bold));
  painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("−20%"));
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return png;
}

// The least host the catalogue editor needs. It gives a fixed country and format name and the data
// folder from the public field. The setters and UpdateFormatManager do nothing, and LogManager
// returns nullptr, so the editor gets no journal.
class ShotHost : public FormatsEditorHost {
 public:
  QString data;
  QString ActiveCountry() const override { return QStringLiteral("Россия"); }
  QString CurrentFormatName() const override { return QStringLiteral("Паспорт РФ"); }
  QString DataFolder() const override { return data; }
  void UpdateFormatManager() override {}
  void SetActiveCountry(const QString&) override {}
  void SetCurrentFormat(const TFormatInfo&) override {}
  TLogManager* LogManager() override { return nullptr; }
};

// A format in the host's country with the given width and height; every other field keeps its
// default.
std::unique_ptr<TFormatInfo> Format(const QString& name, float w, float h) {
  auto f = std::make_unique<TFormatInfo>();
  f->Name = name;
  f->Category = QStringLiteral("Россия");
  f->W = w;
  f->H = h;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen only when the caller has not chosen a platform, so a real display can still be
  // forced from the environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  // Russian as the default QLocale, whose decimal separator is the comma, as in the "31,5" typed
  // into the margins below.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  RaiseImageAllocationLimit();
  const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  // Without a usable temporary folder nothing is drawn and the exit code is 1.
  QTemporaryDir scratch;
  if (!scratch.isValid()) return 1;
  for (const char* sub : {"appdata", "config", "tmp", "data"}) QDir(scratch.path()).mkpath(QString::fromLatin1(sub));
  // Lives until main returns, so every window below reads and writes its settings under the
  // scratch folder.
  PathsOverride paths(QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR), scratch.filePath(QStringLiteral("appdata")),
                      scratch.filePath(QStringLiteral("config")), scratch.filePath(QStringLiteral("tmp")));
  // Trailing slash because file names are appended to this folder directly.
  const QString data = WithTrailingSlash(scratch.filePath(QStringLiteral("data")));
  // Each result is folded in with &=, so one failure makes the exit code 1 while the remaining
  // pictures are still made.
  bool ok = true;

  {
    // Each window's own download is started and dropped: the answers are given here.
    const auto quiet = [](TFormUpdate& window) {
      window.FormActivate();
      window.Fetcher().Cancel();
    };
    TFormUpdate checking(nullptr);
    quiet(checking);
    ok &= Save(checking, dir, QStringLiteral("update_checking.png"));
    TFormUpdate latest(nullptr);
    quiet(latest);
    // The answer is a success flag and the update file's bytes: the version on the first line,
    // then an empty line; in the newer case the news lines follow it.
    latest.ShowResult({true, Utf16File(QStringLiteral("8.25\r\n\r\n")), {}});
    ok &= Save(latest, dir, QStringLiteral("update_latest.png"));
    TFormUpdate newer(nullptr);
    quiet(newer);
    newer.ShowResult({true,
                      Utf16File(QStringLiteral("8.26\r\n\r\nБыстрее разметка лица\r\nНовые форматы виз\r\nПечать "
                                               "на рулонной бумаге\r\nИсправлены ошибки печати\r\nНовые костюмы")),
                      {}});
    ok &= Save(newer, dir, QStringLiteral("update_newer.png"));
  }
  {
    // Key=value header lines, then the news body between the BEGIN and END marker lines, all with
    // CRLF line ends as the other update texts.
    const QString text = QStringLiteral(
        "Active=1\r\nNewsID=12\r\nTitle=Скидка на Idsnap для студий\r\nButtonCaption=Подробнее\r\n"
        ">> BEGIN_NEWS_BLOCK\r\nДо конца месяца — скидка 20% на все версии программы для фотостудий.\r\n"
        ">> END_NEWS_BLOCK\r\n");
    // A null window counts as a failure and no news.png is written.
    if (auto news = MakeNewsWindow(nullptr, Utf16File(text), NewsPicture()))
      ok &= Save(*news, dir, QStringLiteral("news.png"));
    else
      ok = false;
    TFormReview review(nullptr);
    ok &= Save(review, dir, QStringLiteral("review.png"));
  }
  {
    // The user's catalogue has two formats. The maker's catalogue has the same two, with the
    // passport's top border set to 5, plus two more, so the two lists differ.
    TFormatManager user;
    user.AddFormat(Format(QStringLiteral("Паспорт РФ"), 35, 45));
    user.AddFormat(Format(QStringLiteral("Виза США"), 50.8f, 50.8f));
    user.SaveToFolder(data);
    TFormatManager maker;
    maker.AddFormat(Format(QStringLiteral("Паспорт РФ"), 35, 45))->BorderTop = 5;
    maker.AddFormat(Format(QStringLiteral("Виза США"), 50.8f, 50.8f));
    maker.AddFormat(Format(QStringLiteral("Виза Китая"), 33, 48));
    maker.AddFormat(Format(QStringLiteral("Вид на жительство"), 35, 45));
    const QString makerFolder = WithTrailingSlash(scratch.filePath(QStringLiteral("maker")));
    QDir().mkpath(makerFolder);
    maker.SaveToFolder(makerFolder);
    // The maker's saved formats file is read back and given to the window as if it were the
    // download; if it cannot be opened, the body is empty.
    QFile file(makerFolder + kFormatsFileName);
    file.open(QIODevice::ReadOnly);
    const QByteArray body = file.readAll();

    // Grabbed right after its download is cancelled, with no answer given, so the window stays in
    // its loading state.
    TFormUpdateFormat loading(nullptr, user, data);
    loading.FormActivate();
    loading.Fetcher().Cancel();
    ok &= Save(loading, dir, QStringLiteral("formats_update_loading.png"));
    TFormUpdateFormat lists(nullptr, user, data);
    lists.FormActivate();
    lists.Fetcher().Cancel();
    lists.show();
    lists.ShowResult({true, body, {}});
    ok &= Save(lists, dir, QStringLiteral("formats_update_lists.png"));

    ShotHost host;
    // Set before the editor is built from the host.
    host.data = data;
    TFormFormats editor(host);
    const char* pages[] = {"formats_editor_main.png", "formats_editor_corner.png", "formats_editor_more.png"};
    // Indices 0 to 2 match the three names in pages.
    for (int i = 0; i < 3; ++i) {
      editor.PageControl->setCurrentIndex(i);
      ok &= Save(editor, dir, QString::fromLatin1(pages[i]));
    }
    // Back to the first page for the preview picture.
    editor.PageControl->setCurrentIndex(0);
    // Margins that leave no room for the head: the cut fails.
    editor.EditBorderBottom->setText(QStringLiteral("31,5"));
    editor.EditBorderTop->setText(QStringLiteral("31,5"));
    editor.CheckBoxGray->setChecked(true);
    ok &= Save(editor, dir, QStringLiteral("formats_editor_preview_error.png"));
  }
  return ok ? 0 : 1;
}
