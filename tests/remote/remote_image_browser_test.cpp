// The camera program's thumbnail browser.
#include "remote/ui/remote_image_browser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "test_support.h"

namespace remote {
namespace {

class RemoteImageBrowserTest : public idsnap::test::TempDirTest {
 protected:
  // Photo saves a solid-colour JPEG of the given size in the temporary folder and returns its
  // path; the default 300 by 200 keeps a 3:2 ratio for the thumbnail checks.
  QString Photo(const QString& name, QSize size = QSize(300, 200)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    const QString path = TempPath(name);
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path;
  }
};

TEST_F(RemoteImageBrowserTest, ListsByExactNameAndLoadsThumbnailsOffTheGuiThread) {
  RemoteImageBrowser browser;
  const QString a = Photo(QStringLiteral("260101120000.jpg"));
  const QString upper = TempPath(QStringLiteral("260101120000.JPG"));
  ASSERT_TRUE(QFile::copy(a, upper));
  // This file has a picture name but holds plain text, so it cannot be decoded.
  const QString broken = TempPath(QStringLiteral("260101120001.jpg"));
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
  }
  EXPECT_EQ(browser.Count(), 0);
  EXPECT_EQ(browser.IndexOf(a), -1);
  EXPECT_EQ(browser.Append(a), 0);
  EXPECT_EQ(browser.IndexOf(a), 0);
  // IndexOf compares paths exactly, so the copy whose extension differs only in letter case is a
  // separate, not yet listed, entry.
  EXPECT_EQ(browser.IndexOf(upper), -1) << "letter case counts";
  EXPECT_EQ(browser.Append(upper), 1);
  // Append returns the new index even for a file that is not a picture.
  EXPECT_EQ(browser.Append(broken), 2);
  EXPECT_EQ(browser.IndexOf(upper), 1);
  EXPECT_EQ(browser.FileName(2), broken);
  EXPECT_EQ(browser.Selected(), -1);

  // Thumbnails are produced in the background, so the test waits until Loading is false before
  // reading any of them.
  QTRY_VERIFY_WITH_TIMEOUT(!browser.Loading(), 60000);
  for (int i : {0, 1}) {
    const QImage thumb = browser.Thumbnail(i);
    ASSERT_FALSE(thumb.isNull()) << i;
    // Fitted into 120 x 120; the scaled decode may round the short side down.
    EXPECT_EQ(thumb.width(), 120) << i;
    // Fitting 300 by 200 into 120 scales by 0.4, giving 120 by 80.
    EXPECT_NEAR(thumb.height(), 80, 1) << i;
  }
  EXPECT_EQ(browser.Count(), 3);
  EXPECT_TRUE(browser.Thumbnail(2).isNull()) << "an undecodable file stays listed without a thumbnail";
}

TEST_F(RemoteImageBrowserTest, RemoveAndSelectionSignalOnlyForTheUser) {
  RemoteImageBrowser browser;
  browser.resize(500, 300);
  browser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) browser.Append(Photo(QString::fromLatin1(name)));
  // The spy tells a user's click apart from a selection made by the program.
  QSignalSpy selected(&browser, &RemoteImageBrowser::ImageSelect);

  browser.Select(1);
  EXPECT_EQ(browser.Selected(), 1);
  EXPECT_EQ(selected.count(), 0) << "a selection by the program is not the user's";
  // An index outside the list clears the selection to -1.
  browser.Select(7);
  EXPECT_EQ(browser.Selected(), -1);

  QListWidget* view = browser.View();
  const QRect third = view->visualItemRect(view->item(2));
  ASSERT_TRUE(third.isValid());
  // The click lands on the viewport at the centre of the third cell, as a user's would.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center());
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.at(0).at(0).toInt(), 2);
  EXPECT_EQ(browser.Selected(), 2);
  // Three 134-pixel cells fit side by side in 500 pixels.
  EXPECT_EQ(third.top(), view->visualItemRect(view->item(0)).top());
  EXPECT_EQ(third.left() - view->visualItemRect(view->item(1)).left(), 134);

  // Removing the selected last item moves the selection to its neighbour at index 1 without
  // emitting ImageSelect.
  browser.Remove(2);
  EXPECT_EQ(browser.Count(), 2);
  EXPECT_EQ(browser.Selected(), 1) << "the neighbour takes the selection";
  EXPECT_EQ(selected.count(), 1);
  browser.Remove(0);
  EXPECT_EQ(browser.FileName(0), TempPath(QStringLiteral("b.jpg")));
  browser.Remove(5);  // outside: nothing
  EXPECT_EQ(browser.Count(), 1);
  // Background loading is allowed to finish before the browser is destroyed at the end of the
  // test.
  QTRY_VERIFY_WITH_TIMEOUT(!browser.Loading(), 60000);
}

}  // namespace
}  // namespace remote
