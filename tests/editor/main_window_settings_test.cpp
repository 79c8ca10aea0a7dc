/*
 * Tests for SaveAppSettings and LoadAppSettings, which keep the active country and the current
 * format's id, sizes, borders, front size, corner type and grayscale flag in the settings store
 * under the product key. Each test builds an EditorContext around a recording host and a
 * two-format catalogue. On load, the stored id is looked up in the catalogue and the stored values
 * are applied over that format, with one UpdateFormat sent to the host. The tests cover the round
 * trip, a blank or missing country and an unknown id, out-of-range values that are bounded or
 * refused, and the names and kinds the values are written under.
 */
#include "editor/main_window_settings.h"

#include <limits>

#include "editor/editor_context.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "photo/format_manager.h"
#include "photo/types.h"
#include "recording_host.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The settings store is a process-wide instance, so what one context saves is what the next
// context loads.
class MainWindowSettingsTest : public test::TempDirTest {
 protected:
  // A context with a catalogue of two formats; the current one is a copy of
  // the second.
  std::unique_ptr<EditorContext> MakeContext() {
    // The recording host stands in for the window, so its calls can be counted; the second
    // argument is left null.
    auto ctx = std::make_unique<EditorContext>(&host_, nullptr);
    ctx->FormatManager = std::make_unique<TFormatManager>();
    for (const char* name : {"Виза США", "Паспорт РФ"}) {
      auto format = std::make_unique<TFormatInfo>();
      format->Name = name;
      format->Category = "Россия";
      format->W = 35;
      format->H = 45;
      ctx->FormatManager->AddFormat(std::move(format));
    }
    ctx->Format = std::make_unique<TFormatInfo>();
    return ctx;
  }
  SettingsStore& Store() { return SettingsStore::Instance(); }

  // Records the calls the code makes to the window, counted by name as with "UpdateFormat".
  test::RecordingHost host_;
  TFormatInfo expected_;
};

// Ends with a fresh context, so the only things carried across are the store and the saved
// catalogue, as after a restart of the program.
TEST_F(MainWindowSettingsTest, CountryAndFormatRoundTripWithTheStoredSizesOverTheCatalogue) {
  int32_t id = 0;
  {
    auto ctx = MakeContext();
    // Index 1 is "Паспорт РФ"; its id is kept to check that loading finds that same catalogue
    // entry again.
    TFormatInfo* stored = ctx->FormatManager->GetFormatIDx(1);
    id = stored->Id;
    ctx->Format->Assing(stored);
    // The sizes differ from the catalogue's 35 × 45, so a load that took the catalogue's values
    // would fail the comparison. 33.3f has no exact binary form, but a float widened to double and
    // narrowed back is the same float, so exact equality still holds.
    ctx->Format->W = 40.25f;
    ctx->Format->H = 50.5f;
    ctx->Format->BorderTop = 3.5f;
    ctx->Format->BorderBottom = 7;
    ctx->Format->FrontSize = 33.3f;
    ctx->Format->CornerType = 4;
    ctx->Format->Grayscale = true;
    ctx->ActiveCountry = "Германия";
    SaveAppSettings(ctx.get());
    // The whole format is copied after saving, so the comparison after loading checks every field,
    // not only the stored ones.
    expected_ = *ctx->Format;
    // The catalogue keeps its own sizes: only the stored ones may come back.
    ASSERT_TRUE(ctx->FormatManager->SaveToFolder(TempPath("program") + "/"));
  }
  auto ctx = MakeContext();
  // The next start reads the same catalogue.
  ctx->FormatManager->LoadFromFolder(TempPath("program") + "/", kFormatsFileName);
  LoadAppSettings(ctx.get());
  EXPECT_EQ(ctx->ActiveCountry, "Германия");
  EXPECT_EQ(ctx->Format->Id, id);
  EXPECT_EQ(*ctx->Format, expected_) << "float sizes survive the 8-byte doubles exactly";
  // Exactly one update: a load that refreshed the window twice, or not at all, fails here.
  EXPECT_EQ(host_.Count("UpdateFormat"), 1);
}

TEST_F(MainWindowSettingsTest, MissingOrBlankCountryIsRussiaAndAnUnknownFormatChangesNothing) {
  auto ctx = MakeContext();
  ctx->ActiveCountry = "Германия";
  // Nothing stored yet: the country falls back to "Россия", overwriting the "Германия" set just
  // before.
  LoadAppSettings(ctx.get());
  EXPECT_EQ(ctx->ActiveCountry, "Россия");

  // A country of blanks counts as missing; the id matches no catalogue entry, so the stored width
  // of 99 must not be applied either.
  ASSERT_TRUE(Store().WriteString(kProductKey, "APP_Country", "  "));
  ASSERT_TRUE(Store().WriteInteger(kProductKey, "APP_FmtId", 9999999));
  ASSERT_TRUE(Store().WriteDouble(kProductKey, "APP_FmtW", 99));
  // A marker name shows that the current format was not replaced.
  ctx->Format->Name = "kept";
  LoadAppSettings(ctx.get());
  EXPECT_EQ(ctx->ActiveCountry, "Россия");
  EXPECT_EQ(ctx->Format->Name, "kept");
  EXPECT_EQ(ctx->Format->W, TFormatInfo().W);
  // An unknown id also means no update request to the window.
  EXPECT_EQ(host_.Count("UpdateFormat"), 0);

  // No window: nothing happens.
  LoadAppSettings(nullptr);
  SaveAppSettings(nullptr);
  EXPECT_EQ(Store().ReadString(kProductKey, "APP_Country"), "  ");
}

