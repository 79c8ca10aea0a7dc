// Shared test helpers: a fresh temporary folder per test and the paths of the
// public-domain test pictures.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

namespace idsnap::test {

// Folder of the public-domain pictures of the test packages (astronaut.png,
// coffee.png, rocket.jpg, chelsea.png, camera.png, truncated.jpg).
QString TestPicture(const QString& name);

// Base of every test that touches files: a fresh folder, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString TempPath(const QString& name) const { return dir_.filePath(name); }
  QString TempRoot() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

}  // namespace idsnap::test
