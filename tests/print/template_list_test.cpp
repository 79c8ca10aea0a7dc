// The print templates: their file, the format summary, deleting, and the
// renderer that makes the previews on the sample photo.
#include "print/template_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <utility>

#include "foundation/paths.h"
#include "foundation/project_file.h"
#include "photo/idsnap_project.h"
#include "print_page_fixture.h"

namespace idsnap::print::test {
namespace {

TFormatInfo SlotFormat(int32_t id, const QString& name) {
  // Every slot format is 300 × 400 pixels and differs only by its id and name.
  TFormatInfo f = PixelFormat(name, 300, 400);
  f.Id = id;
  return f;
}

// Each entry of places is a format id with a point: the point's X goes to ImageTop and its Y to
// ImageLeft, the swap that the stored keys below show.
TTemplate MakeTemplate(const QString& name, int32_t dpi, std::vector<std::pair<int32_t, TPoint>> places) {
  TTemplate t;
  t.TemplateName = name;
  t.Preview = QStringLiteral("ABCDEFGHJKLMN12");
  t.DPI = dpi;
  t.PageRotate = true;
  t.UseADS = true;
  // Fractional values check that the advert rectangle survives the file as floats.
  t.AdsRect = {10.5, 20, 310.5, 120};
  t.PageFormat.Name = name + QStringLiteral(" paper");
  t.PageFormat.Width = 100;
  t.PageFormat.Height = 150;
  t.PageFormat.IsLandscape = true;
  for (auto [id, at] : places) {
    TTemplatePhotos slot;
    slot.PhotoFormat = SlotFormat(id, QStringLiteral("F%1").arg(id));
    slot.ImageTop = at.X;
    slot.ImageLeft = at.Y;
    slot.Angle = 90;
    t.TemplatePhotos.push_back(slot);
  }
  return t;
}

class TemplateListTest : public PrintPageTest {
 protected:
  void SetUp() override {
    PrintPageTest::SetUp();
    folder_ = TempPath(QStringLiteral("appdata/Templates/"));
    ASSERT_TRUE(QDir().mkpath(folder_));
    list_ = std::make_unique<TTemplateList>(folder_);
  }
  QString File() const { return list_->TemplatesFileName(); }
  // Writes one byte so that a file exists at the path, for the deletion checks.
  void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }

  QString folder_;
  std::unique_ptr<TTemplateList> list_;
};

TEST_F(TemplateListTest, FileKeepsEveryFieldAndTheSwappedSlotNames) {
  list_->Templates.push_back(MakeTemplate(QStringLiteral("Один"), 300, {{7, {100, 200}}, {8, {500, 600}}}));
  ASSERT_EQ(list_->SaveTemplates(File()), FileOutcome::Done);

  // The slot keys as stored: "ImageTop" holds x.
  TProjectFile raw;
  raw.SetFileName(File());
  raw.OpenFile(true);
  const TElementDocXML* root = raw.GetRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), QStringLiteral("TemplateList"));
  const TElementDocXML* t0 = root->Element(0);
  EXPECT_EQ(t0->Name(), QStringLiteral("Template_0"));
  QStringList keys;
  // The template's keys are stored in this fixed order; the check compares the whole list.
  for (qsizetype i = 0; i < t0->Count(); ++i) keys << t0->Element(i)->Name();
  EXPECT_EQ(keys, (QStringList{"TemplateName", "Preview", "UseAds", "Top", "Left", "Right", "Bottom", "PageRotate",
                               "DPI", "PageFormat", "TemplatePhotos"}));
  // Slot names count from zero, so TempPhoto_Num_1 is the second slot, placed at {500, 600}: its
  // ImageTop holds 500, the X.
  const TElementDocXML* slot = TProjectFile::FindTag(TProjectFile::FindTag(t0, u"TemplatePhotos"), u"TempPhoto_Num_1");
  ASSERT_TRUE(slot);
  EXPECT_EQ(raw.ReadInteger(slot, u"ImageTop", -1), 500);
  EXPECT_EQ(raw.ReadInteger(slot, u"ImageLeft", -1), 600);
  raw.CloseFile();

  // A separate list loads the file, so nothing comes from memory.
  TTemplateList again(folder_);
  ASSERT_EQ(again.LoadTemplates(File()), FileOutcome::Done);
  ASSERT_EQ(again.TemplateCount(), 1);
  const TTemplate& t = again.Templates[0];
  EXPECT_EQ(t.TemplateName, QStringLiteral("Один"));
  EXPECT_EQ(t.DPI, 300);
  EXPECT_TRUE(t.PageRotate);
  EXPECT_TRUE(t.UseADS);
  EXPECT_EQ(t.AdsRect, (FloatRect{10.5, 20, 310.5, 120}));
  EXPECT_TRUE(t.PageFormat.IsLandscape);
  EXPECT_EQ(t.PageFormat.Name, QStringLiteral("Один paper"));
  ASSERT_EQ(t.PhotoCount(), 2);
  EXPECT_EQ(t.TemplatePhotos[1].ImageTop, 500);
  EXPECT_EQ(t.TemplatePhotos[1].ImageLeft, 600);
  EXPECT_EQ(t.TemplatePhotos[1].Angle, 90);
  EXPECT_EQ(t.TemplatePhotos[1].PhotoFormat.Id, 8);
  EXPECT_EQ(t.TemplatePhotos[1].PhotoFormat.Name, QStringLiteral("F8"));
}

