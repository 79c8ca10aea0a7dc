#include "print/libburn_disc_burner.h"

// libisofs declares libburn's burn_source in the global namespace; libburn's
// C++ declarations live in namespace burn. Both name the same C struct.
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <array>
#include <cstring>
#include <vector>

using namespace burn;

namespace idsnap::print {

namespace {

constexpr int kFifoBytes = 32 * 1024 * 1024;
constexpr int kBlock = 2048;
// The volume descriptors of a grown image live in the first 32 blocks.
constexpr int kHeadBytes = 64 * 1024;

QString LibburnMessage() {
  int code = 0, os = 0;
  char text[BURN_MSGS_MESSAGE_LEN] = {0}, severity[80] = {0};
  QString last;
  while (burn_msgs_obtain(const_cast<char*>("ALL"), &code, text, &os, severity) > 0)
    last = QString::fromLocal8Bit(text);
  return last;
}

// One initialisation of each library for the whole program.
bool LibrariesReady() {
  static const bool ready = [] {
    if (burn_initialize() != 1 || iso_init() < 0) return false;
    // Names are handed over as UTF-8 whatever the process locale.
    iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
    // Messages are collected for LastError, never printed.
    burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>(""));
    iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>(""));
    return true;
  }();
  return ready;
}

// Reads blocks of the medium through the grabbed drive, for iso_image_import.
int ReadBlock(IsoDataSource* src, uint32_t lba, uint8_t* buffer) {
  off_t count = 0;
  auto* drive = static_cast<burn_drive*>(src->data);
  return burn_read_data(drive, off_t(lba) * kBlock, reinterpret_cast<char*>(buffer), kBlock, &count, 2) == 1
             ? ISO_SUCCESS
             : ISO_DATA_SOURCE_FAILURE;
}
int OpenOrClose(IsoDataSource*) { return ISO_SUCCESS; }
void FreeNothing(IsoDataSource*) {}

// Overwriteable media and files take a grown image; others append sessions.
bool Overwriteable(burn_drive* drive) {
  const int role = burn_drive_get_drive_role(drive);
  if (role == 2 || role == 4 || role == 5) return true;
  int pno = 0;
  char name[80] = {0};
  if (burn_disc_get_profile(drive, &pno, name) != 1) return false;
  return pno == 0x12 || pno == 0x13 || pno == 0x1a || pno == 0x43;
}

uint32_t LittleEndian32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

struct LibburnDiscBurner::State {
  QString extra;
  struct Drive {
    QString name;
    QString address;
  };
  std::vector<Drive> drives;
  burn_drive_info* scanned = nullptr;
  burn_drive_info* grabbedInfo = nullptr;  // from burn_drive_scan_and_grab
  burn_drive* drive = nullptr;             // the grabbed one
  int selected = -1;
  QString label = QStringLiteral("PhotoCD");
  bool multisession = false;
  QString error;
  bool writing = false;
  bool overwriteHead = false;
  std::vector<uint8_t> head;
  burn_disc* disc = nullptr;
  burn::burn_source* fifo = nullptr;
  burn::burn_source* iso = nullptr;
  IsoImage* image = nullptr;

  void FreeJob() {
    if (disc) burn_disc_free(disc);
    if (fifo) burn_source_free(fifo);
    if (iso) burn_source_free(iso);
    if (image) iso_image_unref(image);
    disc = nullptr;
    fifo = iso = nullptr;
    image = nullptr;
    overwriteHead = false;
  }

  // The image last written to the medium: the tree of its newest session,
  // where it starts, and where the next one may start. False on a medium
  // without an ISO 9660 volume.
  struct Previous {
    IsoImage* image = nullptr;
    int start = 0;
    int next = 0;
  };
  bool ReadPrevious(Previous& prev) {
    const burn_disc_status status = burn_disc_get_status(drive);
    int msc1 = 0;
    if (Overwriteable(drive)) {
      std::array<unsigned char, kBlock> pvd{};
      off_t count = 0;
      if (burn_read_data(drive, 16 * kBlock, reinterpret_cast<char*>(pvd.data()), kBlock, &count, 2) != 1) return false;
      if (pvd[0] != 1 || std::memcmp(pvd.data() + 1, "CD001", 5) != 0) return false;
      // The next session starts after the volume, on a 32-block boundary.
      const uint32_t size = LittleEndian32(pvd.data() + 80);
      prev.next = int((size + 31) / 32 * 32);
    } else {
      if (status != BURN_DISC_APPENDABLE || burn_disc_get_msc1(drive, &msc1) != 1) return false;
      burn_write_opts* opts = burn_write_opts_new(drive);
      int lba = 0, nwa = 0;
      const int ok = burn_disc_track_lba_nwa(drive, opts, 0, &lba, &nwa);
      burn_write_opts_free(opts);
      if (ok <= 0) return false;
      prev.next = nwa;
    }
    prev.start = msc1;
    IsoDataSource src{};
    src.refcount = 1;
    src.open = OpenOrClose;
    src.close = OpenOrClose;
    src.read_block = ReadBlock;
    src.free_data = FreeNothing;
    src.data = drive;
    IsoReadOpts* ropts = nullptr;
    if (iso_read_opts_new(&ropts, 0) < 0) return false;
    iso_read_opts_set_start_block(ropts, uint32_t(msc1));
    bool ok = iso_image_new("", &prev.image) >= 0 && iso_image_import(prev.image, &src, ropts, nullptr) >= 0;
    iso_read_opts_free(ropts);
    if (!ok && prev.image) {
      iso_image_unref(prev.image);
      prev.image = nullptr;
    }
    return ok;
  }
};

