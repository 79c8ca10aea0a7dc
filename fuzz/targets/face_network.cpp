// The face library's reader of its networks, on networks edited or replaced
// by the input, beside the provenance the build installs: only a network
// whose SHA-256 the provenance records may reach OpenCV's ONNX reader. The
// input's first byte chooses the network (its value modulo 3) and how: even,
// the rest is the whole file; odd, the rest is edits of the real network
// beside this program (four bytes of offset, little endian, and a byte to
// xor there, each).
#include <QCoreApplication>
#include <QFile>
#include <string>
#include <vector>

#include "face/face_detector.h"
#include "face/face_landmarks.h"
#include "face/network_file.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace idsnap::fuzz {

namespace {

QByteArray ReadBeside(const QString& name) {
  QFile file(QCoreApplication::applicationDirPath() + u'/' + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int FuzzFaceNetwork(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {face::kDetectorModelFileName, face::kMeshModelFileName,
                                       face::kIrisModelFileName};
  const QString name = QString::fromLatin1(kNames[data[0] % 3]);
  static const QByteArray provenance = ReadBeside(QString::fromLatin1(face::kProvenanceFileName));
  QByteArray network;
  if (data[0] & 1) {
    network = ReadBeside(name);
    if (network.isEmpty()) return 0;  // built without the networks
    for (size_t at = 1; at + 5 <= size; at += 5) {
      const uint32_t offset = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                              uint32_t(data[at + 3]) << 24;
      network[qsizetype(offset % uint32_t(network.size()))] ^= char(data[at + 4]);
    }
  } else {
    network = Bytes(data + 1, size - 1);
  }
  InputFolder in;
  in.Write(QString::fromLatin1(face::kProvenanceFileName), provenance);
  const std::string path = in.Write(name, network).toStdString();
  const std::string recorded = face::RecordedSha256(provenance.toStdString(), name.toStdString());
  const bool matches = !recorded.empty() && face::Sha256Hex(network.constData(), size_t(network.size())) == recorded;
  if (!face::ReadCheckedNetwork(path).empty() != matches) Violated("a network read against its recorded sum");
  if (!matches && !face::ReadNetwork(path).empty()) Violated("a network OpenCV read without its recorded sum");
  return 0;
}

}  // namespace idsnap::fuzz
