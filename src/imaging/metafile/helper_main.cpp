// idsnap-metafile-emf / idsnap-metafile-wmf: renders the metafile on standard
// input (see metafile_render.h for what is written back). Started by the
// picture loader under a memory and time limit.
#include <unistd.h>

#include <QGuiApplication>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>

#include "foundation/numeric_locale.h"
#include "imaging/metafile/metafile_render.h"

namespace {

QByteArray ReadInput() {
  QByteArray data;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n < 0) return {};
    if (n == 0) break;
    data.append(buffer, n);
    if (data.size() > idsnap::metafile::kMaxMetafileBytes) break;  // refused by the renderer
  }
  return data;
}

bool WriteAll(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(1, data, size);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// The reason is the last line of the error output, after whatever Qt warned.
int Fail(const QString& reason) {
  const QByteArray text = '\n' + reason.simplified().toUtf8() + '\n';
  std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail(QStringLiteral("usage: WIDTH HEIGHT MAX_PIXELS, the metafile on standard input"));
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const long long maxPixels = std::atoll(argv[3]);
  if (maxPixels <= 0) return Fail(QStringLiteral("Invalid pixel limit"));
#ifdef IDSNAP_METAFILE_EMF
  // Text in the drawing needs the font database of a GUI application.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  idsnap::KeepCNumbersForCLibraries();
  const idsnap::metafile::Rendered r = idsnap::metafile::RenderEmf(ReadInput(), width, height, maxPixels);
#else
  const idsnap::metafile::Rendered r = idsnap::metafile::RenderWmf(ReadInput(), width, height, maxPixels);
#endif
  if (!r.error.isEmpty()) return Fail(r.error);
  const QImage image = r.image.convertToFormat(QImage::Format_ARGB32);
  char header[12] = {'I', 'D', 'S', 'M'};
  qToLittleEndian<quint32>(quint32(image.width()), header + 4);
  qToLittleEndian<quint32>(quint32(image.height()), header + 8);
  if (!WriteAll(header, sizeof header)) return 3;
  for (int y = 0; y < image.height(); ++y)
    if (!WriteAll(reinterpret_cast<const char*>(image.constScanLine(y)), size_t(image.width()) * 4)) return 3;
  return 0;
}
