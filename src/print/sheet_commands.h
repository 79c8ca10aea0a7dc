// The main window's commands that save and print the print sheet, as routines
// over a small host: saving the project's picture (the sheet when the print
// page is shown) and printing the sheet, each with its order record and its
// journal entry.
#pragma once

#include <QString>

class QPrinter;

namespace idsnap {
class TLogManager;
class TOrdersManager;
}  // namespace idsnap

namespace idsnap::print {

class TActionsPrint;

inline const QString kMsgLoadPhotoFirst = QStringLiteral("Для начала необходимо загрузить фотографию.");
inline const QString kMsgMarkPhotoFirst = QStringLiteral("Для начала необходимо разметить фотографию.");
// The save dialog's picture types, in the order of their numbers 1 … 4.
inline const QString kSaveImageFilter = QStringLiteral(
    "Изображения JPEG (*.jpg *.jpeg);;Изображения PNG (*.png);;Изображения TIFF (*.tif *.tiff);;Изображения BMP "
    "(*.bmp)");
// The password function of saving the photo or the sheet.
inline constexpr int kFunctionSave = 6;

// What the commands need of the main window.
class SheetCommandsHost {
 public:
  virtual ~SheetCommandsHost() = default;
  // The format check of the workflow pages (it may ask the user).
  virtual bool CheckFormat() = 0;
  virtual bool PhotoLoaded() const = 0;
  // The function is open, or the user gave the password.
  virtual bool UnlockFunction(int function) = 0;
  virtual bool PrintPageShown() const = 0;
  // The project's source photo, for the proposed file name.
  virtual QString SourceFile() const = 0;
  virtual TActionsPrint& ActionsPrint() = 0;
  // Null: nothing is recorded there.
  virtual TOrdersManager* Orders() = 0;
  virtual TLogManager* Log() = 0;
  // The recent sheets.
  virtual void AddRecentMaket(const QString& fileName) = 0;
  virtual void SetModifiedProject(bool modified) = 0;
};

// Who asked for the save: the quick-save items preselect their type.
enum class SaveSender { Other, QuickJpeg, QuickTiff, QuickBmp };

// The answer of SaveProjectImage, as its callers count it.
enum class SaveProjectResult { NothingSaved = 0, PhotoSaved = 1, Cancelled = 2 };

// The save dialog's type (1 JPEG, 2 PNG, 3 TIFF, 4 BMP), kept from one save
// to the next.
struct SaveDialogType {
  int index = 1;
};

// Checks that a marked photo is loaded and the function is open, asks for the
// file (proposing "p" + the source's name) and, on the print page, saves the
// sheet: then its order (a saved sheet at the sheet price), the journal, the
// recent sheets and the "file saved" window; the answer stays NothingSaved.
// The photo itself is saved from the other pages (not here yet).
SaveProjectResult SaveProjectImage(SheetCommandsHost& host, SaveSender sender, SaveDialogType& type);

// The sheet to the printer: the orientation from the page's controls, the
// print dialog, the print; only a sheet that printed gets its order (copies
// as chosen, the price times the copies), its journal entry and clears the
// project's modified mark. False when cancelled or failed.
bool PrintSheet(SheetCommandsHost& host, QPrinter& printer);

}  // namespace idsnap::print
