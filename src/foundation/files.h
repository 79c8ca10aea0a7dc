// Which files count as pictures: the loader's extension list and the file
// browser's image, video and audio lists. Entries carry the dot; only the
// extension compares ignoring case, the rest of a path keeps its case.
#pragma once

#include <QString>
#include <QStringList>

namespace idsnap {

// The 23 lower-case extensions the picture loader accepts.
const QStringList& ImageLoaderExtensions();
// The file browser's upper-case lists: 39 image (".CRW" twice), 26 video and
// 4 audio extensions.
const QStringList& ImageFilesExt();
const QStringList& VideoFilesExt();
const QStringList& AudioFilesExt();

// The extension of the last path component from its last dot on, dot
// included ("a.tar.GZ" gives ".GZ"); empty when that component has no dot.
QString ExtractFileExt(const QString& fileName);

// The lower-cased extension is one of ImageLoaderExtensions().
bool IsImageFileExt(const QString& fileName);
// The upper-cased extension equals an entry of list exactly.
bool IsFileOfKind(const QString& fileName, const QStringList& list);

}  // namespace idsnap
