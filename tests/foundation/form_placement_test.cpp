/*
 * Tests SaveFormPlacement and LoadFormPlacement. They keep a window's size and state under the
 * product key, as integers named by the window's object name plus "_W", "_H" and "_WS". A normal
 * window saves its size and state 0. A maximized window saves only state 2 and keeps the last
 * normal size. Minimized, nameless or null windows save nothing. Loading applies the stored state,
 * or the caller's default when that is missing, unknown or not an integer. It opens a minimized
 * state as maximized and applies a size only in the normal state. That size is bounded by the
 * screen's available area, and sizes below 1 are ignored.
 */
#include "foundation/ui/form_placement.h"

#include <QScreen>
#include <QWidget>
#include <optional>

#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "test_support.h"

namespace idsnap {
namespace {

class FormPlacementTest : public test::TempDirTest {
 protected:
  // The object name is the prefix of every stored value, so a window without one is never saved.
  std::unique_ptr<QWidget> Window(QSize size = {300, 200}) {
    auto w = std::make_unique<QWidget>();
    w->setObjectName("FormEditor");
    w->resize(size);
    return w;
  }
  // Reads the stored integer directly. nullopt means nothing usable is stored.
  std::optional<int32_t> Stored(const char* suffix) {
    return SettingsStore::Instance().ReadInteger(kProductKey, QStringLiteral("FormEditor") + suffix);
  }
};

TEST_F(FormPlacementTest, NormalWindowKeepsItsSizeAndState) {
  auto saved = Window({640, 480});
  SaveFormPlacement(kCompanyName, kProductName, saved.get());
  EXPECT_EQ(Stored("_W"), 640);
  EXPECT_EQ(Stored("_H"), 480);
  // State 0 is the normal state.
  EXPECT_EQ(Stored("_WS"), 0);

  auto loaded = Window();
  LoadFormPlacement(kCompanyName, kProductName, loaded.get(), wsMaximized);
  EXPECT_EQ(loaded->size(), QSize(640, 480));
  // The stored state 0 wins over the maximized default.
  EXPECT_FALSE(loaded->windowState() & Qt::WindowMaximized) << "the stored state beats the default";
}

// A size kept on a larger monitor opens within this screen.
TEST_F(FormPlacementTest, AStoredSizeLargerThanTheScreenIsBoundedByIt) {
  ASSERT_TRUE(SettingsStore::Instance().WriteInteger(kProductKey, "FormEditor_W", 5000));
  ASSERT_TRUE(SettingsStore::Instance().WriteInteger(kProductKey, "FormEditor_H", 4000));
  ASSERT_TRUE(SettingsStore::Instance().WriteInteger(kProductKey, "FormEditor_WS", 0));
  auto loaded = Window();
  ASSERT_NE(loaded->screen(), nullptr);
  const QSize available = loaded->screen()->availableGeometry().size();
  LoadFormPlacement(kCompanyName, kProductName, loaded.get(), wsMaximized);
  // boundedTo takes the smaller value in each dimension: a 1920x1080 available area gives
  // 1920x1080.
  EXPECT_EQ(loaded->size(), available.boundedTo(QSize(5000, 4000)));
  // The screen must be narrower than 5000, or the bound above would prove nothing.
  EXPECT_LT(available.width(), 5000);
}

TEST_F(FormPlacementTest, MaximizedWindowWritesOnlyItsState) {
  auto normal = Window({640, 480});
  SaveFormPlacement(kCompanyName, kProductName, normal.get());
  auto maximized = Window({999, 999});
  maximized->setWindowState(Qt::WindowMaximized);
  SaveFormPlacement(kCompanyName, kProductName, maximized.get());
  // State 2 is the maximized state.
  EXPECT_EQ(Stored("_WS"), 2);
  EXPECT_EQ(Stored("_W"), 640) << "the normal size stays for the next normal start";

  auto loaded = Window();
  LoadFormPlacement(kCompanyName, kProductName, loaded.get());
  EXPECT_TRUE(loaded->windowState() & Qt::WindowMaximized);
  // The window keeps its 300x200 construction size.
  EXPECT_EQ(loaded->size(), QSize(300, 200)) << "no size applied in the maximized state";
}

TEST_F(FormPlacementTest, MinimizedOrNamelessWindowsWriteNothing) {
  auto minimized = Window();
  minimized->setWindowState(Qt::WindowMinimized);
  SaveFormPlacement(kCompanyName, kProductName, minimized.get());
  QWidget nameless;
  SaveFormPlacement(kCompanyName, kProductName, &nameless);
  SaveFormPlacement(kCompanyName, kProductName, nullptr);
  LoadFormPlacement(kCompanyName, kProductName, nullptr);
  // Not even the key is created. The null load must also pass without harm.
  EXPECT_FALSE(SettingsStore::Instance().KeyExists(kProductKey));
}

// What is stored (or not), the caller's default, and what the window gets.
TEST_F(FormPlacementTest, LoadingAppliesStoredOrDefaultState) {
  // Each row lists the stored state, width and height (empty means absent), the caller's default,
  // and the expected result.
  const struct {
    const char* what;
    std::optional<SettingsValue> ws, w, h;
    WindowState defaultState;
    bool maximized;
    QSize size;
  } cases[] = {
      {"nothing stored, normal default", {}, {}, {}, wsNormal, false, {300, 200}},
      {"nothing stored, maximized default", {}, {}, {}, wsMaximized, true, {300, 200}},
      {"stored minimized opens maximized", int32_t(1), int32_t(500), int32_t(400), wsNormal, true, {300, 200}},
      {"minimized default opens maximized", {}, {}, {}, wsMinimized, true, {300, 200}},
      {"size without a state, normal default", {}, int32_t(500), int32_t(400), wsNormal, false, {500, 400}},
      {"only a width", int32_t(0), int32_t(500), {}, wsNormal, false, {500, 200}},
      {"unknown state takes the default", int32_t(7), int32_t(500), int32_t(400), wsMaximized, true, {300, 200}},
      {"state of the wrong kind", QString("2"), int32_t(500), int32_t(400), wsNormal, false, {500, 400}},
      {"sizes below 1 are ignored", int32_t(0), int32_t(-5), int32_t(0), wsNormal, false, {300, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsStore& store = SettingsStore::Instance();
    // Each row starts with no stored values.
    store.DeleteKey(kProductKey);
    if (c.ws) {
      ASSERT_TRUE(store.WriteValue(kProductKey, "FormEditor_WS", *c.ws));
    }
    if (c.w) {
      ASSERT_TRUE(store.WriteValue(kProductKey, "FormEditor_W", *c.w));
    }
    if (c.h) {
      ASSERT_TRUE(store.WriteValue(kProductKey, "FormEditor_H", *c.h));
    }
    auto window = Window();
    window->setWindowState(Qt::WindowMaximized);  // whatever it was, the loaded state replaces it
    // A row that expects a normal window starts minimized, so a load that leaves the state alone
    // fails the check.
    if (!c.maximized) window->setWindowState(Qt::WindowMinimized);
    LoadFormPlacement(kCompanyName, kProductName, window.get(), c.defaultState);
    EXPECT_EQ(bool(window->windowState() & Qt::WindowMaximized), c.maximized);
    // Whatever was stored or given, the loaded window is never minimized.
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(window->size(), c.size);
  }
}

}  // namespace
}  // namespace idsnap
