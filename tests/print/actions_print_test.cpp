// The print controller on its page: layout on changes of the controls, hand
// placement and templates with their question, the commands on the selected
// picture, and the order lines with their prices.
#include "print/actions_print.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "foundation/numerics.h"
#include "foundation/ui/small_dialogs.h"
#include "journal/orders_manager.h"
#include "print/rubberband_layer_ex.h"
#include "print_page_fixture.h"

namespace idsnap::print {
namespace {

using test::PixelFormat;

class ActionsPrintTest : public test::PrintPageTest {};

TEST_F(ActionsPrintTest, TheFirstShowFillsTheSheetAndTheControls) {
  // min(42 that fit on A4, 4 of the format's set)
  EXPECT_EQ(Manager().GetImageCount(), 4);
  ASSERT_EQ(PictureLayers().size(), 4u);
  EXPECT_EQ(View().Size(), QSize(2480, 3508));
  EXPECT_GT(form_.sheetChanges, 0);
  const PrintPageState& s = form_.state;
  EXPECT_EQ(s.PhotoCounts.size(), 42);
  EXPECT_EQ(s.PhotoCounts.front(), "1");
  EXPECT_EQ(s.PhotoCounts.back(), "42");
  EXPECT_EQ(s.PhotoCountIndex, 3);
  EXPECT_EQ(s.PhotoCountText, "4");
  EXPECT_EQ(s.PageFormatCaption, "Бумага A4");
  EXPECT_EQ(s.PaperInfo, kPaperInfoGlossy);
  EXPECT_EQ(s.BorderDecimals, 0);
  EXPECT_DOUBLE_EQ(s.BorderTop, papers_.GetFormat(1)->BorderTop);
  EXPECT_TRUE(s.Portrait);
  EXPECT_FALSE(s.Ads);
  EXPECT_FALSE(actions_->UpdateComponents());

  // Matt paper, and inches with two decimals.
  format_.PaperType = psMatt;
  project_.SetFormat(format_);
  Manager().PageSettings().Units = unInch;
  actions_->ShowPrintPage(false, false, false, false);
  EXPECT_EQ(form_.state.PaperInfo, kPaperInfoMatt);
  EXPECT_EQ(form_.state.BorderDecimals, 2);

  // Clear leaves neither pictures nor their layers.
  actions_->Clear();
  EXPECT_EQ(Manager().GetImageCount(), 0);
  EXPECT_EQ(Manager().GetPageCount(), 0);
  EXPECT_TRUE(PictureLayers().empty());
  EXPECT_FALSE(actions_->Rotate());
}

TEST_F(ActionsPrintTest, ChangedControlsLayTheSheetOutAgain) {
  const std::vector<TPoint> before = Positions();
  form_.state.BorderLeft = 30;
  form_.state.BorderTop = 500;  // beyond a third of 210 mm: cut to 70
  form_.state.PhotoCountIndex = 5;
  form_.state.PhotoCountText = "6";
  form_.state.Portrait = false;
  form_.state.MarkerIndex = mtCross;
  form_.state.Rotate = true;
  actions_->ReadFromForm();

  const TPageSettings& s = Manager().PageSettings();
  EXPECT_FLOAT_EQ(s.BorderLeft, 30);
  EXPECT_FLOAT_EQ(s.BorderTop, 70);
  EXPECT_FALSE(s.Portrait);
  EXPECT_EQ(s.MarkerType, mtCross);
  EXPECT_TRUE(actions_->Rotate());
  EXPECT_EQ(Manager().GetImageCount(), 6);
  EXPECT_EQ(Picture(0)->Angle(), 90);
  EXPECT_EQ(Picture(0)->GetSize().X, kPhotoH) << "turned";
  EXPECT_NE(Positions(), before);
  EXPECT_EQ(Manager().GetImage(0)->Position().Y, Round(70 / 25.4 * 300) + 24) << "below the new top margin";
  EXPECT_EQ(form_.state.PhotoCountText, "6");
  EXPECT_DOUBLE_EQ(form_.state.BorderTop, 70) << "the controls show the limit";
  // The paper format at the settings' Tag keeps the margins and orientation.
  const TPageFormat* a4 = papers_.GetFormat(1);
  EXPECT_FLOAT_EQ(a4->BorderLeft, 30);
  EXPECT_FLOAT_EQ(a4->BorderTop, 70);
  EXPECT_TRUE(a4->IsLandscape);

  // A count text that is no number keeps the number of pictures.
  form_.state.PhotoCountText = "много";
  actions_->ReadFromForm();
  EXPECT_EQ(Manager().GetImageCount(), 6);
  // No count selected: the format's set.
  form_.state.PhotoCountIndex = -1;
  form_.state.PhotoCountText.clear();
  actions_->ReadFromForm();
  EXPECT_EQ(Manager().GetImageCount(), 4);
  EXPECT_EQ(form_.state.PhotoCountText, "4");

  // While the controller writes the controls, a change does nothing.
  EXPECT_TRUE(prompts_.yesNoQuestions.empty());
}

TEST_F(ActionsPrintTest, HandPlacementAsksBeforeAChangeAndNoKeepsEverything) {
  // A hand move: the editor turned hand placement on.
  Select(0);
  PictureLayers()[0]->SetLocation(PictureLayers()[0]->Location().translated(100, 100));
  Manager().GetImage(0)->SetPosition(
      {Manager().GetImage(0)->Position().X + 100, Manager().GetImage(0)->Position().Y + 100});
  Manager().SetHandPositions(true);
  EXPECT_TRUE(form_.state.ResetEnabled) << "the reset button follows hand placement";
  const std::vector<TPoint> placed = Positions();
  const PrintPageState shown = form_.state;

  form_.state.BorderLeft = 20;
  form_.state.Rotate = true;
  prompts_.yesNoAnswers = {{MsgResult::No, false}};
  actions_->ReadFromForm();
  ASSERT_EQ(prompts_.yesNoQuestions.size(), 1u);
  EXPECT_EQ(prompts_.yesNoQuestions[0], kMsgAskDisableTemplate);
  EXPECT_EQ(Positions(), placed);
  EXPECT_TRUE(Manager().HandPositions());
  EXPECT_DOUBLE_EQ(form_.state.BorderLeft, shown.BorderLeft) << "the controls return to the sheet";
  EXPECT_FALSE(form_.state.Rotate);
  EXPECT_FLOAT_EQ(Manager().PageSettings().BorderLeft, papers_.GetFormat(1)->BorderLeft);

  // Yes: back to the automatic flow with the remembered orientation, turn and marks.
  form_.state.Rotate = true;
  actions_->LastRotateState = true;
  actions_->LastLandskape = true;
  actions_->LastMarkerType = mtLine;
  prompts_.yesNoAnswers = {{MsgResult::Yes, true}};  // and "Больше не показывать"
  actions_->ReadFromForm();
  EXPECT_FALSE(Manager().HandPositions());
  EXPECT_FALSE(form_.state.ResetEnabled);
  EXPECT_TRUE(actions_->Rotate());
  EXPECT_EQ(Manager().PageSettings().MarkerType, mtLine);
  EXPECT_EQ(Picture(0)->Angle(), 90);
  EXPECT_NE(Positions(), placed);

  // The remembered Yes answers without asking.
  Manager().SetHandPositions(true);
  actions_->ReadFromForm();
  EXPECT_EQ(prompts_.yesNoQuestions.size(), 2u);
  EXPECT_FALSE(Manager().HandPositions());
}

TEST_F(ActionsPrintTest, UnderATemplateClassicMarksAskAndNoKeepsTheTemplate) {
  TTemplate t;
  t.DPI = 600;
  t.PageRotate = false;
  TFormatInfo listed = PixelFormat(QStringLiteral("Виза"), 200, 250);
  TFormatInfo* inCatalogue = catalogue_.AddFormat(std::make_unique<TFormatInfo>(listed));
  TTemplatePhotos a, b;
  a.PhotoFormat = *inCatalogue;
  a.PhotoFormat.W = 999;  // the catalogue's copy wins over the slot's
  a.ImageTop = 200, a.ImageLeft = 400;
  b.PhotoFormat = PixelFormat(QStringLiteral("Своя"), 150, 180);
  b.PhotoFormat.Id = 12345;  // not in the catalogue: the slot's copy
  b.ImageTop = 1000, b.ImageLeft = 400, b.Angle = 90;
  t.TemplatePhotos = {a, b};
  templates_.templates = {t};

  actions_->SetTemplateApplyed(true);
  actions_->SetTemplateNum(0);
  actions_->GenerateTemplateImages(templates_.templates[0], true);
  ASSERT_EQ(Manager().GetImageCount(), 2);
  EXPECT_TRUE(Manager().HandPositions());
  EXPECT_TRUE(form_.state.ResetEnabled);
  // Saved at 600 dpi, applied at 300: half the stored coordinates.
  EXPECT_EQ(Positions(), (std::vector<TPoint>{{100, 200}, {500, 200}}));
  EXPECT_EQ(Picture(0)->FormatInfo().W, 200);
  EXPECT_EQ(Picture(1)->FormatInfo().Name, "Своя");
  EXPECT_EQ(Picture(1)->Angle(), 90);
  EXPECT_EQ(Picture(0)->GetSize(), (TPoint{200, 250}));
  EXPECT_EQ(form_.state.PhotoCountText, "2");

  // "Обычные" under the template: the question; No puts the list back.
  Manager().PageSettings().MarkerType = mtLine;
  actions_->WriteToForm();
  form_.state.MarkerIndex = mtClassic;
  prompts_.yesNoAnswers = {{MsgResult::No, false}};
  actions_->ReadFromFormTemplateMarker();
  EXPECT_EQ(prompts_.yesNoQuestions.size(), 1u);
  EXPECT_EQ(form_.state.MarkerIndex, mtLine);
  EXPECT_TRUE(actions_->TemplateApplyed());
  EXPECT_EQ(Positions(), (std::vector<TPoint>{{100, 200}, {500, 200}}));

  // "Нет" needs no question: the sheet is shown again with the new marks.
  form_.state.MarkerIndex = mtNone;
  actions_->ReadFromFormTemplateMarker();
  EXPECT_EQ(prompts_.yesNoQuestions.size(), 1u);
  EXPECT_EQ(Manager().PageSettings().MarkerType, mtNone);
  EXPECT_EQ(Positions(), (std::vector<TPoint>{{100, 200}, {500, 200}}));

  // The template vanished from the list: coming back drops it.
  templates_.templates.clear();
  Manager().SetHandPositions(false);
  actions_->UpdateLayers();
  EXPECT_FALSE(actions_->TemplateApplyed());
  EXPECT_EQ(actions_->TemplateNum(), -1);
  EXPECT_EQ(Manager().GetImageCount(), 2);
}

TEST_F(ActionsPrintTest, MouseWorkUnderHandPlacementSwitchesClassicMarksOff) {
  Manager().PageSettings().MarkerType = mtClassic;
  form_.state.MarkerIndex = mtClassic;
  LayerMouseEvent e;
  actions_->PageEditor()->ImageMouseMove(e, nullptr);
  EXPECT_EQ(Manager().PageSettings().MarkerType, mtClassic) << "automatic placing keeps them";
  Manager().SetHandPositions(true);
  actions_->PageEditor()->ImageMouseMove(e, nullptr);
  EXPECT_EQ(Manager().PageSettings().MarkerType, mtNone);
  EXPECT_EQ(form_.state.MarkerIndex, mtNone);
  Manager().PageSettings().MarkerType = mtLine;
  actions_->SetMarkerTypeTemplates(mtLine);
  EXPECT_EQ(Manager().PageSettings().MarkerType, mtLine);

  // Moving the advertising block by hand is remembered.
  BitmapLayer* ad = AddAdLayer();
  actions_->PageEditor()->SetSelection(ad);
  QRectF proposed = ad->Location().translated(5, 5);
  actions_->PageEditor()->RubLayerResizing(*actions_->PageEditor()->RubLayer(), ad->Location(), proposed,
                                           RubberbandLayer::DragState::Move, {});
  EXPECT_TRUE(actions_->ChangeAdsPos);
}

TEST_F(ActionsPrintTest, ResetAllReturnsToTheAutomaticFlow) {
  Manager().SetHandPositions(true);
  actions_->SetTemplateApplyed(true);
  actions_->SetTemplateNum(3);
  Picture(1)->SetAngle(180);
  form_.state.MarkerIndex = mtClassic;
  form_.state.PhotoCountIndex = 1;
  form_.state.PhotoCountText = "2";
  actions_->ClearAllBtn();
  actions_->WriteToFormAfterTemplateBreak();
  actions_->NoTemplatePlease(false);
  EXPECT_FALSE(Manager().HandPositions());
  EXPECT_FALSE(actions_->TemplateApplyed());
  EXPECT_EQ(actions_->TemplateNum(), -1);
  EXPECT_EQ(Manager().GetImageCount(), 4) << "the format's set again";
  EXPECT_EQ(Picture(1)->Angle(), 0);
  EXPECT_TRUE(prompts_.yesNoQuestions.empty());
}

TEST_F(ActionsPrintTest, RotateAllTurnsEveryPhotoByTheLeadingAngle) {
  struct Case {
    std::vector<int32_t> angles;
    int32_t expected;
  };
  for (const Case& c : {Case{{0, 0, 90, 90}, 0}, Case{{90, 90, 90, 0}, 180}, Case{{270, 0, 0, 270}, 0},
                        Case{{270, 270, 0, 90}, 0}, Case{{0, 0, 0, 0}, 90}}) {
    for (int i = 0; i < 4; ++i) Picture(i)->SetAngle(c.angles[size_t(i)]);
    actions_->RotateAllImages();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Picture(i)->Angle(), c.expected) << c.angles[0] << c.angles[2];
  }
}

TEST_F(ActionsPrintTest, APhotoTurnsAboutItsCentreAndKeepsItsPlace) {
  Select(1);
  TImageLayer* layer = PictureLayers()[1];
  const QRectF before = layer->Location();
  actions_->RotateImage(-90);
  EXPECT_EQ(Picture(1)->Angle(), 270);
  EXPECT_TRUE(Manager().HandPositions());
  const QRectF after = layer->Location();
  EXPECT_EQ(after.center(), before.center());
  EXPECT_EQ(after.size(), before.size().transposed());
  EXPECT_EQ(actions_->PageEditor()->Selection(), layer);
  EXPECT_EQ(Picture(1)->Position(), (TPoint{Round(after.left()), Round(after.top())}));
  EXPECT_FLOAT_EQ(Picture(1)->ScaleX(), 1);

  // With the forced automatic alignment the sheet is laid out again and the
  // photo stays selected.
  ApplicationSettings().AutoAlignPrint = true;
  actions_->RotateImage(90);
  EXPECT_EQ(Picture(1)->Angle(), 0);
  auto* selected = dynamic_cast<TImageLayer*>(actions_->PageEditor()->Selection());
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->PrintImage(), Picture(1));

