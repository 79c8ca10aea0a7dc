#include "remote/sdk/gphoto2/frame_hand_over.h"

#include <turbojpeg.h>

#include <cstring>

namespace remote::gphoto {

HandedFrame HandOverFrame(QByteArray frame, QByteArray* memory, qint64* position) {
  HandedFrame handed;
  if (tjhandle handle = tjInitDecompress()) {
    int width = 0, height = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(frame.constData()),
                            static_cast<unsigned long>(frame.size()), &width, &height, &sub, &space) == 0) {
      handed.width = width;
      handed.height = height;
    }
    tjDestroy(handle);
  }
  if (*position == 0 && memory->size() <= frame.size()) {
    *memory = std::move(frame);
    *position = memory->size();
    return handed;
  }
  const qsizetype end = static_cast<qsizetype>(*position) + frame.size();
  if (end > memory->size()) memory->resize(end);
  std::memcpy(memory->data() + *position, frame.constData(), static_cast<size_t>(frame.size()));
  *position = end;
  return handed;
}

}  // namespace remote::gphoto
