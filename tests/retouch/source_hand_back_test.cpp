/*
 * Tests HandBack, which puts an editor's result back as the project's source photo. A SourceCopy
 * taken when the editor opens keeps the photo it opened on. While the project's source still
 * matches that copy, the result replaces it without a question: its pixels are taken, and the
 * host's formats, corner, next step, modified flag and journal each change once. If a new photo
 * has arrived in between, the user is asked Yes or No, and No leaves the project, the result and
 * the journal as they were.
 */
#include "retouch/source_hand_back.h"

#include <gtest/gtest.h>

#include <QDir>

#include "fake_editor_host.h"
#include "fakes.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

constexpr uint32_t kOpened = 0xFF404040u;   // the photo the editor opened on
constexpr uint32_t kArrived = 0xFF00FF00u;  // a camera photo that came in meanwhile
constexpr uint32_t kEdited = 0x80102030u;   // the editor's result, partly see-through

class SourceHandBackTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::TempDirTest::SetUp();
    // The journal lives under the temporary folder, so each test can reload its records and count
    // them.
    host_.KeepJournalIn(TempPath("appdata") + "/Log/");
    host_.project.ReplaceSrcBitmap(test::Solid(40, 30, kOpened));
  }

  // Every hand-back here is logged as an edit, with the message the first test reads back from the
  // journal.
  bool HandBackEdit(SourceCopy& from, Bitmap32& edited) {
    return HandBack(host_, from, edited, LogKind::Edit, QStringLiteral("Редактирование фото: Ретушь"));
  }

  FakeEditorHost host_{EditorButton::Retouch, QStringLiteral("Ретушь")};
  test::ScopedPrompts prompts_;
};

TEST_F(SourceHandBackTest, AResultOnTheSameSourceReplacesItOpaque) {
  SourceCopy from(host_.project);
  Bitmap32 edited = test::Solid(50, 60, kEdited);
  // The result is set to Linear so the test can show that the new source ends up Draft anyway.
  edited.Resampler = ResamplerKind::Linear;
  ASSERT_TRUE(HandBackEdit(from, edited));
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_TRUE(edited.Empty()) << "the pixels were taken, not copied";
  const Bitmap32& src = host_.project.SrcBitmap();
  // kEdited has alpha 0x80 but the source reads 0xFF102030: the colour is kept and the alpha is
  // made full.
  EXPECT_EQ(src.Pixel(49, 59), 0xFF102030u);
  EXPECT_EQ(src.Resampler, ResamplerKind::Draft);
  // The preview is 50 wide, so it was rebuilt from the 50 × 60 result rather than kept at the
  // opened 40 × 30.
  EXPECT_EQ(host_.project.PreviewSrcBitmap().Width(), 50);
  EXPECT_EQ(from.Picture().Pixel(0, 0), kOpened);
  EXPECT_EQ(host_.updateFormats, 1);
  EXPECT_EQ(host_.cornerUpdates, 1);
  EXPECT_EQ(host_.next2Presses, 1);
  EXPECT_TRUE(host_.modified);
  host_.log->LoadAllRecords();
  ASSERT_EQ(host_.log->List().size(), 1u);
  EXPECT_EQ(host_.log->List()[0]->Msg, "Редактирование фото: Ретушь");
}

TEST_F(SourceHandBackTest, AResultOnASourceThatChangedWaitsForTheUsersWord) {
  SourceCopy from(host_.project);
  // Replacing the project's source after the copy was taken stands for a camera photo arriving
  // while the editor is open.
  host_.project.ReplaceSrcBitmap(test::Solid(40, 30, kArrived));
  EXPECT_EQ(from.Picture().Pixel(0, 0), kOpened) << "the editor's copy stays as it opened";

  // No: nothing changes and the result stays with the editor.
  Bitmap32 edited = test::Solid(40, 30, kEdited);
  prompts_.messageAnswers = {MsgResult::No};
  // HandBack answers false and the result keeps its pixels, so the same edit can be handed back
  // again.
  EXPECT_FALSE(HandBackEdit(from, edited));
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, kAskReplaceChangedSource);
  EXPECT_EQ(prompts_.messages[0].flags.buttons, MsgButtons::YesNo);
  EXPECT_EQ(edited.Pixel(0, 0), kEdited);
  EXPECT_EQ(host_.project.SrcBitmap().Pixel(0, 0), kArrived);
  EXPECT_EQ(host_.project.PreviewSrcBitmap().Pixel(0, 0), kArrived);
  EXPECT_EQ(host_.next2Presses, 0);
  EXPECT_FALSE(host_.modified);
  host_.log->LoadAllRecords();
  EXPECT_TRUE(host_.log->List().empty());

  // Asked again, Yes: the result replaces the new photo.
  prompts_.messageAnswers = {MsgResult::Yes};
  // The same SourceCopy is used again; this time the Yes answer lets the result replace the
  // arrived photo.
  ASSERT_TRUE(HandBackEdit(from, edited));
  EXPECT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(host_.project.SrcBitmap().Pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(host_.next2Presses, 1);

  // A later result of the same editor builds on its own.
  Bitmap32 again = test::Solid(40, 30, kEdited);
  // No new question is asked, because the source now holds this editor's own result.
  EXPECT_TRUE(HandBackEdit(from, again));
  EXPECT_EQ(prompts_.messages.size(), 2u);
}

}  // namespace
}  // namespace idsnap::retouch
