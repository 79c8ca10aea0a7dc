/*
 * Keeps a base of clients and their photos in one folder: an index container that lists clients
 * and the names of their files, plus the photo, preview and effects files themselves under random
 * names. Edits change the in-memory Clients at once and record a Change in changes_; files to
 * remove are only queued in pendingDeletes_. SaveUserDB takes the folder's lock, rereads the index
 * from disk, replays the recorded changes onto it, writes the result and then deletes queued files
 * the new index no longer names, so saves from several editors merge rather than overwrite each
 * other. SaveEffects and LoadEffects keep each photo's processing settings in a separate XML file,
 * GetBaseUser puts a stored photo back into the open project through the host, and the search
 * methods answer (client, photo) index pairs into Clients for the lists.
 */
#include "print/client_base.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>

#include "foundation/app_data_manager.h"
#include "foundation/busy_cursor.h"
#include "foundation/clock.h"
#include "foundation/data_files.h"
#include "foundation/file_lock.h"
#include "foundation/project_file.h"
#include "foundation/prompts.h"
#include "foundation/simplo_xml.h"
#include "foundation/stream_records.h"
#include "foundation/utils.h"
#include "foundation/whole_file.h"
#include "imaging/image_utils.h"
#include "imaging/picture_files.h"
#include "photo/format_manager.h"
#include "photo/idsnap_project.h"
#include "photo/photo_light_params_manager.h"
#include "photo/photo_workflow.h"

namespace idsnap::print {

namespace {

// Root element name of the index; WriteIndex names each client kUserPrefix plus its position and
// each photo kPhotoPrefix plus its position, and ReadIndex rejects any other root.
const QString kRoot = QStringLiteral("UserBase");
const QString kUserPrefix = QStringLiteral("User_");
// LoadFormXML looks photos up by this prefix and a number counted from 0, so a missing number
// marks the record as not whole.
const QString kPhotoPrefix = QStringLiteral("TempPhoto_Num_");
const QString kEffectsRoot = QStringLiteral("UserBase_Effects");
// The processing page of the workflow.
constexpr int kProcessingPage = 2;

// The folder's lock, polled briefly: a second editor waits milliseconds.
bool TakeLock(QLockFile& lock, SaveFailure* failure) { return TakeFileLock(lock, 10000, failure); }

// A null failure means the caller does not want the reason; nothing is written then.
void Fail(SaveFailure* failure, WriteFailure kind, const QString& detail) {
  if (failure) *failure = {kind, detail};
}

// Why a container file was not written; any failure but the file's is Other.
void Fail(SaveFailure* failure, const TProjectFile& file) {
  // Mapping None to Other means a caller never sees None after a failed write, and an empty detail
  // still names the file.
  const SaveFailure& why = file.LastWriteFailure();
  Fail(failure, why.kind == WriteFailure::None ? WriteFailure::Other : why.kind,
       why.detail.isEmpty() ? QStringLiteral("\"%1\" not written").arg(file.FileName()) : why.detail);
}

// The trailing slash lets BasePath + name join without a separator, e.g. "/x/y/file" gives
// "/x/y/".
QString FolderOf(const QString& fileName) {
  QString folder = QFileInfo(fileName).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// Midnight of the clock's current date, so a photo's EditDate carries only the day and the date
// filters compare whole days.
QDateTime Today() { return QDateTime(Clock::Current().Now().date(), QTime(0, 0)); }

// Missing is a base not yet created, not damage; Damaged covers both an unreadable file and one
// read only in part.
enum class IndexRead { Missing, Done, Damaged };

// The container's index text, with the container's checks: every offset
// and length against the file before it is used.
bool ReadIndexText(const QString& fileName, QString& text) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The last 8 bytes hold the index's offset as a little-endian 64-bit number; a file shorter than
  // 8 bytes gives a negative value and is refused.
  const qint64 trailer = f.size() - 8;
  uchar raw[8];
  if (trailer < 0 || !f.seek(trailer) || f.read(reinterpret_cast<char*>(raw), 8) != 8) return false;
  const qint64 begin = qFromLittleEndian<qint64>(raw);
  // The offset must leave at least 4 bytes before the trailer; e.g. in a 100-byte file the trailer
  // starts at 92, so the offset may be at most 88.
  if (begin < 0 || begin + 4 > trailer || !f.seek(begin)) return false;
  // Only the bytes between the offset and the trailer go into the buffer, so ReadStreamString
  // cannot read into the trailer or past the file.
  QBuffer index;
  index.setData(f.read(trailer - begin));
  index.open(QIODevice::ReadOnly);
  return ReadStreamString(index, text) && text.startsWith(QLatin1String("<?xml"));
}

// Builds the tree as the container's reader does, but hands each client
// element to `client` as soon as it closes and then frees it, so a base of
// any size is read one client at a time.
class ClientScanner {
 public:
  // open_ is the path of open elements with holder_ at its bottom; the root becomes holder_'s
  // first child when the first tag arrives.
  explicit ClientScanner(std::function<void(const TElementDocXML&)> client) : client_(std::move(client)) {
    open_.push_back(&holder_);
  }
  // isTag is true for a tag's inner text and false for text between tags; a closing tag is
  // recognised only against the innermost open element's name.
  void Item(bool isTag, QStringView raw) {
    // Once the root has closed, open_ is empty and anything after it is ignored.
    if (open_.empty()) return;  // the root is complete
    if (!started_) {
      // Text before the first tag is dropped.
      if (!isTag) return;
      started_ = true;
    }
    TElementDocXML* e = open_.back();
    if (Closes(raw, e->Name())) {
      open_.pop_back();
      while (!open_.empty() && open_.back()->Name().isEmpty()) open_.pop_back();
      // With only holder_ and the root left open, the element just closed was a direct child of
      // the root, that is one client, and it is handed over at once.
      if (open_.size() == 2) TakeClients();
      return;
    }
    // A tag that closes nothing opens a child of the current element; text becomes the current
    // element's text.
    if (isTag)
      open_.push_back(e->AddElement(DecodeTagText(raw)));
    else
      e->SetText(DecodeTagText(raw));
  }
  // What is left open at the end (a cut index) is read as far as it goes.
  bool Finish() {
    // Whole only if the root itself closed; clients still open are handed over as far as they were
    // read.
    const bool whole = open_.empty();
    TakeClients();
    return whole;
  }
  // Null until the first tag has created the root.
  const TElementDocXML* Root() const { return holder_.Count() > 0 ? holder_.Element(0) : nullptr; }

 private:
  // The raw text is compared without decoding unless it holds '&'; e.g. "/User_3" closes "User_3"
  // because its size is 7, one more than the name's 6.
  static bool Closes(QStringView raw, const QString& name) {
    if (raw.isEmpty() || raw[0] != u'/') return false;
    if (raw.contains(u'&')) return QStringView(DecodeTagText(raw)).sliced(1) == name;
    return raw.size() == name.size() + 1 && raw.sliced(1) == name;
  }
  // Since this runs as each client closes, the root holds at most that one finished client before
  // it is cleared.
  void TakeClients() {
    TElementDocXML* root = holder_.Count() > 0 ? holder_.Element(0) : nullptr;
    if (!root) return;
    for (qsizetype i = 0; i < root->Count(); ++i) client_(*root->Element(i));
    root->Clear();
  }

