// The open road's widget parts: the drop targets of the main window and the
// progress window of a long load (installed before main, so every program
// with the editor's windows has it).
#pragma once

#include "editor/open_file.h"

class QWidget;

namespace idsnap {

// Thumbnails dragged from the browser carry this format (the file's path,
// UTF-8), so only they are taken by the photo pages.
inline constexpr char kBrowserDragMime[] = "application/x-idsnap-browser-file";

// Drop targets of the main window. Every target takes files from the
// desktop; thumbnails of the browser only the photo pages (which open them)
// and the comparison page (which adds them to the comparison).
enum class DropTarget { PhotoPage, Comparison, Window };

// Installs an event filter on `widget` (owned by it) and sets acceptDrops.
void InstallDropTarget(QWidget* widget, OpenFileHost& host, DropTarget target);

}  // namespace idsnap