TEST_F(TemplateListTest, ResolutionOfNothingOrBelowReadsAs600) {
  // A stored resolution of 0 or a negative one loads as 600.
  for (int32_t stored : {0, -300}) {
    // Clear leaves one template per round, so Templates[0] is always the one just saved.
    list_->Clear();
    list_->Templates.push_back(MakeTemplate(QStringLiteral("t"), stored, {{1, {10, 20}}}));
    ASSERT_EQ(list_->SaveTemplates(File()), FileOutcome::Done);
    ASSERT_EQ(list_->LoadTemplates(File()), FileOutcome::Done);
    EXPECT_EQ(list_->Templates[0].DPI, 600) << stored;
  }
}

TEST_F(TemplateListTest, DamagedOrMissingFilesAndFailedWrites) {
  // A path that does not exist gives Missing; a file of plain bytes gives Failed and leaves the
  // list empty.
  EXPECT_EQ(list_->LoadTemplates(folder_ + QStringLiteral("none.data")), FileOutcome::Missing);
  {
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a data file at all, just bytes");
  }
  EXPECT_EQ(list_->LoadTemplates(File()), FileOutcome::Failed);
  EXPECT_EQ(list_->TemplateCount(), 0);

  // An empty path and a path in a folder that does not exist both give Missing.
  EXPECT_EQ(list_->SaveTemplates(QString()), FileOutcome::Missing);
  EXPECT_EQ(list_->SaveTemplates(TempPath(QStringLiteral("no/such/folder/Templates.data"))), FileOutcome::Missing);
  // A folder where the file should be: the write fails and says so.
  idsnap::test::ScopedPrompts prompts;
  ASSERT_TRUE(QDir().mkpath(folder_ + QStringLiteral("Blocked.data")));
  EXPECT_EQ(list_->SaveTemplates(folder_ + QStringLiteral("Blocked.data")), FileOutcome::Failed);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, FileNotWrittenText(folder_ + QStringLiteral("Blocked.data")));
}

