// The print page without its window: a form that keeps the controls' state,
// the editor's working state (project, format, catalogue, paper formats) and
// a templates host, around one TActionsPrint on a 300-dpi A4 sheet.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <memory>
#include <vector>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "photo/format_manager.h"
#include "photo/idsnap_project.h"
#include "print/actions_print.h"
#include "print/idsnap_image.h"
#include "test_support.h"

namespace idsnap::print::test {

// The controls of the page; every write is kept, nothing calls back.
class FakePrintPageForm : public PrintPageForm {
 public:
  PrintPageState ReadControls() const override { return state; }
  void WriteControls(const PrintPageState& s) override {
    state = s;
    ++writes;
  }
  void SheetChanged() override { ++sheetChanges; }

  PrintPageState state;
  int writes = 0;
  int sheetChanges = 0;
};

class FakePrintPageHost : public PrintPageHost {
 public:
  TIdsnapProject* Project() override { return project; }
  const TFormatInfo* CurrentFormat() override { return format; }
  const TFormatManager* Catalogue() override { return catalogue; }
  TPageManager* PaperFormats() override { return papers; }

  TIdsnapProject* project = nullptr;
  const TFormatInfo* format = nullptr;
  const TFormatManager* catalogue = nullptr;
  TPageManager* papers = nullptr;
};

class FakeTemplates : public PrintTemplatesHost {
 public:
  int TemplateCount() const override { return int(templates.size()); }
  const TTemplate* Template(int index) const override {
    return index >= 0 && index < TemplateCount() ? &templates[size_t(index)] : nullptr;
  }

  std::vector<TTemplate> templates;
};

// A document format in pixels (so its cut from the source below is exact).
inline TFormatInfo PixelFormat(const QString& name, float w, float h, int32_t photoCount = 4) {
  TFormatInfo f;
  f.Name = name;
  f.Units = unPixels;
  f.W = w, f.H = h, f.BorderTop = 20, f.BorderBottom = 40, f.FrontSize = 30;
  f.PhotoCount = photoCount;
  return f;
}

class PrintPageTest : public idsnap::test::TempDirTest {
 protected:
  // The document photo's size on the sheet.
  static constexpr int kPhotoW = 300, kPhotoH = 400;
  static constexpr uint32_t kPhotoColour = 0xFF3366CCu;

  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    // Prices and spin values are written with the locale's separator.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ApplicationSettings().GlobalDPI = 300;
    MakeProject();
    format_ = PixelFormat(QStringLiteral("Паспорт"), kPhotoW, kPhotoH);
    project_.SetFormat(format_);
    SetPhoto(kPhotoColour);
    papers_.AddBasicFormats(QStringLiteral("Бумага"));  // A3, A4, A5, A6
    host_.project = &project_;
    host_.format = &format_;
    host_.catalogue = &catalogue_;
    host_.papers = &papers_;
    actions_ = std::make_unique<TActionsPrint>(&host_);
    actions_->SetForm(&form_);
    actions_->SetTemplates(&templates_);
    SelectPaper(1);  // A4
  }
  void TearDown() override {
    actions_.reset();
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  // A source every format can be cut from, with marks on it.
  void MakeProject() {
    Bitmap32 source(900, 1200);
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x)
        source.SetPixel(x, y, Argb(255, x & 0xFF, (x >> 8) | ((y >> 8) << 4), y & 0xFF));
    // From a file, so orders name it.
    const QString file = TempPath(QStringLiteral("client.png"));
    ASSERT_TRUE(source.Image().save(file));
    project_.SetEnableCalibration(false);
    project_.SetDPI(300);
    project_.SetSrcFile(file);
    ASSERT_TRUE(project_.ErrorsLoad().isEmpty());
    project_.SetFormat(PixelFormat(QStringLiteral("source"), kPhotoW, kPhotoH));
    TCropInfo m;
    m.LeftEye = {400, 300}, m.RightEye = {500, 300};
    m.TopBorder = 100, m.BottomBorder = 500, m.CenterX = 450;
    project_.SetPreviewCropInfo(m);
  }
  // The project's document photo as last computed, one colour.
  void SetPhoto(uint32_t colour, int w = kPhotoW, int h = kPhotoH) {
    Bitmap32 photo(w, h);
    photo.Clear(colour);
    *project_.FinalBitmapLink() = photo;
    project_.Croper().DstBitmap() = photo;
  }
  // The program started at dpi: the output resolution and its photos.
  void StartAt(int dpi) {
    ApplicationSettings().GlobalDPI = dpi;
    project_.SetDPI(dpi);
    SetPhoto(kPhotoColour);
  }
  // What SelectPageFormat of the main window does with paper Index.
  void SelectPaper(int index) {
    TPageSettings& s = Manager().PageSettings();
    s.Tag = index;
    Manager().SetPageFormat(papers_.GetFormat(index));
    s.DPI = ApplicationSettings().GlobalDPI;
    actions_->WriteToForm();
    actions_->ShowPrintPage(true, true, false, false);
  }

  TPrintManager& Manager() const { return *actions_->PrintManager(); }
  SheetView& View() const { return *actions_->View(); }
  std::vector<TImageLayer*> PictureLayers() const {
    std::vector<TImageLayer*> out;
    for (int i = 0; i < View().Layers().Count(); ++i)
      if (auto* l = dynamic_cast<TImageLayer*>(View().Layers().At(i))) out.push_back(l);
    return out;
  }
  std::vector<TPoint> Positions() const {
    std::vector<TPoint> out;
    for (int i = 0; i < Manager().GetImageCount(); ++i) out.push_back(Manager().GetImage(i)->Position());
    return out;
  }
  TIdsnapImage* Picture(int i) const { return dynamic_cast<TIdsnapImage*>(Manager().GetImage(i)); }
  // Selects the layer of picture i as a click would.
  void Select(int i) {
    for (TImageLayer* l : PictureLayers())
      if (l->PrintImage() == Manager().GetImage(i)) actions_->PageEditor()->SetSelection(l);
  }
  // An advertising block on the sheet, as the block's owner puts it there.
  BitmapLayer* AddAdLayer(QRectF where = QRectF(1500, 2800, 400, 200)) {
    auto* ad = View().Layers().Add<BitmapLayer>();
    Bitmap32 b(40, 20);
    b.Clear(0xFFFF0000u);
    b.SetPixel(0, 0, 0xFF00FF00u);  // a green corner, to see turns
    ad->SetBitmap(b);
    ad->SetLocation(where);
    ad->SetMouseEvents(true);
    return ad;
  }

  idsnap::test::ScopedPrompts prompts_;
  idsnap::test::ScopedBusyCursor busy_;
  idsnap::test::ScopedScreenInfo screen_;
  TIdsnapProject project_;
  TFormatInfo format_;
  TFormatManager catalogue_;
  TPageManager papers_;
  FakePrintPageHost host_;
  FakePrintPageForm form_;
  FakeTemplates templates_;
  std::unique_ptr<TActionsPrint> actions_;
};

}  // namespace idsnap::print::test