  // holder_ owns the tree; open_ holds non-owning pointers into it, which stay usable because only
  // closed elements are cleared.
  std::function<void(const TElementDocXML&)> client_;
  TElementDocXML holder_;
  std::vector<TElementDocXML*> open_;
  bool started_ = false;
};

// Reads the clients of an index; each client on its own, so a damaged
// record costs only itself.
IndexRead ReadIndex(const QString& fileName, std::vector<TClients>& clients) {
  // Cleared first, so a Missing result leaves the list empty and a Damaged one keeps only what was
  // read.
  clients.clear();
  // A base with no index yet reads as empty, not damaged.
  if (!QFileInfo(fileName).isFile()) return IndexRead::Missing;
  bool damaged = false;
  try {
    QString text;
    // A container whose trailer or index text fails its checks gives no clients at all.
    if (!ReadIndexText(fileName, text)) return IndexRead::Damaged;
    const TProjectFile reader;  // its value readers work on any element
    // foreign is set from the root's name before any client reaches the callback, so a file with
    // another root contributes nothing.
    bool foreign = false, rootSeen = false;
    ClientScanner scanner([&](const TElementDocXML& element) {
      if (foreign) return;
      TClients client;
      // A record not read whole marks the index damaged, yet a client with an ID is kept with the
      // photos that did read.
      const bool whole = client.LoadFormXML(reader, &element);
      if (!whole) damaged = true;
      if (client.ID.isEmpty()) return;
      // A client whose every photo was damaged has nothing left to show.
      if (client.ClientPhotos.empty() && !whole) return;
      clients.push_back(std::move(client));
    });
    // Each item takes at least two characters: the text's size bounds them.
    const bool split = ScanTags(
        text,
        [&](bool isTag, QStringView raw) {
          scanner.Item(isTag, raw);
          // Checked once, right after the first tag has created the root.
          if (!rootSeen && scanner.Root()) {
            rootSeen = true;
            foreign = scanner.Root()->Name() != kRoot;
          }
        },
        text.size() / 2 + 1);
    // Damaged also when the root never closed, the tag scan stopped early, the root is foreign or
    // there is no root.
    if (!scanner.Finish() || !split || foreign || !scanner.Root()) damaged = true;
    if (foreign) clients.clear();
  } catch (...) {
    // Clients pushed before the exception stay in the list.
    return IndexRead::Damaged;
  }
  return damaged ? IndexRead::Damaged : IndexRead::Done;
}

// Builds a fresh container from the list: every client is written under a name from its position,
// so the numbering restarts on each write.
bool WriteIndex(const QString& fileName, const std::vector<TClients>& clients, SaveFailure* failure) {
  TProjectFile file;
  try {
    file.SetFileName(fileName);
    file.OpenFile(false);
    file.SimploXML().CreateRoot(kRoot);
    for (size_t i = 0; i < clients.size(); ++i)
      clients[i].SaveToXML(file, file.AddElementXML(kUserPrefix + QString::number(i), file.GetRoot()));
    file.FlushXML();
    file.CloseFile();
    return true;
  } catch (...) {
    // An exception from any step leaves the reason taken from the file and returns false.
    Fail(failure, file);
    return false;
  }
}

// Linear search by ID; the first match's index, or -1 when none matches.
int FindClient(const std::vector<TClients>& clients, const QString& id) {
  for (size_t i = 0; i < clients.size(); ++i)
    if (clients[i].ID == id) return int(i);
  return -1;
}

// Values joined with '*', e.g. {0, 255, 3} gives "0*255*3"; SplitInts reads this form back.
QString JoinInts(const TGimpIntValues& values) {
  QStringList parts;
  for (int32_t v : values) parts << QString::number(v);
  return parts.join(QLatin1Char('*'));
}

QString JoinFloats(const TGimpFloatValues& values) {
  QStringList parts;
  for (double v : values) parts << FloatToXMLText(v);
  return parts.join(QLatin1Char('*'));
}

// Each part that does not parse gives 0; missing parts keep their value.
void SplitInts(const QString& text, TGimpIntValues& values) {
  if (text.trimmed().isEmpty()) return;
  const QStringList parts = text.split(QLatin1Char('*'));
  for (size_t i = 0; i < values.size() && i < size_t(parts.size()); ++i) {
    bool ok = false;
    const int v = parts[qsizetype(i)].trimmed().toInt(&ok);
    values[i] = ok ? v : 0;
  }
}

void SplitFloats(const QString& text, TGimpFloatValues& values) {
  if (text.trimmed().isEmpty()) return;
  const QStringList parts = text.split(QLatin1Char('*'));
  for (size_t i = 0; i < values.size() && i < size_t(parts.size()); ++i) {
    QString part = parts[qsizetype(i)].trimmed();
    part.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = part.toDouble(&ok);
    values[i] = ok ? v : 0;
  }
}

// Red in the lowest byte, green in the next, blue in the third, each masked to 8 bits, e.g. a red
// of 300 becomes 44; SaveEffects splits colours in the same layout.
TColor ColorOf(int r, int g, int b) { return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16); }

// Compares cleaned absolute paths as strings; an empty path never matches anything.
bool SamePath(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace

// True only for a name that is one entry of a folder: empty, "." and "..", any '/', '\\' or ':'
// and control characters are refused, so "../x" and "c:x" both fail.
bool IsBareFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
        c.unicode() == 0x7F)
      return false;
  return true;
}

// --- Photos and clients ------------------------------------------------------------

void TClientPhotos::SaveFormat(TProjectFile& ProjectFile, TElementDocXML* Element) const {
  // The format goes under its own PhotoFormat element, which LoadFormat expects to find.
  PhotoFormat.SaveToXML(ProjectFile, ProjectFile.AddElementXML(QStringLiteral("PhotoFormat"), Element));
}

// Id -1 marks that no format was stored; GetBaseUser then looks up no known format.
void TClientPhotos::LoadFormat(const TProjectFile& ProjectFile, const TElementDocXML* Element) {
  try {
    const TElementDocXML* holder = TProjectFile::FindTag(Element, u"PhotoFormat");
    const TElementDocXML* format = holder ? TProjectFile::FindTag(holder, u"Format") : nullptr;
    if (format)
      PhotoFormat.LoadFromXML(ProjectFile, format, true);
    else
      PhotoFormat.Id = -1;
  } catch (...) {
    // Reads never throw (missing values give defaults): only an allocation fails, touching no file.
  }
}

// The non-empty names among the photo's five files; used to check names on load, to queue deletes,
// to list names still in use and to remove a withdrawn photo's files.
QStringList TClientPhotos::FileNames() const {
  QStringList names;
  for (const QString* name : {&SrcPhoto, &ApparelIMG, &EffectsBMP, &EffectsFile, &SmallPreview})
    if (!name->isEmpty()) names << *name;
  return names;
}

