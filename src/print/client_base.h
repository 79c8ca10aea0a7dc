// The client base: named clients, each with the document photos made for
// them, kept with all it takes to make a photo again (source copy, edited
// source, adjustments, background picture, thumbnail, marks, format) in the
// clients folder of the data folder, with the index "Clients.data".
//
// Two running editors share the folder. Changes are therefore kept as
// operations on stable keys (client ID, photo SrcPhoto) and SaveUserDB
// replays them, under the folder's lock, over the index as it is on disk;
// the base in memory then becomes what was written. Files named by the index
// are only ever bare names inside the canonical clients folder.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/bitmap32.h"
#include "foundation/failure_texts.h"
#include "photo/crop_info.h"
#include "photo/photo_workflow_host.h"
#include "photo/types.h"

namespace idsnap {
class TElementDocXML;
class TFormatManager;
class TIdsnapEffects;
class TIdsnapFinalEffects;
class TIdsnapProject;
class TProjectFile;
class TAppDataManager;
class MarkupStarter;
}  // namespace idsnap

namespace idsnap::print {

// Below the data folder.
inline const QString kClientsFolder = QStringLiteral("Data/Clients/");
inline const QString kClientsFile = QStringLiteral("Clients.data");
inline const QString kClientsLockFile = QStringLiteral("Clients.lock");
// The format filter that takes every format.
inline const QString kAnyFormat = QStringLiteral("Любой");
// File names and client IDs: 10 characters of this alphabet (no zero).
inline const QString kClientNameAlphabet = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM123456789");
inline constexpr int kClientNameLength = 10;
// The thumbnail fits this square.
inline constexpr int kClientPreviewSide = 220;
// Told once when a damaged index was copied aside (%1: the copy).
inline const QString kMsgClientBaseDamaged = QStringLiteral("База клиентов была повреждена. Копия файла сохранена: %1");

// One search hit: a client and one of its photos (-1: all of them).
struct TSearchUserIDx {
  int32_t ClientID = 0;
  int32_t PhotoID = -1;
  friend bool operator==(const TSearchUserIDx&, const TSearchUserIDx&) = default;
};
using TSearchUserIDxs = std::vector<TSearchUserIDx>;

// One stored photo; file names are bare names inside the clients folder.
class TClientPhotos {
 public:
  QString SrcPhoto;      // copy of the source file
  QString SmallPreview;  // thumbnail (JPEG)
  QDateTime EditDate;    // the day it was stored
  QString EffectsFile;   // ".efcts"
  QString EffectsBMP;    // background picture (PNG); empty for none
  QString ApparelIMG;    // the edited source picture
  TCropInfo CropInfo;    // in source-picture pixels
  TFormatInfo PhotoFormat;

  // "PhotoFormat" with the format's "Format" element inside.
  void SaveFormat(TProjectFile& ProjectFile, TElementDocXML* Element) const;
  // Reads "PhotoFormat"/"Format" over the present values (Id defaults to -1).
  void LoadFormat(const TProjectFile& ProjectFile, const TElementDocXML* Element);
  // Every file name of the photo that is set, source copy first.
  QStringList FileNames() const;
};

class TClients {
 public:
  QString ID;
  QString UserFIO;
  std::vector<TClientPhotos> ClientPhotos;  // in the order of storing

