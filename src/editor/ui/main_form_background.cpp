// The main window's background sub-page: its panel, its row of the sub-page
// table, the dropper over the cropped view and the manager bound to the panel.
#include <QCursor>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

#include "editor/editor_context.h"
#include "editor/ui/main_form.h"
#include "foundation/layers.h"
#include "foundation/paths.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/background_params_manager.h"
#include "photo/idsnap_project.h"
#include "photo/ui/background_panel.h"

namespace idsnap {

QWidget* TMainForm::BuildEditorBackground() {
  backgroundPanel_ = new BackgroundPanel(FPageControlEditor);
  backgroundPanel_->setObjectName(QStringLiteral("PageEditor3"));
  backgroundPanel_->OnShowCroppedPhoto = [this](const Bitmap32* photo) { ShowCroppedPhoto(photo); };
  connect(backgroundPanel_, &BackgroundPanel::ApplyClicked, this, [this] { ApplyEditorSubPage(kEditorBackground); });
  connect(backgroundPanel_, &BackgroundPanel::CancelClicked, this, [this] { CancelEditorSubPage(kEditorBackground); });
  connect(backgroundPanel_, &BackgroundPanel::DropperToggled, this, [this] { ButtonBgDropperClick(); });
  connect(backgroundPanel_->ButtonEditBackground, &QPushButton::clicked, this, [this] { ButtonEditBackgroundClick(); });
  connect(FImageCropProject, &LayeredImageView::MouseDown, this,
          [this](const LayerMouseEvent& event, Layer*) { ImageCropProjectDropperDown(event); });
  return backgroundPanel_;
}

void TMainForm::ButtonBgDropperClick() {
  if (!backgroundPanel_->DropperDown()) {
    FImageCropProject->viewport()->unsetCursor();
    return;
  }
  // The dropper's picture; without it the default cursor stays.
  const QPixmap dropper(Paths::ProgramDir() + QStringLiteral("Res/Dropper.cur"));
  if (dropper.isNull())
    FImageCropProject->viewport()->unsetCursor();
  else
    FImageCropProject->viewport()->setCursor(QCursor(dropper, 0, dropper.height() - 1));
}

void TMainForm::ImageCropProjectDropperDown(const LayerMouseEvent& event) {
  if (FPageControlEditor->currentIndex() != kEditorBackground || !backgroundPanel_->DropperDown()) return;
  // The colour comes from the cut before any adjustment, the picture the
  // backdrop was guessed from.
  const Bitmap32& cut = context_->IdsnapProject->Croper().DstBitmap();
  const int x = int(std::floor(event.bitmap.x())), y = int(std::floor(event.bitmap.y()));
  if (x < 0 || y < 0 || x >= cut.Width() || y >= cut.Height()) return;
  const uint32_t pixel = cut.Pixel(x, y);
  backgroundPanel_->PickColor(RedOf(pixel) | (GreenOf(pixel) << 8) | (BlueOf(pixel) << 16));
}

void TMainForm::RegisterBackgroundSubPage() {
  EditorSubPage row;
  row.index = kEditorBackground;
  row.gaugeTag = kBackgroundGaugeTag;
  // Applied only when a tab click leaves the processing page.
  row.applyOnTabLeave = true;
  row.applyOnPageChange = false;
  auto manager = [this]() -> TBackgroundParamsManager& { return *context_->AutoBgManager; };
  row.begin = [this, manager] {
    // The page is the manager's form from its first opening on.
    manager().SetForm(backgroundPanel_);
    backgroundPanel_->SetManager(&manager());
    backgroundPanel_->FillPresets();
    manager().BeginBackgroundParams();
  };
  row.save = [manager] { manager().SaveBackgroundParams(); };
  row.cancel = [manager] { manager().CancelBackgroundParams(); };
  row.undo = [manager] { manager().Undo(); };
  row.redo = [manager] { manager().Redo(); };
  row.formToParams = [manager] { manager().FormToBackgroundParams(ChangeSender::Gauge); };
  RegisterEditorSubPage(std::move(row));
}

}  // namespace idsnap