// Returns whether the record read whole; false when the element or its ClientID is missing, the ID
// is empty or any photo was left out.
bool TClients::LoadFormXML(const TProjectFile& ProjectFile, const TElementDocXML* Element) {
  ClientPhotos.clear();
  if (!Element || !TProjectFile::FindTag(Element, u"ClientID")) return false;
  SetID(ProjectFile.ReadString(Element, u"ClientID", QString()));
  SetFIO(ProjectFile.ReadString(Element, u"UserFIO", QString()));
  if (ID.isEmpty()) return false;
  bool whole = true;
  const TElementDocXML* photos = TProjectFile::FindTag(Element, u"ClientPhotos");
  // A client without a ClientPhotos element is whole with no photos.
  if (!photos) return true;
  // A photo missing its EditDate gets the current time.
  const QDateTime now = Clock::Current().Now();
  for (qsizetype n = 0; n < photos->Count(); ++n) {
    // Photos are found by their numbered name, not by position, so n runs over as many numbers as
    // the holder has children.
    const TElementDocXML* e = TProjectFile::FindTag(photos, QString(kPhotoPrefix + QString::number(n)));
    if (!e) {
      whole = false;
      continue;
    }
    TClientPhotos photo;
    photo.SrcPhoto = ProjectFile.ReadString(e, u"SrcPhoto", QString());
    photo.ApparelIMG = ProjectFile.ReadString(e, u"ApparelIMG", QString());
    photo.EffectsFile = ProjectFile.ReadString(e, u"EffectsFile", QString());
    photo.EffectsBMP = ProjectFile.ReadString(e, u"EffectsBMP", QString());
    photo.SmallPreview = ProjectFile.ReadString(e, u"SmallPreview", QString());
    photo.EditDate = ProjectFile.ReadDateTime(e, u"EditDate", now);
    photo.CropInfo.TopBorder = int32_t(ProjectFile.ReadInteger(e, u"CropInfo_TopBorder", 0));
    photo.CropInfo.BottomBorder = int32_t(ProjectFile.ReadInteger(e, u"CropInfo_BottomBorder", 0));
    photo.CropInfo.CenterX = int32_t(ProjectFile.ReadInteger(e, u"CropInfo_CenterX", 0));
    photo.CropInfo.LeftEye.X = int32_t(ProjectFile.ReadInteger(e, u"CropInfo_LeftEye_X", 0));
    photo.CropInfo.LeftEye.Y = int32_t(ProjectFile.ReadInteger(e, u"CropInfo_LeftEye_Y", 0));
    photo.CropInfo.RightEye.X = int32_t(ProjectFile.ReadInteger(e, u"CropInfo_RightEye_X", 0));
    photo.CropInfo.RightEye.Y = int32_t(ProjectFile.ReadInteger(e, u"CropInfo_RightEye_Y", 0));
    photo.CropInfo.AngleEye = ProjectFile.ReadDouble(e, u"CropInfo_AngleEye", 0);
    photo.LoadFormat(ProjectFile, e);
    // SrcPhoto is tested on its own because FileNames leaves out empty names, and IsBareFileName
    // refuses an empty one; a photo with any refused name is dropped.
    bool safe = IsBareFileName(photo.SrcPhoto);
    for (const QString& name : photo.FileNames()) safe = safe && IsBareFileName(name);
    if (!safe) {
      whole = false;
      continue;
    }
    ClientPhotos.push_back(std::move(photo));
  }
  return whole;
}

// Writes the same element names LoadFormXML reads, numbering the photos by their position.
void TClients::SaveToXML(TProjectFile& ProjectFile, TElementDocXML* Element) const {
  ProjectFile.WriteString(Element, QStringLiteral("ClientID"), ID);
  ProjectFile.WriteString(Element, QStringLiteral("UserFIO"), UserFIO);
  TElementDocXML* photos = ProjectFile.AddElementXML(QStringLiteral("ClientPhotos"), Element);
  for (size_t i = 0; i < ClientPhotos.size(); ++i) {
    const TClientPhotos& p = ClientPhotos[i];
    TElementDocXML* e = ProjectFile.AddElementXML(kPhotoPrefix + QString::number(i), photos);
    ProjectFile.WriteString(e, QStringLiteral("SrcPhoto"), p.SrcPhoto);
    ProjectFile.WriteString(e, QStringLiteral("ApparelIMG"), p.ApparelIMG);
    ProjectFile.WriteString(e, QStringLiteral("EffectsFile"), p.EffectsFile);
    ProjectFile.WriteString(e, QStringLiteral("EffectsBMP"), p.EffectsBMP);
    ProjectFile.WriteString(e, QStringLiteral("SmallPreview"), p.SmallPreview);
    ProjectFile.WriteDateTime(e, QStringLiteral("EditDate"), p.EditDate);
    ProjectFile.WriteInteger(e, QStringLiteral("CropInfo_TopBorder"), p.CropInfo.TopBorder);
    ProjectFile.WriteInteger(e, QStringLiteral("CropInfo_BottomBorder"), p.CropInfo.BottomBorder);
    ProjectFile.WriteInteger(e, QStringLiteral("CropInfo_CenterX"), p.CropInfo.CenterX);
    ProjectFile.WriteInteger(e, QStringLiteral("CropInfo_LeftEye_X"), p.CropInfo.LeftEye.X);
    ProjectFile.WriteInteger(e, QStringLiteral("CropInfo_LeftEye_Y"), p.CropInfo.LeftEye.Y);
    ProjectFile.WriteInteger(e, QStringLiteral("CropInfo_RightEye_X"), p.CropInfo.RightEye.X);
    ProjectFile.WriteInteger(e, QStringLiteral("CropInfo_RightEye_Y"), p.CropInfo.RightEye.Y);
    ProjectFile.WriteDouble(e, QStringLiteral("CropInfo_AngleEye"), p.CropInfo.AngleEye);
    p.SaveFormat(ProjectFile, e);
  }
}

// --- The base ------------------------------------------------------------------------

TClientBase::TClientBase() { Clear(); }

// The default dates are set only while invalid, so later Clears keep them; the filters return to
// those defaults and BasePath is left as it was.
void TClientBase::Clear() {
  Clients.clear();
  changes_.clear();
  pendingDeletes_.clear();
  if (!FDef_StartDate.isValid()) FDef_StartDate = Clock::Current().Now();
  if (!FDef_EndDate.isValid()) FDef_EndDate = FDef_StartDate;
  Filter_Format = kAnyFormat;
  Filter_Start_Date = FDef_StartDate;
  Filter_End_Date = FDef_EndDate;
  Formats.clear();
}

// Empty while the base has no folder, which the callers treat as no file.
QString TClientBase::IndexFileName() const { return BasePath.isEmpty() ? QString() : BasePath + kClientsFile; }

// The folder of the index becomes BasePath for every file name the base resolves; a damaged read
// is remembered while the clients that did read are kept.
void TClientBase::LoadUserDB(const QString& FileName) {
  Clear();
  if (FileName.isEmpty()) return;
  BasePath = FolderOf(FileName);
  loadDamaged_ = ReadIndex(FileName, Clients) == IndexRead::Damaged;
  // The default date range is recomputed from the loaded photos, and the filters start at it.
  FillStartEndDateBasic(false);
  Filter_Start_Date = FDef_StartDate;
  Filter_End_Date = FDef_EndDate;
}

// The order matters: lock, reread, set aside damage, replay, write, adopt the result, then delete
// files; every step after the lock runs while the QLockFile is held, and it is released when lock
// leaves scope.
bool TClientBase::SaveUserDB(const QString& FileName, SaveFailure* failure) {
  // The failure is reset first, so a caller sees None after a successful save.
  Fail(failure, WriteFailure::None, {});
  if (FileName.isEmpty()) return false;
  const QString folder = FolderOf(FileName);
  if (!QFileInfo(folder).isDir()) {
    Fail(failure, WriteFailure::Unavailable, QStringLiteral("the folder \"%1\" does not exist").arg(folder));
    return false;
  }
  QLockFile lock(folder + kClientsLockFile);
  if (!TakeLock(lock, failure)) return false;

  // What the disk holds now, which may include saves from other editors since this base was
  // loaded.
  std::vector<TClients> fresh;
  if (ReadIndex(FileName, fresh) == IndexRead::Damaged) {
    // What cannot be read is kept aside before it is written over.
    const QString copy = SetAsideDamagedFile(FileName);
    if (copy.isEmpty()) {
      Fail(failure, WriteFailure::Other, QStringLiteral("the damaged \"%1\" could not be set aside").arg(FileName));
      return false;
    }
    damagedCopy_ = copy;
  }
  // Changes are replayed in the order they were made.
  for (const Change& change : changes_) Replay(fresh, change);
  // On a failed write, changes_, pendingDeletes_ and Clients stay as they were, so a later save
  // can try again.
  if (!WriteIndex(FileName, fresh, failure)) return false;

  // The merged list replaces the shown one, so indexes into Clients held from before the save may
  // no longer point at the same clients.
  Clients = std::move(fresh);
  changes_.clear();
  // The files of deleted photos go once the index no longer names them.
  QStringList named;
  for (const TClients& client : Clients)
    for (const TClientPhotos& photo : client.ClientPhotos) named << photo.FileNames();
  for (const QString& name : std::as_const(pendingDeletes_)) {
    // A name still used by any photo in the merged index is kept.
    if (named.contains(name)) continue;
    const QString path = ClientFilePath(name);
    // Names ClientFilePath refuses and files already gone are skipped.
    if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
    if (appData_)
      appData_->DeleteAppFile(path);
    else
      QFile::remove(path);
  }
  pendingDeletes_.clear();
  // The damage message is shown at most once for this base object.
  if (!damagedCopy_.isEmpty() && !damageTold_) {
    damageTold_ = true;
    Prompts::Current().ShowMessageBox(kMsgClientBaseDamaged.arg(QDir::toNativeSeparators(damagedCopy_)),
                                      {MsgButtons::OK, MsgIcon::Warning});
  }
  return true;
}

