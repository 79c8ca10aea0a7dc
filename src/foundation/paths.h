// Where the programs find their folders: the program folder (the
// executable's), the user's application-data and config roots and the
// temporary root. Every path ends with "/". Tests point them at fresh
// folders with PathsOverride.
#pragma once

#include <QString>

namespace idsnap {

class Paths {
 public:
  // The executable's folder: seed data, resources, cascades, skins.
  static QString ProgramDir();
  // The user's application-data root (the data folder lies below it in
  // "Orvel Software/<product>/").
  static QString AppDataRoot();
  // The settings root: "<config>/Orvel Software/".
  static QString ConfigRoot();
  // The system's temporary folder.
  static QString TempRoot();
  // The user's runtime folder ($XDG_RUNTIME_DIR); with the temporary root
  // redirected, "runtime/" below it.
  static QString RuntimeRoot();
  // The system's folder for temporary files that survive a restart
  // ("/var/tmp", often on another disk than home); with the temporary root
  // redirected, "lasting/" below it.
  static QString LastingTempRoot();
};

// Redirects the roots for its lifetime; an empty field keeps the real root.
class PathsOverride {
 public:
  PathsOverride(const QString& programDir, const QString& appDataRoot, const QString& configRoot,
                const QString& tempRoot);
  ~PathsOverride();
  PathsOverride(const PathsOverride&) = delete;
  PathsOverride& operator=(const PathsOverride&) = delete;

 private:
  QString saved_[4];
};

// The folder `name` in `root` as this user's own: made with rights for the
// user alone when missing; one that is there already is taken only when it
// is a folder (not a link) owned by the user, and then kept to the user
// alone. Its path with a trailing "/", or empty when it cannot be had.
QString UserPrivateFolder(const QString& root, const QString& name);

// path with a trailing "/" (empty stays empty).
QString WithTrailingSlash(const QString& path);

}  // namespace idsnap
