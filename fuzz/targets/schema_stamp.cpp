// The data folders' "schema-version" stamp, read at every start before
// anything else of the folder.
#include "foundation/schema_stamp.h"

#include <QDir>
#include <QFile>

#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace idsnap::fuzz {

int FuzzSchemaStamp(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<int> parsed = ParseSchemaStamp(bytes);
  if (parsed && *parsed < 0) Violated("a negative version");
  if (parsed && size > size_t(kMaxStampBytes)) Violated("a stamp longer than its bound was read");

  InputFolder in;
  const QString folder = in.Path() + QStringLiteral("data");
  in.Write(QStringLiteral("data/") + kSchemaStampFile, bytes);
  const SchemaReport report = MigrateFolder(folder, DataFolderSteps());
  QFile stamp(QDir(folder).filePath(kSchemaStampFile));
  if (!stamp.open(QIODevice::ReadOnly)) Violated("the stamp went");
  const QByteArray after = stamp.readAll();
  const int version = int(DataFolderSteps().size());
  switch (report.outcome) {
    case SchemaOutcome::Ready:
      // A stamp of this version is left as it was written ("1" or "1\n").
      if (!parsed || ParseSchemaStamp(after) != version)
        Violated("a folder called ready without a readable stamp of this version");
      break;
    case SchemaOutcome::Newer:
    case SchemaOutcome::Damaged:
      if (after != bytes) Violated("a folder left alone was written");
      break;
    case SchemaOutcome::Failed:
      break;
  }
  return 0;
}

}  // namespace idsnap::fuzz