// Changes are matched by client ID and the photo's SrcPhoto, so replaying onto a list that already
// has them changes nothing; e.g. if another editor added photo B to client X while this one
// deleted photo A, X keeps B after the replay.
void TClientBase::Replay(std::vector<TClients>& clients, const Change& change) {
  int index = FindClient(clients, change.clientId);
  switch (change.kind) {
    case Change::Kind::AddClient:
      if (index < 0) {
        TClients client;
        client.SetID(change.clientId);
        client.SetFIO(change.fio);
        clients.push_back(std::move(client));
      }
      break;
    case Change::Kind::AddPhoto: {
      if (index < 0) {
        // Another editor deleted the client meanwhile: it comes back with this photo.
        TClients client;
        client.SetID(change.clientId);
        client.SetFIO(change.fio);
        clients.push_back(std::move(client));
        index = int(clients.size()) - 1;
      }
      auto& photos = clients[size_t(index)].ClientPhotos;
      const bool present = std::any_of(photos.begin(), photos.end(),
                                       [&](const TClientPhotos& p) { return p.SrcPhoto == change.photo.SrcPhoto; });
      // An AddPhoto whose SrcPhoto is already there is skipped.
      if (!present) photos.push_back(change.photo);
      break;
    }
    case Change::Kind::DeletePhoto: {
      if (index < 0) break;
      auto& photos = clients[size_t(index)].ClientPhotos;
      std::erase_if(photos, [&](const TClientPhotos& p) { return p.SrcPhoto == change.photo.SrcPhoto; });
      // Removing a client's last photo removes the client, as DeleteUserPhotoByID does in memory.
      if (photos.empty()) clients.erase(clients.begin() + index);
      break;
    }
    case Change::Kind::DeleteClient:
      if (index >= 0) clients.erase(clients.begin() + index);
      break;
  }
}

// Returns BasePath + name for a bare name, or empty; a name that does not exist yet still gives
// its path, so callers check for the file themselves.
QString TClientBase::ClientFilePath(const QString& name) const {
  if (BasePath.isEmpty() || !IsBareFileName(name)) return {};
  const QString path = BasePath + name;
  const QFileInfo info(path);
  if (info.exists() || info.isSymLink()) {
    // A link may point anywhere: what it reaches must lie in the folder.
    const QString folder = QFileInfo(BasePath).canonicalFilePath();
    const QString target = info.canonicalFilePath();
    // A link whose target is missing has an empty canonical path and is refused, as is one
    // resolving outside the base folder.
    if (info.isSymLink() && (target.isEmpty() || folder.isEmpty() || QFileInfo(target).absolutePath() != folder))
      return {};
  }
  return path;
}

// Draws names until one is neither drawn earlier in this batch (ignoring case) nor present in the
// folder; adding it to drawn keeps the files of one photo apart before any is written.
QString TClientBase::NewFileName(const QString& ext, QStringList& drawn) const {
  for (;;) {
    const QString name = RandomString(kClientNameAlphabet, kClientNameLength) + ext;
    if (drawn.contains(name, Qt::CaseInsensitive) || QFileInfo::exists(BasePath + name)) continue;
    drawn << name;
    return name;
  }
}

// Unique only among the clients held in memory.
QString TClientBase::NewClientID() const {
  for (;;) {
    const QString id = RandomString(kClientNameAlphabet, kClientNameLength);
    if (FindClient(Clients, id) < 0) return id;
  }
}

// Only memory and changes_ change; nothing reaches the disk until SaveUserDB.
void TClientBase::AddNewUser(const QString& UserFIO) {
  LastError = AddError::None;
  if (UserFIO.trimmed().isEmpty()) {
    LastError = AddError::EmptyName;
    return;
  }
  TClients client;
  client.SetID(NewClientID());
  client.SetFIO(UserFIO);
  changes_.push_back({Change::Kind::AddClient, client.ID, client.UserFIO, {}});
  Clients.push_back(std::move(client));
}

// Writes the photo's files into the folder at once, in four steps that each run only if the ones
// before succeeded, and records the photo only when all succeeded; written lists what must be
// removed otherwise.
void TClientBase::AddNewUserPhotos(const NewClientPhoto& Photo, int UserIndex) {
  LastError = AddError::None;
  LastFailure = {};
  if (Clients.empty()) {
    LastError = AddError::NoClient;
    return;
  }
  if (Photo.SrcPath.trimmed().isEmpty() || !Photo.SrcPhoto || Photo.SrcPhoto->Empty() || !Photo.ResultPhoto ||
      Photo.ResultPhoto->Empty()) {
    LastError = AddError::NoSource;
    return;
  }
  // An index out of range falls back to the last client, e.g. -1 picks the client AddNewUser has
  // just appended.
  if (UserIndex < 0 || UserIndex >= int(Clients.size())) UserIndex = int(Clients.size()) - 1;
  TClients& client = Clients[size_t(UserIndex)];

  TClientPhotos photo;
  QStringList drawn;
  QStringList written;
  // Without the folder no step runs and the call ends as a write failure.
  bool ok = !BasePath.isEmpty() && QFileInfo(BasePath).isDir();
  if (!ok) LastFailure = {WriteFailure::Unavailable, QStringLiteral("the folder \"%1\" does not exist").arg(BasePath)};
  // The source copy keeps the original extension, e.g. "photo.JPG" gives ".JPG"; no suffix gives
  // none.
  const QString ext =
      QFileInfo(Photo.SrcPath).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(Photo.SrcPath).suffix();
  if (ok) {
    photo.SrcPhoto = NewFileName(ext, drawn);
    ok = CopyWholeFile(Photo.SrcPath, BasePath + photo.SrcPhoto, &LastFailure);
    if (ok) written << photo.SrcPhoto;
  }
  if (ok) {
    // Formats we cannot write (camera RAW, PSD and the like) are kept as PNG.
    photo.ApparelIMG = NewFileName(ext, drawn);
    ok = SavePrintBitmap32ToFile(*Photo.SrcPhoto, BasePath + photo.ApparelIMG, -1, &LastFailure);
    if (!ok) {
      photo.ApparelIMG = NewFileName(QStringLiteral(".png"), drawn);
      ok = SavePrintBitmap32ToFile(*Photo.SrcPhoto, BasePath + photo.ApparelIMG, -1, &LastFailure);
    }
    if (ok) written << photo.ApparelIMG;
  }
  if (ok) {
    photo.EffectsFile = NewFileName(QStringLiteral(".efcts"), drawn);
    const TIdsnapEffects neutral;
    const TIdsnapFinalEffects defaults;
    ok = SaveEffects(BasePath + photo.EffectsFile, Photo.Effects ? *Photo.Effects : neutral, photo.EffectsBMP,
                     Photo.FinalEffects ? *Photo.FinalEffects : defaults, &LastFailure);
    // SaveEffects sets EffectsBMP only when it succeeded, so a non-empty name is a file it wrote.
    if (!photo.EffectsBMP.isEmpty()) written << photo.EffectsBMP;
    if (ok) written << photo.EffectsFile;
  }
  if (ok) {
    photo.SmallPreview = NewFileName(QStringLiteral(".jpg"), drawn);
    Bitmap32 small;
    // The preview is made from the result photo, not the source, bounded by kClientPreviewSide on
    // each side.
    ok = ResizeBitmap32To(*Photo.ResultPhoto, small, kClientPreviewSide, kClientPreviewSide, true) &&
         SaveBitmap32ToFile(small, BasePath + photo.SmallPreview, -1, &LastFailure);
    if (ok) written << photo.SmallPreview;
  }
  if (!ok) {
    // Only files this call wrote are removed.
    for (const QString& name : written) QFile::remove(BasePath + name);
    LastError = AddError::WriteFailed;
    // A client made for this photo goes with it.
    if (client.ClientPhotos.empty()) {
      const QString id = client.ID;
      Clients.erase(Clients.begin() + UserIndex);
      // Its AddClient change goes too, so the next save does not create a client with no photos.
      std::erase_if(changes_, [&](const Change& c) { return c.kind == Change::Kind::AddClient && c.clientId == id; });
    }
    return;
  }
  // Without a format the photo keeps a default-constructed PhotoFormat.
  if (Photo.FormatPhoto) photo.PhotoFormat = *Photo.FormatPhoto;
  photo.EditDate = Today();
  photo.CropInfo = Photo.CropInfo;
  // The change carries the whole photo, so a replay can add it to an index reread from disk.
  changes_.push_back({Change::Kind::AddPhoto, client.ID, client.UserFIO, photo});
  client.ClientPhotos.push_back(std::move(photo));
}