// A template whose paper no sheet can be made of would add that paper when
// applied: the list leaves it out and names it, as the paper list does.
TEST_F(TemplateListTest, ATemplateOnAPaperBeyondTheLargestIsLeftOutAndNamed) {
  // Each unit has a paper that is kept and one that is refused; the name of each case also serves
  // as the template's name.
  const struct {
    const char* name;
    TUnits units;
    float width, height;
    bool kept;
  } cases[] = {
      {"30000 px", unPixels, 30000, 30000, false}, {"10157 px", unPixels, 10157, 10157, true},
      {"431 mm high", unMm, 210, 431, false},      {"430 mm", unMm, 430, 430, true},
      {"17.5 in wide", unInch, 17.5f, 11, false},  {"17 in", unInch, 17, 17, true},
  };
  QStringList kept, expected;
  for (const auto& c : cases) {
    TTemplate t = MakeTemplate(QString::fromUtf8(c.name), 600, {{1, {0, 0}}});
    t.PageFormat.Units = c.units;
    t.PageFormat.Width = c.width;
    t.PageFormat.Height = c.height;
    list_->Templates.push_back(t);
    // Kept names are expected in their original order; each refused template is expected as a
    // message naming the template and its paper.
    if (c.kept)
      kept << t.TemplateName;
    else
      expected << kMsgTemplateRefused.arg(t.TemplateName, t.PageFormat.Name);
  }
  ASSERT_EQ(list_->SaveTemplates(File()), FileOutcome::Done);

  QStringList refused;
  ASSERT_EQ(list_->LoadTemplates(File(), &refused), FileOutcome::Done);
  QStringList loaded;
  for (const TTemplate& t : list_->Templates) loaded << t.TemplateName;
  EXPECT_EQ(loaded, kept);
  EXPECT_EQ(refused, expected);
  // The kept templates still get their format summaries: the first has one slot, so its count is
  // 1.
  EXPECT_EQ(list_->Templates[0].GetFormatCount(-1, true), QStringLiteral("1")) << "summaries still made";
  // Without a list for the refused names, loading still succeeds and leaves out the same
  // templates.
  ASSERT_EQ(list_->LoadTemplates(File()), FileOutcome::Done) << "no list to name them in";
  EXPECT_EQ(list_->TemplateCount(), kept.size());
}

TEST_F(TemplateListTest, SummaryPutsTheLargestFormatFirst) {
  list_->Templates.push_back(MakeTemplate(
      QStringLiteral("t"), 300, {{1, {0, 0}}, {2, {0, 0}}, {1, {0, 0}}, {2, {0, 0}}, {2, {0, 0}}, {2, {0, 0}}}));
  list_->FillTemplateFormatInfoLast();
  const TTemplate& t = list_->Templates[0];
  // The summary holds two entries, sorted by count, so F2 with 4 comes before F1 with 2. Index -1
  // with the flag set gives the number of formats, 2, and the total of photos, 6. An index past
  // the end gives an empty name.
  ASSERT_EQ(t.FormatInformation.size(), 2u);
  EXPECT_EQ(t.GetFormatName(0, false), QStringLiteral("F2"));
  EXPECT_EQ(t.GetFormatCount(0, false), QStringLiteral("4"));
  EXPECT_EQ(t.GetFormatName(1, false), QStringLiteral("F1"));
  EXPECT_EQ(t.GetFormatCount(1, false), QStringLiteral("2"));
  EXPECT_EQ(t.GetFormatName(-1, true), QStringLiteral("2"));
  EXPECT_EQ(t.GetFormatCount(-1, true), QStringLiteral("6"));
  EXPECT_EQ(t.GetFormatName(0, true), QStringLiteral("1"));
  EXPECT_EQ(t.GetFormatCount(0, true), QStringLiteral("2"));
  EXPECT_EQ(t.GetFormatName(2, false), QString());
  // The word for formats follows Russian plural rules: 2 and 5 take different forms, and 1 takes
  // the singular.
  EXPECT_EQ(TemplateAppliedText(QStringLiteral("A4"), t), QStringLiteral("Применен шаблон A4 - 2 формата и 6 фото"));

  TTemplate five = MakeTemplate(QStringLiteral("five"), 300, {});
  for (int id = 1; id <= 5; ++id) five.FormatInformation.push_back({id, QString::number(id), 1});
  EXPECT_EQ(TemplateAppliedText(QStringLiteral("A4"), five),
            QStringLiteral("Применен шаблон A4 - 5 форматов и 5 фото"));
  TTemplate one = MakeTemplate(QStringLiteral("one"), 300, {});
  one.FormatInformation.push_back({1, QStringLiteral("x"), 3});
  EXPECT_EQ(TemplateAppliedText(QStringLiteral("A4"), one), QStringLiteral("Применен шаблон A4 - 1 формат и 3 фото"));
}