  // The advertising block turns its picture a quarter counter-clockwise.
  BitmapLayer* ad = AddAdLayer();
  actions_->PageEditor()->SetSelection(ad);
  actions_->RotateImage(-90);
  EXPECT_EQ(ad->Bitmap().Width(), 20);
  EXPECT_EQ(ad->Bitmap().Pixel(0, 39), 0xFF00FF00u) << "the top-left corner went to the bottom-left";
  EXPECT_EQ(ad->Location(), QRectF(1600, 2700, 200, 400));
}

TEST_F(ActionsPrintTest, DeletingKeepsTheOnlyPhotoAndTakesTheBlocksCheck) {
  Select(2);
  actions_->DeleteSelectionImage();
  EXPECT_EQ(Manager().GetImageCount(), 3);
  EXPECT_EQ(PictureLayers().size(), 3u);
  EXPECT_EQ(actions_->PageEditor()->Selection(), nullptr);
  EXPECT_EQ(form_.state.PhotoCountText, "3");

  form_.state.PhotoCountIndex = 0;
  form_.state.PhotoCountText = "1";
  actions_->ReadFromForm();
  ASSERT_EQ(Manager().GetImageCount(), 1);
  Select(0);
  actions_->DeleteSelectionImage();
  EXPECT_EQ(Manager().GetImageCount(), 1);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, kMsgCannotDeleteOnlyPhoto);
  EXPECT_EQ(prompts_.messages[0].flags.icon, MsgIcon::Information);

  BitmapLayer* ad = AddAdLayer();
  EXPECT_TRUE(actions_->FoundAds());
  form_.state.Ads = true;
  actions_->PageEditor()->SetSelection(ad);
  actions_->DeleteSelectionImage();
  EXPECT_FALSE(actions_->FoundAds());
  EXPECT_FALSE(form_.state.Ads);
  EXPECT_EQ(Manager().GetImageCount(), 1);
}