// Undoes the most recent AddPhoto still in changes_; once a save has cleared them there is nothing
// to withdraw.
void TClientBase::WithdrawLastPhoto() {
  const auto last = std::find_if(changes_.rbegin(), changes_.rend(),
                                 [](const Change& c) { return c.kind == Change::Kind::AddPhoto; });
  if (last == changes_.rend()) return;
  const Change added = *last;
  // std::next(last).base() is the forward iterator of the same element the reverse iterator last
  // points at.
  changes_.erase(std::next(last).base());
  for (const QString& name : added.photo.FileNames())
    if (!name.isEmpty()) QFile::remove(BasePath + name);
  const int index = FindClient(Clients, added.clientId);
  if (index < 0) return;
  auto& photos = Clients[size_t(index)].ClientPhotos;
  std::erase_if(photos, [&](const TClientPhotos& p) { return p.SrcPhoto == added.photo.SrcPhoto; });
  // A client this base made for the photo, not yet in any index, goes too.
  const auto made = std::find_if(changes_.begin(), changes_.end(), [&](const Change& c) {
    return c.kind == Change::Kind::AddClient && c.clientId == added.clientId;
  });
  // The client goes only if it has no photos left and its AddClient is still unsaved.
  if (photos.empty() && made != changes_.end()) {
    changes_.erase(made);
    Clients.erase(Clients.begin() + index);
  }
}

// Names are only queued here; SaveUserDB deletes them after the index is written.
void TClientBase::QueueFileDeletes(const TClientPhotos& photo, bool keepOpenSource) {
  const QString open = openSource_ ? openSource_() : QString();
  for (const QString& name : photo.FileNames()) {
    // With keepOpenSource, a source file that openSource_ reports as open is not queued, e.g. when
    // the project shows BasePath + SrcPhoto.
    if (keepOpenSource && name == photo.SrcPhoto && SamePath(open, BasePath + name)) continue;
    pendingDeletes_ << name;
  }
}

// Out-of-range indexes do nothing; the photo is copied before it is erased so its names can still
// be queued and recorded.
void TClientBase::DeleteUserPhotoByID(int CliID, int PhotoID) {
  if (CliID < 0 || CliID >= int(Clients.size())) return;
  TClients& client = Clients[size_t(CliID)];
  if (PhotoID < 0 || PhotoID >= int(client.ClientPhotos.size())) return;
  const TClientPhotos photo = client.ClientPhotos[size_t(PhotoID)];
  QueueFileDeletes(photo, true);
  Change change{Change::Kind::DeletePhoto, client.ID, client.UserFIO, {}};
  // Replay matches deletions by SrcPhoto alone, so only that name is carried.
  change.photo.SrcPhoto = photo.SrcPhoto;
  changes_.push_back(std::move(change));
  client.ClientPhotos.erase(client.ClientPhotos.begin() + PhotoID);
  // The last photo's removal also deletes the client, recording a DeleteClient after the
  // DeletePhoto.
  if (client.ClientPhotos.empty()) DeleteUserByID(CliID);
}

// The index must be valid; callers check it. With deleteFiles false the files stay on disk while
// the deletion is still recorded.
void TClientBase::DeleteClientFiles(int index, bool deleteFiles) {
  const TClients& client = Clients[size_t(index)];
  if (deleteFiles)
    for (const TClientPhotos& photo : client.ClientPhotos) QueueFileDeletes(photo, true);
  changes_.push_back({Change::Kind::DeleteClient, client.ID, client.UserFIO, {}});
  Clients.erase(Clients.begin() + index);
}

void TClientBase::DeleteUserByID(int ID) {
  if (ID < 0 || ID >= int(Clients.size())) return;
  DeleteClientFiles(ID, true);
}

// Runs backwards so erasing a client leaves the lower indexes valid; Fast keeps the files, and the
// result is saved at once.
bool TClientBase::DropBase(bool Fast, SaveFailure* failure) {
  for (int i = int(Clients.size()) - 1; i >= 0; --i) DeleteClientFiles(i, !Fast);
  return SaveUserDB(IndexFileName(), failure);
}

// Drops every unsaved change and queued delete and shows what the index on disk holds.
void TClientBase::DiscardChanges() {
  changes_.clear();
  pendingDeletes_.clear();
  std::vector<TClients> onDisk;
  // A damaged index is set aside by the next save; what it still reads is
  // all there is to show.
  ReadIndex(IndexFileName(), onDisk);
  Clients = std::move(onDisk);
}

// --- Effects ---------------------------------------------------------------------------

