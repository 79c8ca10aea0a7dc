// A JPEG turned through its samples, for the turns whose partial edge blocks
// cannot move whole: decoded in its own colour space (no colour conversion),
// turned, and encoded again with its own quantisation tables, sampling
// factors (swapped with the axes), component ids, coding (progressive,
// arithmetic, restarts) and every APPn and COM segment in their order, so
// one generation of the file's own compression is all that changes.
#pragma once

#include <QByteArray>
#include <QString>

namespace idsnap {

// op: a TurboJPEG transform (TJXOP_*). Empty with `error` set on failure,
// `tooLarge` then telling a picture above the loader's bounds or the memory.
// The caller checks the declared size against the data first. A large
// picture waits for its share of the decode budget, as the loader's do.
QByteArray TurnJpegThroughSamples(const QByteArray& jpeg, int op, QString& error, bool* tooLarge = nullptr);

}  // namespace idsnap