// Stored values were once taken unchecked: a width of NaN, a height of -45
// or corner type 99 reached the cut and were saved back at exit.
TEST_F(MainWindowSettingsTest, StoredValuesAreBoundedAndOnesNoBoundRepairsGiveTheDefaultFormat) {
  // Each case first saves a good state (format "Паспорт РФ", width 40, corner type 2), then
  // overwrites one value and checks what a load gives.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double value;  // written as a double, or as an integer for the corner
    float width, height;
    int32_t corner;
    // The start of the expected problem text; the test checks only its prefix.
    const char* refused;  // empty: the stored format is kept
  } cases[] = {
      {"APP_FmtH", -45, 40, 1, 2, ""},  // at least 1 mm
      {"APP_FmtW", 1e9, 400, 45, 2, ""},
      {"APP_FmtW", nan, 35, 45, 0, "APP_FmtW: недопустимое значение nan"},
      {"APP_FmtFS", nan, 35, 45, 0, "APP_FmtFS: недопустимое значение nan"},
      {"APP_FmtCT", 99, 35, 45, 0, "APP_FmtCT: недопустимое значение 99"},
      {"APP_FmtCT", -1, 35, 45, 0, "APP_FmtCT: недопустимое значение -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    auto ctx = MakeContext();
    TFormatInfo* stored = ctx->FormatManager->GetFormatIDx(1);
    ctx->Format->Assing(stored);
    ctx->Format->W = 40;
    ctx->Format->CornerType = 2;
    SaveAppSettings(ctx.get());
    // The corner type is stored as an integer, so the double in the table is truncated to int32_t
    // before writing; the other values are written as doubles.
    if (QString(c.name) == kAppFmtCT)
      ASSERT_TRUE(Store().WriteInteger(kProductKey, c.name, int32_t(c.value)));
    else
      ASSERT_TRUE(Store().WriteDouble(kProductKey, c.name, c.value));

    // Cleared so that every field compared afterwards comes from the load.
    ctx->Format->Clear();
    // The returned text is empty when every stored value was taken or bounded.
    const QString problem = LoadAppSettings(ctx.get());
    EXPECT_EQ(problem.isEmpty(), QString(c.refused).isEmpty());
    if (!problem.isEmpty()) {
      EXPECT_TRUE(problem.startsWith(c.refused)) << problem.toStdString();
    }
    // A kept load gives the stored "Паспорт РФ"; a refused one gives "Виза США", the first
    // catalogue format, with 35 × 45 and corner type 0.
    EXPECT_EQ(ctx->Format->Name, problem.isEmpty() ? "Паспорт РФ" : "Виза США");
    // For example, the first case raises a height of -45 to 1 mm and keeps the width of 40 and
    // corner 2; the second lowers a width of 1e9 to 400.
    EXPECT_EQ(ctx->Format->W, c.width);
    EXPECT_EQ(ctx->Format->H, c.height);
    EXPECT_EQ(ctx->Format->CornerType, c.corner);
  }
}

TEST_F(MainWindowSettingsTest, ValuesAreWrittenUnderTheirNames) {
  auto ctx = MakeContext();
  ctx->Format->Assing(ctx->FormatManager->GetFormatIDx(0));
  ctx->ActiveCountry = "Россия";
  SaveAppSettings(ctx.get());
  // The names must come back in this exact order, so the test also pins the order in which
  // SaveAppSettings writes them.
  const QStringList names = Store().ValueNames(kProductKey);
  EXPECT_EQ(names, (QStringList{"APP_Country", "APP_FmtId", "APP_FmtW", "APP_FmtH", "APP_FmtBT", "APP_FmtBB",
                                "APP_FmtFS", "APP_FmtCT", "APP_FmtGS"}));
  // The sizes are stored as doubles and the grayscale flag as a 32-bit integer; a change of kind
  // would change how the stored values are read back.
  EXPECT_EQ(Store().ValueKind(kProductKey, "APP_FmtW"), SettingsKind::Double);
  EXPECT_EQ(Store().ValueKind(kProductKey, "APP_FmtGS"), SettingsKind::Int32);
}

}  // namespace
}  // namespace idsnap