bool TClientBase::SaveEffects(const QString& SaveTo, const TIdsnapEffects& Effects, QString& BgFileName,
                              const TIdsnapFinalEffects& FinalEffects, SaveFailure* failure) {
  // BgFileName is cleared first and set only on success, which AddNewUserPhotos relies on.
  BgFileName.clear();
  Fail(failure, WriteFailure::None, {});
  if (SaveTo.isEmpty() || !QFileInfo(FolderOf(SaveTo)).isDir()) {
    Fail(failure, WriteFailure::Unavailable, QStringLiteral("the folder of \"%1\" does not exist").arg(SaveTo));
    return false;
  }
  QString bgName;
  const Bitmap32* bg = Effects.BackgroundParams.BackgroundBitmap();
  if (bg && !bg->Empty()) {
    // Seeding drawn with the effects file's own name keeps the background's name different from
    // it.
    QStringList drawn{QFileInfo(SaveTo).fileName()};
    bgName = NewFileName(QStringLiteral(".png"), drawn);
    // A failed background write returns before any XML is written.
    if (!SaveBitmap32ToFile(*bg, BasePath + bgName, -1, failure)) return false;
  }
  bool ok = true;
  TProjectFile file;
  try {
    file.SetFileName(SaveTo);
    file.OpenFile(false);
    // Layout: the root holds Effects with its four parameter groups, and FinalEffects beside
    // Effects; LoadEffects reads the same names.
    file.SimploXML().CreateRoot(kEffectsRoot);
    TElementDocXML* effects = file.AddElementXML(QStringLiteral("Effects"), file.GetRoot());

    const TPhotoParams& pp = Effects.PhotoParams;
    TElementDocXML* e = file.AddElementXML(QStringLiteral("PhotoParams"), effects);
    file.WriteString(e, QStringLiteral("Name"), pp.Name);
    file.WriteInteger(e, QStringLiteral("Brightness"), pp.Brightness);
    file.WriteInteger(e, QStringLiteral("Contrast"), pp.Contrast);
    file.WriteInteger(e, QStringLiteral("Saturation"), pp.Saturation);
    file.WriteInteger(e, QStringLiteral("Gamma"), pp.Gamma);
    file.WriteInteger(e, QStringLiteral("IntensityR"), pp.IntensityR);
    file.WriteInteger(e, QStringLiteral("IntensityG"), pp.IntensityG);
    file.WriteInteger(e, QStringLiteral("IntensityB"), pp.IntensityB);
    file.WriteInteger(e, QStringLiteral("SharpenMode"), pp.SharpenMode);
    file.WriteInteger(e, QStringLiteral("AutoMode"), pp.AutoMode);

    const TPhotoLightParams& lp = Effects.PhotoLightParams;
    e = file.AddElementXML(QStringLiteral("PhotoLightParams"), effects);
    file.WriteString(e, QStringLiteral("Name"), lp.Name);
    file.WriteInteger(e, QStringLiteral("LightenDarkAreas"), lp.LightenDarkAreas);
    file.WriteInteger(e, QStringLiteral("DimmingLightAreas"), lp.DimmingLightAreas);
    file.WriteInteger(e, kLightsDetailingKey, lp.Detailing);
    file.WriteInteger(e, QStringLiteral("Saturation"), lp.Saturation);
    file.WriteInteger(e, QStringLiteral("Realism"), lp.Realism);
    file.WriteInteger(e, QStringLiteral("DepthOfProcessing"), lp.DepthOfProcessing);
    file.WriteInteger(e, QStringLiteral("ContrastEnhancement"), lp.ContrastEnhancement);

    const TGimpLevels& lv = Effects.PhotoLevels;
    e = file.AddElementXML(QStringLiteral("PhotoLevels"), effects);
    file.WriteInteger(e, QStringLiteral("ActiveChannel"), lv.ActiveChannel);
    file.WriteString(e, QStringLiteral("InputMinValues"), JoinInts(lv.InputMinValues));
    file.WriteString(e, QStringLiteral("InputMaxValues"), JoinInts(lv.InputMaxValues));
    file.WriteString(e, QStringLiteral("OutputMinValues"), JoinInts(lv.OutputMinValues));
    file.WriteString(e, QStringLiteral("OutputMaxValues"), JoinInts(lv.OutputMaxValues));
    file.WriteString(e, QStringLiteral("InputGammaValues"), JoinFloats(lv.InputGammaValues));

    const TBackgroundParams& bp = Effects.BackgroundParams;
    e = file.AddElementXML(QStringLiteral("BackgroundParams"), effects);
    file.WriteBoolean(e, QStringLiteral("Enabled"), bp.Enabled);
    file.WriteBoolean(e, QStringLiteral("HandMade"), bp.HandMade);
    // Colours are split into bytes in the layout ColorOf packs them back.
    file.WriteInteger(e, QStringLiteral("NewColorR"), bp.NewColor & 0xFF);
    file.WriteInteger(e, QStringLiteral("NewColorG"), (bp.NewColor >> 8) & 0xFF);
    file.WriteInteger(e, QStringLiteral("NewColorB"), (bp.NewColor >> 16) & 0xFF);
    file.WriteInteger(e, QStringLiteral("ReplaceColorR"), bp.ReplaceColor & 0xFF);
    file.WriteInteger(e, QStringLiteral("ReplaceColorG"), (bp.ReplaceColor >> 8) & 0xFF);
    file.WriteInteger(e, QStringLiteral("ReplaceColorB"), (bp.ReplaceColor >> 16) & 0xFF);
    file.WriteInteger(e, QStringLiteral("Method"), bp.Method);
    file.WriteInteger(e, QStringLiteral("StepColor"), bp.StepColor);
    file.WriteInteger(e, QStringLiteral("StepTone"), bp.StepTone);
    file.WriteInteger(e, QStringLiteral("DepthBorder"), bp.DepthBorder);
    // FileName is written only when a background was saved.
    if (!bgName.isEmpty()) file.WriteString(e, QStringLiteral("FileName"), bgName);

    TElementDocXML* final = file.AddElementXML(QStringLiteral("FinalEffects"), file.GetRoot());
    file.WriteInteger(final, QStringLiteral("HighlightMode"), FinalEffects.HighlightMode());
    file.WriteInteger(final, QStringLiteral("DPI"), FinalEffects.DPI());
    file.FlushXML();
    file.CloseFile();
  } catch (...) {
    ok = false;
    Fail(failure, file);
  }
  if (!ok) {
    // The background written above is removed, so a failed save leaves no file of its own behind.
    if (!bgName.isEmpty()) QFile::remove(BasePath + bgName);
    return false;
  }
  BgFileName = bgName;
  return true;
}