  void SetID(const QString& value) { ID = value; }
  void SetFIO(const QString& value) { UserFIO = value; }
  void ClearPhotos() { ClientPhotos.clear(); }
  void AssignClPhotos(const TClients& FromClient) { ClientPhotos = FromClient.ClientPhotos; }
  // Reads a client element. False when the record is damaged: without
  // "ClientID", or with a photo missing or naming a file that is not a bare
  // name (that photo is skipped, the others are kept).
  bool LoadFormXML(const TProjectFile& ProjectFile, const TElementDocXML* Element);
  void SaveToXML(TProjectFile& ProjectFile, TElementDocXML* Element) const;
};

// AddNewUserPhotos' outcome.
enum class AddError : int32_t {
  None = -1,
  EmptyName = 1,    // the client's name is blank
  NoSource = 2,     // no source path, or an empty picture
  NoClient = 3,     // no client to add the photo to
  WriteFailed = 4,  // one of the photo's files could not be written
};

// What a new photo is made of.
struct NewClientPhoto {
  QString SrcPath;                                    // the source file
  const Bitmap32* SrcPhoto = nullptr;                 // the project's source bitmap
  const Bitmap32* ResultPhoto = nullptr;              // the document photo
  const TFormatInfo* FormatPhoto = nullptr;           // the current format
  TCropInfo CropInfo;                                 // the croper's marks
  const TIdsnapEffects* Effects = nullptr;            // null: neutral
  const TIdsnapFinalEffects* FinalEffects = nullptr;  // null: defaults
};

// Putting a stored photo back, and opening a stored file as the photo.
enum class BaseLoadResult : int32_t {
  Failed = -1,    // not opened (the open road told why), or a step failed
  Cancelled = 0,  // the user cancelled at the save question
  Done = 1,       // loaded
};

// What putting a photo back touches of the main window.
class ClientBaseHost : public virtual PhotoWorkflowHost {
 public:
  virtual TFormatManager& FormatManager() = 0;
  // The main window's current format; UpdateFormat passes it on.
  virtual TFormatInfo& Format() = 0;
  virtual void UpdateFormat() = 0;
  // Opens the stored file as the project's photo by the editor's one road
  // for opening photos (its save question, its messages, the journal record
  // of the base, no recent entry). Anything but Done leaves the open photo
  // as it was.
  virtual BaseLoadResult LoadProjImageFile(const QString& FileName) = 0;
  // The cropped view shows this picture (the base window after a load).
  virtual void ShowCroppedPhoto(const Bitmap32* photo) = 0;
};

// A row of the views: one stored photo.
struct ClientBaseRow {
  int32_t ClientIndex = 0;
  QString UserFIO;
  QString FormatName;
  QDateTime EditDate;
  int32_t PhotoIndex = 0;
  QString PreviewFile;  // the thumbnail's full path; empty when its name is unsafe
  QString PreviewName;  // SmallPreview as stored
};

// The bare name test of the index's file names: no "/", "\", ":", control
// characters, not "." or "..".
bool IsBareFileName(const QString& name);

class TClientBase {
 public:
  TClientBase();

  // Frees all clients and pending changes; filters at their defaults.
  void Clear();
  // Reads the index; BasePath := its folder. A damaged index reads as far
  // as it can (each client on its own) and is copied aside before the next
  // save overwrites it.
  void LoadUserDB(const QString& FileName);
  // Replays this base's changes over the index on disk under the folder's
  // lock and writes it whole; the base in memory becomes the result, and
  // the files of deleted photos go after the commit. False for an empty
  // name, a missing folder, the lock not taken or a failed write (the old
  // file then stays and the changes are kept for the next save), with why
  // in `failure`.
  bool SaveUserDB(const QString& FileName, SaveFailure* failure = nullptr);
  // BasePath + kClientsFile.
  QString IndexFileName() const;

  void AddNewUser(const QString& UserFIO);
  // Stores one photo for client UserIndex (-1 or beyond: the last client).
  // A file the disk refused leaves LastError WriteFailed and why in
  // LastFailure.
  void AddNewUserPhotos(const NewClientPhoto& Photo, int UserIndex);
  // Takes back the photo the last AddNewUserPhotos stored while no index
  // names it yet (its save failed): its files go, and so does a client
  // made for it alone, so a second try adds it once.
  void WithdrawLastPhoto();
  void DeleteUserByID(int ID);
  void DeleteUserPhotoByID(int CliID, int PhotoID);
  // Fast leaves the photos' files on disk; both save the index. False, with
  // why in `failure`, as SaveUserDB.
  bool DropBase(bool Fast, SaveFailure* failure = nullptr);
  // Forgets the changes no save has written and shows again what the index
  // on disk holds, for a change the disk refused: no photo's file goes.
  void DiscardChanges();