LibburnDiscBurner::LibburnDiscBurner(const QString& extraDrive) : s_(std::make_unique<State>()) {
  timer_.setInterval(55);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  if (!LibrariesReady()) {
    s_->error = QStringLiteral("libburn");
    return;
  }
  // Only a regular or missing file may serve as a pseudo-drive.
  if (!extraDrive.isEmpty()) {
    const QFileInfo info(extraDrive);
    if (!info.exists() || info.isFile()) s_->extra = info.absoluteFilePath();
  }
  // The scan runs in libburn's own thread until it answers non-zero.
  unsigned int count = 0;
  int scan = 0;
  while ((scan = burn_drive_scan(&s_->scanned, &count)) == 0) usleep(2000);
  if (scan > 0) {
    for (unsigned int i = 0; i < count; ++i) {
      char adr[BURN_DRIVE_ADR_LEN] = {0};
      burn_drive_d_get_adr(s_->scanned[i].drive, adr);
      s_->drives.push_back({QString::fromLocal8Bit(s_->scanned[i].vendor).trimmed() + u' ' +
                                QString::fromLocal8Bit(s_->scanned[i].product).trimmed(),
                            QString::fromLocal8Bit(adr)});
    }
    // Scanned drives stay locked until forgotten; each is grabbed again by its address when chosen.
    for (unsigned int i = 0; i < count; ++i) burn_drive_info_forget(&s_->scanned[i], 0);
    burn_drive_info_free(s_->scanned);
    s_->scanned = nullptr;
  }
  if (!s_->extra.isEmpty())
    s_->drives.push_back({QStringLiteral("stdio:") + s_->extra, QStringLiteral("stdio:") + s_->extra});
}

LibburnDiscBurner::~LibburnDiscBurner() {
  if (s_->writing) {
    Cancel();
    WaitIdle(30000);
  }
  ReleaseDrive();
}

QStringList LibburnDiscBurner::Drives() {
  QStringList names;
  for (const auto& d : s_->drives) names.push_back(d.name);
  return names;
}

bool LibburnDiscBurner::SelectDrive(int index) {
  if (index == s_->selected && s_->drive) return true;
  if (s_->writing) return false;
  ReleaseDrive();
  if (index < 0 || index >= int(s_->drives.size())) return false;
  const QByteArray adr = QFile::encodeName(s_->drives[size_t(index)].address);
  if (burn_drive_scan_and_grab(&s_->grabbedInfo, const_cast<char*>(adr.constData()), 1) != 1) {
    s_->grabbedInfo = nullptr;
    const QString why = LibburnMessage();
    s_->error = s_->drives[size_t(index)].name + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    return false;
  }
  s_->drive = s_->grabbedInfo[0].drive;
  s_->selected = index;
  return true;
}

bool LibburnDiscBurner::DriveCanWrite() {
  if (!s_->drive) return false;
  const int role = burn_drive_get_drive_role(s_->drive);
  if (role == 2 || role == 3 || role == 5) return true;  // a file as the medium
  // A drive without a medium still tells by its profiles whether it writes.
  int profiles[64], n = 0;
  char current[64];
  if (burn_drive_get_all_profiles(s_->drive, &n, profiles, current) == 1) {
    for (int i = 0; i < n; ++i)
      if (profiles[i] == 0x09 || profiles[i] == 0x0a || (profiles[i] >= 0x11 && profiles[i] <= 0x2b) ||
          (profiles[i] >= 0x41 && profiles[i] <= 0x43))
        return true;
  }
  return false;
}