// Each value read replaces the one in Effects and FinalEffects only if present, since the current
// values are passed as defaults.
void TClientBase::LoadEffects(const QString& LoadFrom, TIdsnapEffects& Effects, TIdsnapFinalEffects& FinalEffects) {
  if (LoadFrom.isEmpty()) return;
  // BasePath is set from the effects file's folder before the file is checked, so the background
  // name below resolves in that folder.
  BasePath = FolderOf(LoadFrom);
  if (!QFileInfo(LoadFrom).isFile()) return;
  try {
    TProjectFile file;
    file.SetFileName(LoadFrom);
    file.OpenFile(true);
    const TElementDocXML* root = file.GetRoot();
    const TElementDocXML* effects = TProjectFile::FindTag(root, u"Effects");
    if (const TElementDocXML* e = TProjectFile::FindTag(effects, u"PhotoParams"); e && effects) {
      TPhotoParams& pp = Effects.PhotoParams;
      pp.Name = file.ReadString(e, u"Name", pp.Name);
      pp.Brightness = int32_t(file.ReadInteger(e, u"Brightness", pp.Brightness));
      pp.Contrast = int32_t(file.ReadInteger(e, u"Contrast", pp.Contrast));
      pp.Saturation = int32_t(file.ReadInteger(e, u"Saturation", pp.Saturation));
      pp.Gamma = int32_t(file.ReadInteger(e, u"Gamma", pp.Gamma));
      pp.IntensityR = int32_t(file.ReadInteger(e, u"IntensityR", pp.IntensityR));
      pp.IntensityG = int32_t(file.ReadInteger(e, u"IntensityG", pp.IntensityG));
      pp.IntensityB = int32_t(file.ReadInteger(e, u"IntensityB", pp.IntensityB));
      pp.SharpenMode = int32_t(file.ReadInteger(e, u"SharpenMode", pp.SharpenMode));
      pp.AutoMode = int32_t(file.ReadInteger(e, u"AutoMode", pp.AutoMode));
    }
    if (const TElementDocXML* e = TProjectFile::FindTag(effects, u"PhotoLightParams"); e && effects) {
      TPhotoLightParams& lp = Effects.PhotoLightParams;
      lp.Name = file.ReadString(e, u"Name", lp.Name);
      lp.LightenDarkAreas = int32_t(file.ReadInteger(e, u"LightenDarkAreas", lp.LightenDarkAreas));
      lp.DimmingLightAreas = int32_t(file.ReadInteger(e, u"DimmingLightAreas", lp.DimmingLightAreas));
      lp.Detailing = int32_t(file.ReadInteger(e, kLightsDetailingKey, lp.Detailing));
      lp.Saturation = int32_t(file.ReadInteger(e, u"Saturation", lp.Saturation));
      lp.Realism = int32_t(file.ReadInteger(e, u"Realism", lp.Realism));
      lp.DepthOfProcessing = int32_t(file.ReadInteger(e, u"DepthOfProcessing", lp.DepthOfProcessing));
      lp.ContrastEnhancement = int32_t(file.ReadInteger(e, u"ContrastEnhancement", lp.ContrastEnhancement));
    }
    if (const TElementDocXML* e = TProjectFile::FindTag(effects, u"PhotoLevels"); e && effects) {
      TGimpLevels& lv = Effects.PhotoLevels;
      lv.ActiveChannel = int32_t(file.ReadInteger(e, u"ActiveChannel", lv.ActiveChannel));
      SplitInts(file.ReadString(e, u"InputMinValues", QString()), lv.InputMinValues);
      SplitInts(file.ReadString(e, u"InputMaxValues", QString()), lv.InputMaxValues);
      SplitInts(file.ReadString(e, u"OutputMinValues", QString()), lv.OutputMinValues);
      SplitInts(file.ReadString(e, u"OutputMaxValues", QString()), lv.OutputMaxValues);
      SplitFloats(file.ReadString(e, u"InputGammaValues", QString()), lv.InputGammaValues);
    }
    if (const TElementDocXML* e = TProjectFile::FindTag(effects, u"BackgroundParams"); e && effects) {
      TBackgroundParams& bp = Effects.BackgroundParams;
      bp.Enabled = file.ReadBoolean(e, u"Enabled", bp.Enabled);
      bp.HandMade = file.ReadBoolean(e, u"HandMade", bp.HandMade);
      // A missing colour component keeps its current byte.
      bp.NewColor = ColorOf(int(file.ReadInteger(e, u"NewColorR", bp.NewColor & 0xFF)),
                            int(file.ReadInteger(e, u"NewColorG", (bp.NewColor >> 8) & 0xFF)),
                            int(file.ReadInteger(e, u"NewColorB", (bp.NewColor >> 16) & 0xFF)));
      bp.ReplaceColor = ColorOf(int(file.ReadInteger(e, u"ReplaceColorR", bp.ReplaceColor & 0xFF)),
                                int(file.ReadInteger(e, u"ReplaceColorG", (bp.ReplaceColor >> 8) & 0xFF)),
                                int(file.ReadInteger(e, u"ReplaceColorB", (bp.ReplaceColor >> 16) & 0xFF)));
      const int64_t method = file.ReadInteger(e, u"Method", bp.Method);
      // Any stored Method other than bmFull reads as bmBorder.
      bp.Method = method == bmFull ? bmFull : bmBorder;
      bp.StepColor = int32_t(file.ReadInteger(e, u"StepColor", bp.StepColor));
      bp.StepTone = int32_t(file.ReadInteger(e, u"StepTone", bp.StepTone));
      bp.DepthBorder = int32_t(file.ReadInteger(e, u"DepthBorder", bp.DepthBorder));
      const QString bgName = file.ReadString(e, u"FileName", QString());
      const QString bgPath = ClientFilePath(bgName);
      // The picture is loaded only into a background bitmap object Effects already has.
      if (!bgPath.isEmpty() && QFileInfo(bgPath).isFile() && bp.BackgroundBitmap()) {
        PictureLoadResult loaded = LoadPictureToBitmap32({bgPath});
        if (loaded.Ok()) bp.BackgroundBitmap()->TakePixels(loaded.bitmap);
      }
    }
    if (const TElementDocXML* e = TProjectFile::FindTag(root, u"FinalEffects")) {
      const int64_t mode = file.ReadInteger(e, u"HighlightMode", FinalEffects.HighlightMode());
      // Out-of-range values are ignored: HighlightMode must lie from hmNone to hmFrontSize and DPI
      // from 1 to 100000.
      if (mode >= hmNone && mode <= hmFrontSize) FinalEffects.SetHighlightMode(THighlightMode(mode));
      const int64_t dpi = file.ReadInteger(e, u"DPI", FinalEffects.DPI());
      if (dpi > 0 && dpi <= 100000) FinalEffects.SetDPI(int32_t(dpi));
    }
    file.CloseFile();
  } catch (...) {
    // The photo opens without the settings not read; the user is told.
    Prompts::Current().ShowMessageBox(QStringLiteral("Не удалось прочитать настройки обработки фотографии из файла %1.")
                                          .arg(QDir::toNativeSeparators(LoadFrom)),
                                      {MsgButtons::OK, MsgIcon::Warning});
  }
}

// --- Putting a photo back ---------------------------------------------------------------

BaseLoadResult TClientBase::GetBaseUser(ClientBaseHost& host, int User, int PhotoNum) {
  // Restores in order: open the source, replace the working bitmap, set the format, read the
  // effects, set crop and rotation, mark the preview, show the processing page, then apply the
  // effects; Done only when all of that ran.
  if (User < 0 || User >= int(Clients.size())) return BaseLoadResult::Failed;
  const TClients& client = Clients[size_t(User)];
  if (PhotoNum < 0 || PhotoNum >= int(client.ClientPhotos.size())) return BaseLoadResult::Failed;
  const TClientPhotos photo = client.ClientPhotos[size_t(PhotoNum)];
  // A missing copy goes to the open road too, which says so.
  const QString source = ClientFilePath(photo.SrcPhoto);

  BusyCursor busy;
  host.LockWindowUpdates();
  BaseLoadResult result = BaseLoadResult::Failed;
  bool opened = false;
  try {
    result = host.LoadProjImageFile(source);
    opened = result == BaseLoadResult::Done;
    if (opened) {
      // Reset so that an exception after the source opened still reports Failed.
      result = BaseLoadResult::Failed;
      TIdsnapProject& project = host.IdsnapProject();
      const QString apparel = ClientFilePath(photo.ApparelIMG);
      if (!apparel.isEmpty() && QFileInfo(apparel).isFile()) {
        PictureLoadResult loaded = LoadPictureToBitmap32({apparel});
        if (loaded.Ok() && !loaded.bitmap.Empty()) {
          project.ReplaceSrcBitmap(std::move(loaded.bitmap));
          host.ShowLoadedPhoto();
        }
      }
      const TFormatInfo* known =
          photo.PhotoFormat.Id >= 0 ? host.FormatManager().GetFormat(photo.PhotoFormat.Id) : nullptr;
      host.Format().Assing(known ? known : &photo.PhotoFormat);
      host.UpdateFormat();

      TIdsnapEffects effects;
      TIdsnapFinalEffects finalEffects;
      // Starting from the project's values means whatever the effects file lacks keeps what the
      // project had.
      finalEffects.SetDPI(project.FinalEffects().DPI());
      finalEffects.SetHighlightMode(project.FinalEffects().HighlightMode());
      const QString effectsPath = ClientFilePath(photo.EffectsFile);
      if (!effectsPath.isEmpty()) LoadEffects(effectsPath, effects, finalEffects);

      project.Croper().SetCropInfo(photo.CropInfo);
      host.SetRotateSilently(photo.CropInfo.AngleEye);
      if (MarkupStarter* markup = host.Markup()) {
        const Bitmap32& src = project.SrcBitmap();
        const Bitmap32& preview = project.PreviewSrcBitmap();
        // Crop coordinates are scaled into the preview, e.g. a 4000-pixel-wide source with a
        // 1000-pixel preview gives 0.25; a zero size leaves the scale at 1.
        const float sx = src.Width() > 0 ? float(preview.Width()) / float(src.Width()) : 1.0f;
        const float sy = src.Height() > 0 ? float(preview.Height()) / float(src.Height()) : 1.0f;
        TCropInfo marks;
        ScaleCropInfo(photo.CropInfo, marks, sx, sy, 0, 0);
        marks.AngleEye = photo.CropInfo.AngleEye;
        markup->StartCrop();
        markup->SetFoundCrop(marks);
        markup->StopCrop();
      }
      host.ShowPage(kProcessingPage);
      host.PageControlMainChange();

      TIdsnapEffects& target = project.Effects();
      target.PhotoParams.Assign(effects.PhotoParams);
      target.PhotoLightParams.Assign(effects.PhotoLightParams);
      target.PhotoLevels.Assign(effects.PhotoLevels);
      target.BackgroundParams.Assign(effects.BackgroundParams);
      // The background named by the photo is loaded into the project's own background bitmap, over
      // any the effects file gave.
      const QString bgPath = ClientFilePath(photo.EffectsBMP);
      if (!bgPath.isEmpty() && QFileInfo(bgPath).isFile() && target.BackgroundParams.BackgroundBitmap()) {
        PictureLoadResult loaded = LoadPictureToBitmap32({bgPath});
        if (loaded.Ok()) target.BackgroundParams.BackgroundBitmap()->TakePixels(loaded.bitmap);
      }
      project.FinalEffects().SetHighlightMode(finalEffects.HighlightMode());
      project.FinalEffects().SetDPI(finalEffects.DPI());
      result = BaseLoadResult::Done;
    }
  } catch (...) {
    result = BaseLoadResult::Failed;
  }
  // Reached on both success and exception, so updates are always unlocked.
  host.UnlockWindowUpdates();
  // A photo that did not open leaves the open one as the user had it.
  if (opened) host.SetModifiedProject(false);
  return result;
}