TEST_F(TemplateListTest, NamesMatchWithLetterCase) {
  // Lookup needs the exact name: a different letter case or a trailing space finds nothing.
  list_->Templates.push_back(MakeTemplate(QStringLiteral("Паспорт"), 300, {}));
  EXPECT_TRUE(list_->FindByName(QStringLiteral("Паспорт")));
  EXPECT_FALSE(list_->FindByName(QStringLiteral("паспорт")));
  EXPECT_FALSE(list_->FindByName(QStringLiteral("Паспорт ")));
}

TEST_F(TemplateListTest, DeletingTheFirstKeepsTheOthersAndOnlyOwnPreviews) {
  for (const char* name : {"a", "b", "c"})
    list_->Templates.push_back(MakeTemplate(QString::fromLatin1(name), 300, {{1, {10, 20}}}));
  // Only a and b get their own stems, and b's fields are changed so that its move into place 0 can
  // be checked field by field.
  list_->Templates[0].Preview = QStringLiteral("AAAAAAAAAAAAAAA");
  list_->Templates[1].Preview = QStringLiteral("BBBBBBBBBBBBBBB");
  list_->Templates[1].DPI = 450;
  list_->Templates[1].PageFormat.Name = QStringLiteral("B paper");
  list_->Templates[1].TemplatePhotos[0].ImageTop = 77;
  // A stem that reaches outside the folder names nothing.
  list_->Templates[2].Preview = QStringLiteral("../outside");
  // The files of a, one of b, and one file a level above the Templates folder, which the stem
  // ../outside would reach.
  for (const QString& f : {folder_ + "AAAAAAAAAAAAAAA.jpg", folder_ + "AAAAAAAAAAAAAAA_small.png",
                           folder_ + "BBBBBBBBBBBBBBB.jpg", TempPath("appdata/outside.jpg")})
    Touch(f);
  // A copy of b taken before deleting, to compare its page format afterwards.
  const TTemplate second = list_->Templates[1];

  // Deleting a removes both of a's preview files and leaves b's.
  list_->DeleteTemplateByNum(0);
  ASSERT_EQ(list_->TemplateCount(), 2);
  const TTemplate& b = list_->Templates[0];
  EXPECT_EQ(b.TemplateName, QStringLiteral("b"));
  EXPECT_EQ(b.DPI, 450);
  EXPECT_EQ(b.PageFormat, second.PageFormat);
  EXPECT_EQ(b.PageRotate, second.PageRotate);
  EXPECT_EQ(b.TemplatePhotos[0].ImageTop, 77);
  EXPECT_FALSE(QFile::exists(folder_ + "AAAAAAAAAAAAAAA.jpg"));
  EXPECT_FALSE(QFile::exists(folder_ + "AAAAAAAAAAAAAAA_small.png"));
  EXPECT_TRUE(QFile::exists(folder_ + "BBBBBBBBBBBBBBB.jpg"));

  // For the stem reaching outside the folder no preview file is named, so deleting its template
  // leaves outside.jpg in place.
  EXPECT_TRUE(list_->BigPreviewFile(list_->Templates[1]).isEmpty());
  list_->DeleteTemplateByNum(1);
  EXPECT_TRUE(QFile::exists(TempPath("appdata/outside.jpg")));
  // Indexes out of range, 5 and -1, change nothing.
  list_->DeleteTemplateByNum(5);
  list_->DeleteTemplateByNum(-1);
  EXPECT_EQ(list_->TemplateCount(), 1);
}