bool LibburnDiscBurner::Writable() {
  if (!s_->drive) return false;
  const burn_disc_status st = burn_disc_get_status(s_->drive);
  return st == BURN_DISC_BLANK || st == BURN_DISC_APPENDABLE || (st == BURN_DISC_FULL && Overwriteable(s_->drive));
}

DiscKind LibburnDiscBurner::Disc() {
  int pno = 0;
  char name[80] = {0};
  if (!s_->drive || burn_disc_get_profile(s_->drive, &pno, name) != 1) return DiscKind::CD;
  if (pno >= 0x40 && pno <= 0x43) return DiscKind::BluRay;
  if (pno >= 0x10 && pno <= 0x2b) return DiscKind::DVD;
  return DiscKind::CD;
}

int32_t LibburnDiscBurner::MaxWriteSpeed() { return s_->drive ? burn_drive_get_write_speed(s_->drive) : 0; }

int32_t LibburnDiscBurner::SetDeviceSpeed(int32_t readSpeed, int32_t writeSpeed) {
  if (!s_->drive) return 0;
  // The drive takes the fastest of its speeds not above the one asked.
  burn_speed_descriptor* list = nullptr;
  int32_t accepted = 0, slowest = 0;
  if (burn_drive_get_speedlist(s_->drive, &list) == 1) {
    for (burn_speed_descriptor* d = list; d; d = d->next) {
      if (d->write_speed <= 0) continue;
      if (d->write_speed <= writeSpeed) accepted = std::max(accepted, int32_t(d->write_speed));
      if (slowest == 0 || d->write_speed < slowest) slowest = d->write_speed;
    }
    burn_drive_free_speedlist(&list);
  }
  if (accepted == 0) accepted = slowest > 0 ? slowest : writeSpeed;
  burn_drive_set_speed(s_->drive, readSpeed, accepted);
  return accepted;
}

QString LibburnDiscBurner::SetVolumeLabel(const QString& label) {
  // ISO 9660 keeps 32 characters of the volume name.
  s_->label = label.left(32);
  return s_->label;
}

void LibburnDiscBurner::SetMultisession(bool open) { s_->multisession = open; }

QStringList LibburnDiscBurner::FoldersOnDisc() {
  QStringList folders;
  if (!s_->drive || s_->writing) return folders;
  State::Previous prev;
  if (!s_->ReadPrevious(prev)) return folders;
  IsoDirIter* it = nullptr;
  if (iso_dir_get_children(iso_image_get_root(prev.image), &it) >= 0) {
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(it, &node) == 1)
      if (iso_node_get_type(node) == LIBISO_DIR) folders.push_back(QString::fromUtf8(iso_node_get_name(node)));
    iso_dir_iter_free(it);
  }
  iso_image_unref(prev.image);
  return folders;
}