// --- Searching ---------------------------------------------------------------------------

bool TClientBase::GetUsersAllB(TSearchUserIDxs& SearchArr) const {
  // Appends without clearing; PhotoID -1 stands for all of a client's photos, as
  // FillAllData_FilterOutside reads it.
  for (size_t i = 0; i < Clients.size(); ++i) SearchArr.push_back({int32_t(i), -1});
  return !Clients.empty();
}

bool TClientBase::GetUsersByFiltersOne(const QString& StringFullName, TSearchUserIDxs& SearchArr) const {
  const QString needle = StringFullName.trimmed();
  const bool anyFormat = Filter_Format == kAnyFormat;
  // A date filter applies only when it differs from its default, so the default range filters
  // nothing.
  const bool startSet = Filter_Start_Date != FDef_StartDate;
  const bool endSet = Filter_End_Date != FDef_EndDate;
  bool found = false;
  for (size_t i = 0; i < Clients.size(); ++i) {
    const TClients& client = Clients[i];
    // The name is matched as a case-insensitive substring; a blank one matches every client.
    if (!needle.isEmpty() && !client.UserFIO.contains(needle, Qt::CaseInsensitive)) continue;
    for (size_t p = 0; p < client.ClientPhotos.size(); ++p) {
      const TClientPhotos& photo = client.ClientPhotos[p];
      if (!anyFormat && Filter_Format != photo.PhotoFormat.Name) continue;
      if (startSet && photo.EditDate < Filter_Start_Date) continue;
      if (endSet && photo.EditDate > Filter_End_Date) continue;
      SearchArr.push_back({int32_t(i), int32_t(p)});
      found = true;
    }
  }
  return found;
}

// Newest clients first; a blank name lists every client, each as (client, -1).
bool TClientBase::GetUsersForAdd(const QString& UserFIO, TSearchUserIDxs& SearchArr) const {
  const QString needle = UserFIO.trimmed();
  bool found = false;
  for (int i = int(Clients.size()) - 1; i >= 0; --i) {
    if (!needle.isEmpty() && !Clients[size_t(i)].UserFIO.startsWith(UserFIO, Qt::CaseInsensitive)) continue;
    SearchArr.push_back({i, -1});
    found = true;
  }
  return found;
}

void TClientBase::FillStartEndDateBasic(bool FillFormat) {
  Formats.clear();
  const QDateTime now = Clock::Current().Now();
  if (Clients.empty()) {
    FDef_StartDate = now;
    FDef_EndDate = now;
    return;
  }
  FDef_StartDate = now;
  // The range starts at now and at an early floor for the end, so any photo's date moves them;
  // with no photos at all they stay that way.
  FDef_EndDate = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
  for (const TClients& client : Clients)
    for (const TClientPhotos& photo : client.ClientPhotos) {
      FDef_StartDate = std::min(FDef_StartDate, photo.EditDate);
      FDef_EndDate = std::max(FDef_EndDate, photo.EditDate);
      // With FillFormat, Formats gets each format name once, in the order first met.
      if (FillFormat && !Formats.contains(photo.PhotoFormat.Name)) Formats << photo.PhotoFormat.Name;
    }
}

bool TClientBase::FindUserPhotoBySmallPrewName(const QString& FileName, int& CliID, int& PhotoID) const {
  // Matches by file name alone, ignoring any folder in FileName; the first matching photo wins.
  const QString name = QFileInfo(FileName).fileName();
  for (size_t i = 0; i < Clients.size(); ++i)
    for (size_t p = 0; p < Clients[i].ClientPhotos.size(); ++p)
      if (Clients[i].ClientPhotos[p].SmallPreview == name) {
        CliID = int(i);
        PhotoID = int(p);
        return true;
      }
  return false;
}

std::vector<ClientBaseRow> TClientBase::FillAllData_FilterOutside(const TSearchUserIDxs& Users) const {
  // The hits by client, in their order.
  std::vector<std::vector<int32_t>> hits(Clients.size());
  for (const TSearchUserIDx& hit : Users)
    if (hit.ClientID >= 0 && hit.ClientID < int(Clients.size())) hits[size_t(hit.ClientID)].push_back(hit.PhotoID);
  std::vector<ClientBaseRow> rows;
  // Rows run from the last client to the first and from each client's last photo to its first;
  // e.g. hits (0,-1) and (2,1), client 0 having two photos, give rows (2,1), (0,1), (0,0). A
  // client hit twice gives its rows twice.
  for (int c = int(Clients.size()) - 1; c >= 0; --c) {
    const TClients& client = Clients[size_t(c)];
    for (int32_t wanted : hits[size_t(c)]) {
      for (int p = int(client.ClientPhotos.size()) - 1; p >= 0; --p) {
        if (wanted != -1 && wanted != p) continue;
        const TClientPhotos& photo = client.ClientPhotos[size_t(p)];
        rows.push_back({c, client.UserFIO, photo.PhotoFormat.Name, photo.EditDate, p,
                        ClientFilePath(photo.SmallPreview), photo.SmallPreview});
      }
    }
  }
  return rows;
}

std::optional<QString> TClientBase::FillEdit1(int UserID) const {
  // std::nullopt for an index out of range; otherwise the client's full name.
  if (UserID < 0 || UserID >= int(Clients.size())) return std::nullopt;
  return Clients[size_t(UserID)].UserFIO;
}

}  // namespace idsnap::print
