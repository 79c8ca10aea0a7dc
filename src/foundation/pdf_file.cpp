#include "foundation/pdf_file.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <cerrno>

#include "foundation/whole_file.h"

namespace idsnap {

namespace {

// The PDF engine's output: it does not look at the answers of its writes, so
// each goes through WriteChecked, and one the disk cuts short fails the file.
class CheckedPdfOutput final : public QIODevice {
 public:
  explicit CheckedPdfOutput(QSaveFile& file) : file_(file) { open(QIODevice::WriteOnly); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override { return WriteChecked(file_, data, size) ? size : -1; }

 private:
  QSaveFile& file_;
};

}  // namespace

bool WritePdfWhole(const QString& path, const PdfPage& page, const std::function<bool(QPaintDevice&)>& draw,
                   SaveFailure* failure) {
  SaveFailure local;
  SaveFailure& why = failure ? *failure : local;
  why = {};
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) {
    why = {ClassifyWriteError(errno, file.error()), QStringLiteral("open: ") + file.errorString()};
    return false;
  }
  CheckedPdfOutput output(file);
  QPdfWriter pdf(&output);
  pdf.setPdfVersion(page.version);
  pdf.setResolution(page.resolution);
  pdf.setPageLayout(page.layout);
  pdf.setTitle(page.title);
  pdf.setCreator(page.creator);
  // A picture that could not be drawn is a printing failure, not the file's;
  // the save file goes unsaved either way.
  if (!draw(pdf)) return false;
  return FinishWholeFile(file, &why);
}

}  // namespace idsnap