TEST_F(ActionsPrintTest, ADuplicateLies40PixelsRightAndBelowAndIsPrintedThere) {
  Select(0);
  const QRectF source = PictureLayers()[0]->Location();
  actions_->DuplicateSelectionImage();
  ASSERT_EQ(Manager().GetImageCount(), 5);
  EXPECT_TRUE(Manager().HandPositions());
  auto* twin = dynamic_cast<TImageLayer*>(actions_->PageEditor()->Selection());
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->PrintImage(), Manager().GetImage(4));
  EXPECT_EQ(twin->Location(), source.translated(40, 40));
  EXPECT_EQ(Manager().GetPage(0)->GetCount(), 5);
  EXPECT_EQ(form_.state.PhotoCountText, "5");

  // Printed where it lies: the photo's colour reaches 40 pixels further.
  SheetRenderer r;
  ASSERT_TRUE(Manager().DrawPage(0, &View(), &r, false));
  const int right = int(source.right()) + 40 - 1, bottom = int(source.bottom()) + 40 - 1;
  EXPECT_EQ(r.Image().pixel(right, bottom), kPhotoColour);
  EXPECT_EQ(r.Image().pixel(right + 1, bottom), 0xFFFFFFFFu);
  // A copy of the advertising block is not made.
  actions_->PageEditor()->SetSelection(AddAdLayer());
  actions_->DuplicateSelectionImage();
  EXPECT_EQ(Manager().GetImageCount(), 5);
}