bool LibburnDiscBurner::Start(const QString& folder, const QStringList& files) {
  if (!s_->drive || s_->writing) return false;
  s_->FreeJob();
  auto fail = [this](const QString& why) {
    const QString detail = LibburnMessage();
    s_->error = detail.isEmpty() ? why : why + QStringLiteral(": ") + detail;
    s_->FreeJob();
    return false;
  };
  // A medium that holds a volume grows: its tree is kept and the new folder
  // added, so nothing written earlier is lost.
  State::Previous prev;
  const bool grow = s_->ReadPrevious(prev);
  if (grow) {
    s_->image = prev.image;
    iso_image_set_volume_id(s_->image, s_->label.toUtf8().constData());
  } else if (iso_image_new(s_->label.toUtf8().constData(), &s_->image) < 0) {
    return fail(QStringLiteral("iso_image_new"));
  }
  IsoDir* dir = nullptr;
  if (iso_image_add_new_dir(s_->image, iso_image_get_root(s_->image), folder.toUtf8().constData(), &dir) < 0)
    return fail(QStringLiteral("iso_image_add_new_dir: ") + folder);
  for (const QString& f : files) {
    if (iso_tree_add_new_node(s_->image, dir, QFileInfo(f).fileName().toUtf8().constData(),
                              QFile::encodeName(f).constData(), nullptr) < 0)
      return fail(QStringLiteral("iso_tree_add_new_node: ") + f);
  }
  IsoWriteOpts* wopts = nullptr;
  if (iso_write_opts_new(&wopts, 2) < 0) return fail(QStringLiteral("iso_write_opts_new"));
  iso_write_opts_set_rockridge(wopts, 1);
  iso_write_opts_set_joliet(wopts, 1);
  // The label keeps its letter case, as the user typed it.
  iso_write_opts_set_relaxed_vol_atts(wopts, 1);
  const bool overwrite = Overwriteable(s_->drive);
  if (grow) {
    iso_write_opts_set_appendable(wopts, 1);
    iso_write_opts_set_ms_block(wopts, uint32_t(prev.next));
    if (overwrite) {
      s_->head.assign(kHeadBytes, 0);
      iso_write_opts_set_overwrite_buf(wopts, s_->head.data());
      s_->overwriteHead = true;
    }
  }
  const int made = iso_image_create_burn_source(s_->image, wopts, reinterpret_cast<::burn_source**>(&s_->iso));
  iso_write_opts_free(wopts);
  if (made < 0) return fail(QStringLiteral("iso_image_create_burn_source"));
  s_->fifo = burn_fifo_source_new(s_->iso, kBlock, kFifoBytes / kBlock, 0);
  if (!s_->fifo) return fail(QStringLiteral("burn_fifo_source_new"));

  s_->disc = burn_disc_create();
  burn_session* session = burn_session_create();
  burn_track* track = burn_track_create();
  burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
  burn_track_set_source(track, s_->fifo);
  burn_session_add_track(session, track, BURN_POS_END);
  burn_disc_add_session(s_->disc, session, BURN_POS_END);
  burn_track_free(track);
  burn_session_free(session);

  burn_write_opts* opts = burn_write_opts_new(s_->drive);
  burn_write_opts_set_perform_opc(opts, 0);
  burn_write_opts_set_multi(opts, s_->multisession ? 1 : 0);
  if (grow && overwrite) burn_write_opts_set_start_byte(opts, off_t(prev.next) * kBlock);
  char reasons[BURN_REASONS_LEN] = {0};
  if (burn_write_opts_auto_write_type(opts, s_->disc, reasons, 0) == BURN_WRITE_NONE) {
    burn_write_opts_free(opts);
    return fail(QString::fromLocal8Bit(reasons));
  }
  burn_disc_write(opts, s_->disc);
  burn_write_opts_free(opts);
  // The writer reports spawning until its thread runs.
  while (burn_drive_get_status(s_->drive, nullptr) == BURN_DRIVE_SPAWNING) usleep(2000);
  s_->writing = true;
  timer_.start();
  return true;
}

std::pair<int64_t, int64_t> LibburnDiscBurner::Progress() {
  if (!s_->drive || !s_->writing) return {0, 0};
  burn_progress p{};
  burn_drive_get_status(s_->drive, &p);
  return {p.sector, p.sectors};
}

bool LibburnDiscBurner::Finish() {
  timer_.stop();
  s_->writing = false;
  bool failed = !burn_drive_wrote_well(s_->drive);
  // The grown image's descriptors go to the head of the medium last, so a
  // failed session leaves the earlier volume as it was.
  if (!failed && s_->overwriteHead &&
      burn_random_access_write(s_->drive, 0, reinterpret_cast<char*>(s_->head.data()), kHeadBytes, 1) != 1)
    failed = true;
  if (failed) s_->error = LibburnMessage();
  s_->FreeJob();
  return failed;
}

void LibburnDiscBurner::Poll() {
  if (!s_->writing || !s_->drive) return;
  if (burn_drive_get_status(s_->drive, nullptr) != BURN_DRIVE_IDLE) return;
  const bool failed = Finish();
  if (OnWriteDone) OnWriteDone(failed);
}

void LibburnDiscBurner::Cancel() {
  if (!s_->writing) return;
  s_->overwriteHead = false;
  burn_drive_cancel(s_->drive);
  // The image generator stops too, so nothing reads the prepared files any more.
  if (s_->iso && s_->iso->version > 0 && s_->iso->cancel) s_->iso->cancel(s_->iso);
}

bool LibburnDiscBurner::WaitIdle(int milliseconds) {
  if (!s_->drive || !s_->writing) return true;
  QElapsedTimer clock;
  clock.start();
  while (burn_drive_get_status(s_->drive, nullptr) != BURN_DRIVE_IDLE) {
    if (clock.elapsed() > milliseconds) return false;
    QThread::msleep(10);
  }
  // Freeing libisofs' source waits for its writer thread.
  Finish();
  return true;
}

void LibburnDiscBurner::ReleaseDrive() {
  if (!s_->drive || s_->writing) return;
  burn_drive_release(s_->drive, 0);
  burn_drive_info_free(s_->grabbedInfo);
  s_->grabbedInfo = nullptr;
  s_->drive = nullptr;
  s_->selected = -1;
}

QString LibburnDiscBurner::LastError() { return s_->error; }

}  // namespace idsnap::print
