// The face evaluation: runs the editor's detection on hand-marked real
// portraits and their variants and prints what the user would get from the
// cascades (the fallback) and from the face library side by side.
//   idsnap_faceeval [--data DIR] [--truth FILE] [--program-dir DIR]
//                   [--engine both|fallback|library] [--list]
// --list prints every picture's errors (share of the eye distance for the
// eyes, of the head height for crown and chin; + means found too low).
// The head height runs from crown to chin; where the top edge cuts the head
// it is taken as twice the height from the eye line to the chin. Crown and
// cut count only the pictures whose crown shows.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <cstdio>

#include "face_eval.h"
#include "foundation/numeric_locale.h"

using namespace idsnap;
using namespace idsnap::faceeval;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: idsnap_faceeval [--data DIR] [--truth FILE] [--program-dir DIR] "
               "[--engine both|fallback|library] [--list]\n");
  return 2;
}

struct Column {
  QString title;
  Figures figures;
  double seconds = 0;
};

void PrintRow(const char* label, const std::vector<Column>& columns, int Figures::*count, int Figures::*of,
              double (Figures::*share)() const) {
  std::printf("%-28s", label);
  for (const Column& c : columns)
    std::printf("  %4d/%-4d %5.1f %%", c.figures.*count, c.figures.*of, (c.figures.*share)());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QString data = QStringLiteral(IDSNAP_FACEEVAL_DIR), truthPath = QStringLiteral(IDSNAP_FACEEVAL_TRUTH);
  QString programDir = QStringLiteral(IDSNAP_PROGRAM_DIR "/");
  QString engines = QStringLiteral("both");
  bool list = false;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--data") && hasValue)
      data = args[++i];
    else if (a == QLatin1String("--truth") && hasValue)
      truthPath = args[++i];
    else if (a == QLatin1String("--program-dir") && hasValue)
      programDir = args[++i] + QLatin1Char('/');
    else if (a == QLatin1String("--engine") && hasValue)
      engines = args[++i];
    else if (a == QLatin1String("--list"))
      list = true;
    else
      return Usage();
  }
  if (engines != QLatin1String("both") && engines != QLatin1String("fallback") && engines != QLatin1String("library"))
    return Usage();

  const TruthFile truth = ReadTruth(truthPath);
  if (!truth.error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(truth.error));
    return 1;
  }
  const DataSet set = LoadDataSet(data, truth.rows);
  if (!set.error.isEmpty()) {
    std::fprintf(stderr, "%s\nThe portraits come from scripts/install-deps.sh (scripts/fetch-faceeval.sh).\n",
                 qUtf8Printable(set.error));
    return 1;
  }
  QString error;
  const std::optional<CutRule> rule = FindCutRule(programDir, &error);
  if (!rule) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(error));
    return 1;
  }

  std::vector<std::pair<Engine, QString>> wanted;
  if (engines != QLatin1String("library")) wanted.push_back({Engine::Fallback, QStringLiteral("fallback")});
  if (engines == QLatin1String("library") || (engines == QLatin1String("both") && HasFaceLibrary(programDir)))
    wanted.push_back({Engine::Library, QStringLiteral("library")});

  std::vector<Column> columns;
  for (const auto& [engine, title] : wanted) {
    EngineScope scope(engine, programDir);
    if (!scope.Ok()) {
      std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(scope.Error()));
      return 1;
    }
    Column column{title, {}, 0};
    QElapsedTimer timer;
    timer.start();
    for (const Sample& s : set.samples) {
      const Outcome o = Evaluate(s, *rule);
      column.figures.Add(o);
      if (!list) continue;
      if (!o.found) {
        std::printf("%-8s %-44s not found\n", qUtf8Printable(title), qUtf8Printable(s.name));
        continue;
      }
      std::printf("%-8s %-44s eyes %5.3f  chin %+6.3f", qUtf8Printable(title), qUtf8Printable(s.name), o.eyeError,
                  o.chinError);
      if (o.hasCrown) std::printf("  crown %+6.3f  head %5.1f mm", o.crownError, o.headMm);
      std::printf("\n");
    }
    column.seconds = timer.elapsed() / 1000.0;
    columns.push_back(column);
  }

  std::printf("%d people, %d pictures (each original, turned ±6° on a grown canvas, tight, loosely bordered)\n",
              set.people, int(set.samples.size()));
  std::printf("cut: %s, %s, 35 × 45 mm, head %g–%g mm\n", qUtf8Printable(rule->format.Category),
              qUtf8Printable(rule->format.Name), rule->minMm, rule->maxMm);
  std::printf("%-28s", "");
  for (const Column& c : columns) std::printf("  %-18s", qUtf8Printable(c.title));
  std::printf("\n");
  PrintRow("found", columns, &Figures::found, &Figures::pictures, &Figures::Found);
  PrintRow("both eyes within 5 %", columns, &Figures::eyes5, &Figures::pictures, &Figures::Eyes5);
  PrintRow("both eyes within 10 %", columns, &Figures::eyes10, &Figures::pictures, &Figures::Eyes10);
  PrintRow("crown within 10 % of head", columns, &Figures::crown10, &Figures::withCrown, &Figures::Crown10);
  PrintRow("chin within 10 % of head", columns, &Figures::chin10, &Figures::pictures, &Figures::Chin10);
  PrintRow("head inside the cut's rule", columns, &Figures::cutInside, &Figures::withCrown, &Figures::CutInside);
  std::printf("%-28s", "seconds");
  for (const Column& c : columns) std::printf("  %-18.1f", c.seconds);
  std::printf("\n");
  return 0;
}