TEST_F(ActionsPrintTest, AFormatOfItsOwnResizesThePhotoOrTellsWhyNot) {
  Select(0);
  TImageLayer* layer = PictureLayers()[0];
  const QPointF corner = layer->Location().topLeft();
  const TFormatInfo visa = PixelFormat(QStringLiteral("Виза"), 200, 250);
  actions_->ChangeImageFormat(&visa);
  EXPECT_EQ(Picture(0)->FormatInfo().Name, "Виза");
  EXPECT_EQ(layer->Location(), QRectF(corner, QSizeF(200, 250)));
  EXPECT_TRUE(Manager().HandPositions());
  EXPECT_EQ(actions_->PageEditor()->Selection(), layer);

  // A format no photo can be cut to.
  TFormatInfo broken = PixelFormat(QStringLiteral("Сломанный"), 0, 250);
  actions_->ChangeImageFormat(&broken);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text,
            "Не удалось установить формат \"Сломанный\", возможно в нем установлены неверные значения.");
  EXPECT_EQ(Manager().GetImageCount(), 4);
}

TEST_F(ActionsPrintTest, ComingBackUnderHandPlacementRebuildsThePhotosInPlace) {
  Select(0);
  const QTransform noTurn;
  Manager().SetHandPositions(true);
  const QPointF corner = PictureLayers()[2]->Location().topLeft();
  SetPhoto(0xFF00AA00u, 320, 420);  // the photo was edited and cut bigger
  actions_->UpdateLayers();
  EXPECT_EQ(PictureLayers()[2]->Location(), QRectF(corner, QSizeF(320, 420)));
  EXPECT_EQ(actions_->PageEditor()->Selection(), nullptr);
  EXPECT_TRUE(Manager().HandPositions());
}