TEST_F(TemplateListTest, ATemplateSavedAt300IsAppliedAt600Doubled) {
  // The template is saved at 300 dpi with places {100, 40} and {700, 900}; with rotation and
  // angles zeroed, only scaling changes the positions.
  list_->Templates.push_back(MakeTemplate(QStringLiteral("t"), 300, {{1, {100, 40}}, {2, {700, 900}}}));
  list_->Templates[0].PageRotate = false;
  list_->Templates[0].TemplatePhotos[0].Angle = 0;
  list_->Templates[0].TemplatePhotos[1].Angle = 0;
  ASSERT_EQ(list_->SaveTemplates(File()), FileOutcome::Done);
  ASSERT_EQ(list_->LoadTemplates(File()), FileOutcome::Done);
  // The sheet runs at 600 dpi, twice the template's 300, so every coordinate doubles: {100, 40}
  // becomes {200, 80} and {700, 900} becomes {1400, 1800}.
  StartAt(600);
  actions_->SetTemplates(list_.get());
  actions_->SetTemplateApplyed(true);
  actions_->SetTemplateNum(0);
  actions_->GenerateTemplateImages(list_->Templates[0], true);
  ASSERT_EQ(Manager().GetImageCount(), 2);
  // x comes from "ImageTop", y from "ImageLeft".
  EXPECT_EQ(Manager().GetImage(0)->Position(), (TPoint{200, 80}));
  EXPECT_EQ(Manager().GetImage(1)->Position(), (TPoint{1400, 1800}));
}

// The renderer on a sample photo of ours, and the two previews.
class TemplateRendererTest : public TemplateListTest {
 protected:
  void SetUp() override {
    TemplateListTest::SetUp();
    // The sample photo is written under the program folder, where the template creator looks for
    // kTemplateSample.
    program_ = Paths::ProgramDir();
    // Paths are joined by plain concatenation, so the folder must end with a slash.
    if (!program_.endsWith(QLatin1Char('/'))) program_ += QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(program_ + QStringLiteral("Res/Samples")));
    QImage sample(700, 560, QImage::Format_RGB32);
    sample.fill(QColor(200, 180, 160));
    ASSERT_TRUE(sample.save(program_ + kTemplateSample, "JPG"));
  }
  // Builds a sheet from the fixture's manager, the global DPI and format_, and adds a template on
  // paper format 1. The callback renders the preview through the renderer, and AddTemplate's
  // result is returned.
  bool Add(const QString& name) {
    TemplateRenderer* r = list_->Renderer();
    TemplateSheet sheet;
    sheet.PrintManager = &Manager();
    sheet.DPI = ApplicationSettings().GlobalDPI;
    sheet.CurrentFormat = &format_;
    return list_->AddTemplate(name, *papers_.GetFormat(1), sheet,
                              [&](bool fallback) { return actions_->RenderTemplatePreview(*r, fallback); });
  }
  QString program_;
};

