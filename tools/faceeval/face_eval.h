// The face evaluation: real portraits with hand-marked truth, their generated
// variants, and the figures of the editor's own detection call on them. Shared
// by the evaluation tool and the floor test.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/bitmap32.h"
#include "photo/types.h"

namespace idsnap::faceeval {

struct Point {
  double x = 0, y = 0;
};

// One hand-marked portrait: pupil centres (the picture's left eye first),
// the top of the hair or headwear (none when the top edge cuts the head) and
// the bottom of the chin or of a full beard, in pixels of the picture.
struct Truth {
  QString picture;  // relative to the data folder
  Point left, right;
  std::optional<Point> crown;
  Point chin;
};

struct TruthFile {
  std::vector<Truth> rows;
  QString error;  // empty when read whole
};
// Tab-separated: picture, left x, y, right x, y, crown x, y ("-" for both when
// cut), chin x, y, then free notes; "#" starts a comment line.
TruthFile ReadTruth(const QString& path);

// One picture the detection is run on.
struct Sample {
  QString name;  // picture and variant
  Bitmap32 bitmap;
  Truth truth;
};

// The original and its variants: turned a few degrees on a grown canvas
// (the sign alternates with index), a tight crop about the head and a loose,
// uneven border. The truth goes along with each transform.
std::vector<Sample> MakeVariants(const Bitmap32& original, const Truth& truth, int index);

// Loads every picture of the truth file from dataDir with its variants.
struct DataSet {
  std::vector<Sample> samples;
  int people = 0;
  QString error;  // a picture missing or unreadable
};
DataSet LoadDataSet(const QString& dataDir, const std::vector<Truth>& truth);

// The cut the head-size figure uses: a 35 × 45 mm format of the catalogue
// whose text sets a head height range in millimetres.
struct CutRule {
  TFormatInfo format;
  double minMm = 0, maxMm = 0;
};
// From the program folder's catalogue; empty with error when none fits.
std::optional<CutRule> FindCutRule(const QString& programDir, QString* error);

// What one detection got right.
struct Outcome {
  bool found = false;
  bool eyes5 = false, eyes10 = false;
  bool hasCrown = false;  // the truth has a crown: counts for crown and cut
  bool crown10 = false, chin10 = false, cutInside = false;
  double eyeError = 0;    // worse eye, share of the eye distance
  double crownError = 0;  // share of the head height, signed (+: found too low)
  double chinError = 0;
  double headMm = 0;  // true head height in the cut made from the found marks
};
// Runs the editor's DetectFace on the sample and scores it.
Outcome Evaluate(const Sample& sample, const CutRule& rule);

struct Figures {
  int pictures = 0, withCrown = 0;
  int found = 0, eyes5 = 0, eyes10 = 0, crown10 = 0, chin10 = 0, cutInside = 0;
  void Add(const Outcome& o);
  // Percentages; crown and cut over the pictures whose truth has a crown.
  double Found() const { return Share(found, pictures); }
  double Eyes5() const { return Share(eyes5, pictures); }
  double Eyes10() const { return Share(eyes10, pictures); }
  double Crown10() const { return Share(crown10, withCrown); }
  double Chin10() const { return Share(chin10, pictures); }
  double CutInside() const { return Share(cutInside, withCrown); }
  static double Share(int n, int of) { return of == 0 ? 0 : 100.0 * n / of; }
};

// Which detection engine DetectFace uses: the cascades alone (a private
// program folder holding only them) or the face library of programDir.
enum class Engine { Fallback, Library };

// Points the editor's detection at the engine for its lifetime. Ok() false
// (with the reason) when the engine cannot be had.
class EngineScope {
 public:
  EngineScope(Engine engine, const QString& programDir);
  ~EngineScope();
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;
  bool Ok() const { return error_.isEmpty(); }
  const QString& Error() const { return error_; }

 private:
  struct Private;
  std::unique_ptr<Private> d_;
  QString error_;
};

// Whether the program folder holds the face library.
bool HasFaceLibrary(const QString& programDir);

}  // namespace idsnap::faceeval