TEST_F(ActionsPrintTest, OrderLinesGroupPhotosByFormatWithTheirPrices) {
  // 29 prices, 100 + 10 × i.
  format_.PriceArray.clear();
  for (int i = 0; i < kFormatPriceCount; ++i) format_.PriceArray.push_back(float(100 + 10 * i));
  struct Case {
    int photos;
    QString price;
  };
  for (const Case& c : {Case{4, "130,00"}, Case{29, "380,00"}, Case{35, PriceText(380.0 / 29 * 35)}}) {
    form_.state.PhotoCountIndex = c.photos - 1;
    form_.state.PhotoCountText = QString::number(c.photos);
    actions_->ReadFromForm();
    ASSERT_EQ(int(PictureLayers().size()), c.photos) << "all on page 0";
    TOrderRecord order;
    actions_->SetOrderInfo(&order);
    EXPECT_EQ(order.PhotosCount, QString::number(c.photos) + "\r\n");
    EXPECT_EQ(order.PhotosPrice, c.price + "\r\n") << c.photos;
    EXPECT_EQ(order.Formats, "Паспорт\r\n");
    EXPECT_EQ(order.Files, TempPath("client.png") + "\r\n");
    EXPECT_EQ(order.PageFormat, "Бумага A4");
    EXPECT_EQ(order.CopyCount, 1);
  }
  EXPECT_EQ(PriceText(380.0 / 29 * 35), "458,62");

  // Two photos cut to "Паспорт РФ" of the catalogue, two of the current format.
  TFormatInfo* rf =
      catalogue_.AddFormat(std::make_unique<TFormatInfo>(PixelFormat(QStringLiteral("Паспорт РФ"), 250, 350)));
  rf->PriceArray = {1234.56f, 2000};
  form_.state.PhotoCountIndex = 3;
  form_.state.PhotoCountText = "4";
  actions_->ReadFromForm();
  Picture(1)->SetFormatInfo(rf);
  Picture(3)->SetFormatInfo(rf);
  TOrderRecord order;
  actions_->SetOrderInfo(&order);
  EXPECT_EQ(order.Formats, "Паспорт\r\nПаспорт РФ\r\n");
  EXPECT_EQ(order.PhotosCount, "2\r\n2\r\n");
  EXPECT_EQ(order.PhotosPrice, "110,00\r\n2000,00\r\n");
  EXPECT_DOUBLE_EQ(order.TotalPrice, 2110);

  // The exact price survives: no cap on its digits, no group separator.
  EXPECT_EQ(PriceText(1234.56), "1234,56");
  EXPECT_EQ(PriceText(1234567.891), "1234567,89");
  EXPECT_DOUBLE_EQ(PriceOf({1234.56f}, 1), double(1234.56f));
  TOrderRecord one;
  one.AddPhoto("a", "b", "1", PriceText(1234.56));
  EXPECT_DOUBLE_EQ(one.TotalPrice, 1234.56);
  // A format without prices: 0.
  EXPECT_EQ(PriceOf({}, 3), 0);
  EXPECT_EQ(PriceText(PriceOf({}, 3)), "0,00");

  // An empty sheet fills no order.
  actions_->Clear();
  TOrderRecord empty;
  actions_->SetOrderInfo(&empty);
  EXPECT_TRUE(empty.Files.isEmpty());
  EXPECT_TRUE(empty.PageFormat.isEmpty());
  actions_->SetOrderInfo(nullptr);
}

TEST_F(ActionsPrintTest, TheOrderFileTellsWhetherItWasWritten) {
  const QString file = TempPath("block.png.rec");
  EXPECT_TRUE(actions_->SaveOrderInfo(file));
  TOrderRecord read(QDateTime{});
  read.LoadFromFile(file);
  EXPECT_EQ(read.PhotosCount, "4");
  EXPECT_FALSE(actions_->SaveOrderInfo(TempPath("no such folder/block.rec")));
}

TEST_F(ActionsPrintTest, TheQuarterTurnIsNeededOnlyAcrossOrientations) {
  struct Case {
    QSize page, sheet;
    bool turn;
  };
  for (const Case& c :
       {Case{{100, 200}, {300, 200}, true}, Case{{200, 100}, {200, 300}, true}, Case{{100, 200}, {200, 300}, false},
        Case{{200, 100}, {300, 200}, false}, Case{{100, 100}, {300, 200}, false}, Case{{100, 200}, {200, 200}, false}})
    EXPECT_EQ(NeedsQuarterTurn(c.page, c.sheet), c.turn) << c.page.width() << "x" << c.page.height();
}

}  // namespace
}  // namespace idsnap::print