TEST_F(TemplateRendererTest, PreviewsFitTheirBoxesAt300Dpi) {
  // The order the renderer needs: InitTemplateCreator, PrepareTemplateRenderer,
  // ShowTemplatePrintPage, then the add, and FinalTemplateCreator last.
  list_->InitTemplateCreator(program_);
  actions_->PrepareTemplateRenderer(*list_->Renderer());
  actions_->ShowTemplatePrintPage(*list_->Renderer());
  // The renderer's manager holds one image for each image on the sheet.
  ASSERT_EQ(list_->Renderer()->Manager->GetImageCount(), Manager().GetImageCount());
  ASSERT_TRUE(Add(QStringLiteral("A4 на четыре")));
  list_->FinalTemplateCreator();
  ASSERT_EQ(list_->TemplateCount(), 1);
  const TTemplate& t = list_->Templates[0];
  EXPECT_TRUE(IsPreviewStem(t.Preview)) << t.Preview.toStdString();
  // Templates are stored at 300 dpi.
  EXPECT_EQ(t.DPI, 300);
  EXPECT_EQ(t.PhotoCount(), Manager().GetImageCount());
  EXPECT_EQ(t.TemplatePhotos[0].PhotoFormat.Name, format_.Name);

  // A4 at 300 dpi is 2480 × 3508 pixels.
  const QImage big(list_->BigPreviewFile(t)), small(list_->SmallPreviewFile(t));
  // Both previews keep the page's proportions: 3508 / 1024 is about 3.43, and 2480 / 3.43 gives
  // 724; for the small one, 3508 / 160 is about 21.9, and 2480 / 21.9 gives 113.
  EXPECT_EQ(big.size(), QSize(724, 1024));
  EXPECT_EQ(small.size(), QSize(113, 160));
  // Dots per metre times 0.0254 gives dots per inch, so both preview files carry a resolution of
  // 300.
  for (const QImage* p : {&big, &small}) EXPECT_EQ(std::lround(p->dotsPerMeterX() * 0.0254), 300);
}

TEST_F(TemplateRendererTest, WithoutTheSampleThePreviewsShowAnEmptySheet) {
  // Without the sample file, the renderer's manager gets no images.
  QFile::remove(program_ + kTemplateSample);
  list_->InitTemplateCreator(program_);
  actions_->PrepareTemplateRenderer(*list_->Renderer());
  actions_->ShowTemplatePrintPage(*list_->Renderer());
  EXPECT_EQ(list_->Renderer()->Manager->GetImageCount(), 0);
  // The sheet's slots are kept; the previews show no photos.
  EXPECT_TRUE(Add(QString()));
  EXPECT_EQ(list_->Templates[0].PhotoCount(), Manager().GetImageCount());
  EXPECT_EQ(list_->Templates[0].TemplateName.size(), kPreviewStemLength) << "a blank name is drawn at random";
  list_->FinalTemplateCreator();
  // FinalTemplateCreator releases the renderer, leaving none.
  EXPECT_EQ(list_->Renderer(), nullptr);
}

// The sample's marks are in its own pixels: on a laptop's screen, where the
// project's screen preview of the sample is smaller than the sample, the cut
// still lies around the sample's face (both eyes inside every slot).
TEST_F(TemplateRendererTest, TheSampleMarksHoldOnAnyScreen) {
  // A taller sample replaces the one written in SetUp, so its marks are checked on a different
  // shape.
  QImage sample(700, 800, QImage::Format_RGB32);
  sample.fill(QColor(200, 180, 160));
  ASSERT_TRUE(sample.save(program_ + kTemplateSample, "JPG"));
  // For each screen size at 96 dpi, the creator is set up and released, so every size starts
  // fresh.
  for (const QSize screen : {QSize(1366, 768), QSize(1024, 600), QSize(1920, 1200)}) {
    SCOPED_TRACE(screen.width());
    idsnap::test::ScopedScreenInfo info(screen, 96);
    list_->InitTemplateCreator(program_);
    TIdsnapProject& project = *list_->Renderer()->Project;
    const TCropInfo marks = project.Croper().CropInfo(), expected = TemplateSampleMarks();
    // Both eyes, both borders and the centre must lie within one pixel of the sample's own marks,
    // whatever the screen.
    for (const auto& [got, want] : {std::pair{marks.LeftEye, expected.LeftEye}, {marks.RightEye, expected.RightEye}}) {
      EXPECT_NEAR(got.X, want.X, 1);
      EXPECT_NEAR(got.Y, want.Y, 1);
    }
    EXPECT_NEAR(marks.TopBorder, expected.TopBorder, 1);
    EXPECT_NEAR(marks.BottomBorder, expected.BottomBorder, 1);
    EXPECT_NEAR(marks.CenterX, expected.CenterX, 1);
    list_->FinalTemplateCreator();
  }
}

}  // namespace
}  // namespace idsnap::print::test