  // Effects files. SaveEffects: false when a file could not be written
  // (BgFileName is then empty); LoadEffects keeps what was read and tells
  // the user of a file it could not read.
  bool SaveEffects(const QString& SaveTo, const TIdsnapEffects& Effects, QString& BgFileName,
                   const TIdsnapFinalEffects& FinalEffects, SaveFailure* failure = nullptr);
  void LoadEffects(const QString& LoadFrom, TIdsnapEffects& Effects, TIdsnapFinalEffects& FinalEffects);

  // Puts a stored photo back into the editor.
  BaseLoadResult GetBaseUser(ClientBaseHost& host, int User, int PhotoNum);

  int GetClientCount() const { return int(Clients.size()); }
  bool GetUsersAllB(TSearchUserIDxs& SearchArr) const;
  bool GetUsersByFiltersOne(const QString& StringFullName, TSearchUserIDxs& SearchArr) const;
  bool GetUsersForAdd(const QString& UserFIO, TSearchUserIDxs& SearchArr) const;
  void FillStartEndDateBasic(bool FillFormat);
  bool FindUserPhotoBySmallPrewName(const QString& FileName, int& CliID, int& PhotoID) const;

  // The rows of the views for the hits: newest clients and photos first.
  std::vector<ClientBaseRow> FillAllData_FilterOutside(const TSearchUserIDxs& Users) const;
  // The client's full name for the add window's completion; none for an
  // index outside the base.
  std::optional<QString> FillEdit1(int UserID) const;

  // The full path of a file named by the index, inside the clients folder;
  // empty when the name is not bare or resolves outside it.
  QString ClientFilePath(const QString& name) const;

  // The program's journal and data-folder manager (deletions go through it);
  // either may be null.
  void SetAppDataManager(TAppDataManager* manager) { appData_ = manager; }
  // The source file open in the editor: its copy is never deleted.
  void SetOpenSourceFile(std::function<QString()> query) { openSource_ = std::move(query); }

  // The copy a save made of a damaged index, empty for none.
  const QString& DamagedCopy() const { return damagedCopy_; }
  // The index last read was damaged.
  bool LoadDamaged() const { return loadDamaged_; }

  QDateTime FDef_StartDate;
  QDateTime FDef_EndDate;
  QString BasePath;  // with a trailing "/"
  AddError LastError = AddError::None;
  SaveFailure LastFailure;  // why the last AddNewUserPhotos wrote nothing
  std::vector<TClients> Clients;
  QString Filter_Format = kAnyFormat;
  QDateTime Filter_Start_Date;
  QDateTime Filter_End_Date;
  QStringList Formats;

 private:
  struct Change {
    enum class Kind { AddClient, AddPhoto, DeletePhoto, DeleteClient };
    Kind kind;
    QString clientId;
    QString fio;
    TClientPhotos photo;  // AddPhoto; DeletePhoto uses its SrcPhoto
  };
  static void Replay(std::vector<TClients>& clients, const Change& change);
  // A fresh random name + ext that no file in the folder and no name drawn
  // in this add has.
  QString NewFileName(const QString& ext, QStringList& drawn) const;
  QString NewClientID() const;
  void QueueFileDeletes(const TClientPhotos& photo, bool keepOpenSource);
  void DeleteClientFiles(int index, bool deleteFiles);

  std::vector<Change> changes_;
  QStringList pendingDeletes_;
  TAppDataManager* appData_ = nullptr;
  std::function<QString()> openSource_;
  QString damagedCopy_;
  bool damageTold_ = false;
  bool loadDamaged_ = false;
};

}  // namespace idsnap::print
