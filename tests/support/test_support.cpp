#include "test_support.h"

namespace idsnap::test {

QString TestPicture(const QString& name) { return QStringLiteral(IDSNAP_TEST_DATA_DIR "/") + name; }

}  // namespace idsnap::test
