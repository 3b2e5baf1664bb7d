// The static-route list as a keyboard and screen-reader user meets it, with toolkit
// warnings fatal: switching a route through its accessible action, the names of rows and
// their controls, the focus around a rebuild and a dialog, the state without a document.
#include <cstdint>

#include <atk/atk.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm/switch.h>

#include "app/core/views/static_routes/routes_rules.h"
#include "app/ui/views/static_routes/routes_screen.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_helpers.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

using testing::accessibleName;

class RoutesFaultsTest : public ViewTest {
 protected:
  void SetUp() override {
    logIn();
    screen = std::make_unique<RoutesScreen>(*provider, timers);
    show(*screen);
    ASSERT_FALSE(routes().empty());
  }
  void TearDown() override {
    window.reset();
    screen.reset();
    testing::drainMainContext();
  }
  const ImmutableList<StaticRouteModel>& routes() const {
    return provider->workingConfig()->staticRoutes;
  }
  Gtk::ListBoxRow& row(std::size_t index) {
    return *dynamic_cast<Gtk::ListBoxRow*>(screen->routeList().get_children().at(index));
  }
  template <class T>
  T& controlIn(Gtk::Widget& root, const Glib::ustring& name) {
    T* found = testing::findByName<T>(name, &root);
    if (found == nullptr) throw std::runtime_error("no control named " + name);
    return *found;
  }
  std::unique_ptr<RoutesScreen> screen;
};

// The switch's own signal stores the list and the store's notification rebuilds it: the
// switch must outlive its handler. Driven through the accessible action, as a screen
// reader does; any toolkit critical ends the test.
TEST_F(RoutesFaultsTest, SwitchingARouteThroughItsAccessibleActionIsSafeAndKeepsTheFocus) {
  const std::string name = routeDisplayName(routes()[0]);
  const bool was = routes()[0].enabled;
  auto& toggle = controlIn<Gtk::Switch>(row(0), "Enabled: " + name);
  toggle.grab_focus();
  AtkObject* accessible = toggle.get_accessible()->gobj();
  ASSERT_TRUE(ATK_IS_ACTION(accessible));
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
  waitForStore();
  testing::drainMainContext();
  EXPECT_EQ(routes()[0].enabled, !was);
  EXPECT_EQ(retiredWidgetCount(), 0u);  // the old rows went once the handler was done
  // The focus is on the same row's new switch.
  auto* focus = dynamic_cast<Gtk::Switch*>(window->get_focus());
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(accessibleName(*focus), "Enabled: " + name);
  EXPECT_EQ(focus->get_active(), !was);
  EXPECT_NE(focus, &toggle);  // a new row

  // And back, by the keyboard's way of toggling (activate).
  focus->activate();
  waitForStore();
  testing::drainMainContext();
  EXPECT_EQ(routes()[0].enabled, was);
}

// Every row and every control of a row says which route it is about.
TEST_F(RoutesFaultsTest, RowsAndTheirControlsNameTheRoute) {
  for (std::size_t i = 0; i < routes().size(); ++i) {
    const std::string name = routeDisplayName(routes()[i]);
    SCOPED_TRACE(name);
    Gtk::ListBoxRow& r = row(i);
    EXPECT_EQ(accessibleName(r), name);
    EXPECT_NE(r.get_accessible()->get_description().find(routes()[i].network), std::string::npos);
    EXPECT_NO_THROW(controlIn<Gtk::Button>(r, "Edit route: " + name));
    EXPECT_NO_THROW(controlIn<Gtk::Button>(r, "Delete route: " + name));
    EXPECT_NO_THROW(controlIn<Gtk::Switch>(r, "Enabled: " + name));
  }
}

// A dialog takes the focus when it opens; Escape closes it and gives the focus back.
TEST_F(RoutesFaultsTest, DialogsTakeTheFocusAndGiveItBackOnEscape) {
  const std::string name = routeDisplayName(routes()[0]);
  auto& edit = controlIn<Gtk::Button>(row(0), "Edit route: " + name);
  edit.grab_focus();
  ASSERT_TRUE(testing::click(edit));
  RouteDialog* dialog = screen->routeDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->get_focus(), nullptr);
  EXPECT_NE(dynamic_cast<Gtk::Entry*>(dialog->get_focus()), nullptr);  // the first field
  g_signal_emit_by_name(dialog->gobj(), "close");                      // Escape
  ASSERT_TRUE(testing::runUntil([&] { return !dialog->get_visible(); }));
  EXPECT_EQ(window->get_focus(), &edit);

  auto& remove = controlIn<Gtk::Button>(row(0), "Delete route: " + name);
  remove.grab_focus();
  ASSERT_TRUE(testing::click(remove));
  Gtk::Dialog* question = screen->deleteDialog();
  ASSERT_NE(question, nullptr);
  // The safe answer has the focus.
  EXPECT_EQ(question->get_focus(), question->get_widget_for_response(Gtk::RESPONSE_CANCEL));
  g_signal_emit_by_name(question->gobj(), "close");
  ASSERT_TRUE(testing::runUntil([&] { return !question->get_visible(); }));
  EXPECT_EQ(window->get_focus(), &remove);
  EXPECT_EQ(routes().size(), provider->workingConfig()->staticRoutes.size());
}

// The route a user saves after editing keeps the focus in its row once the list is rebuilt.
TEST_F(RoutesFaultsTest, SavingFromTheDialogLeavesTheFocusInTheRow) {
  const std::string name = routeDisplayName(routes()[0]);
  auto& edit = controlIn<Gtk::Button>(row(0), "Edit route: " + name);
  edit.grab_focus();
  ASSERT_TRUE(testing::click(edit));
  screen->routeDialog()->description->set_text("edited");
  ASSERT_TRUE(screen->routeDialog()->save());
  waitForStore();
  testing::drainMainContext();
  ASSERT_NE(window->get_focus(), nullptr);
  EXPECT_EQ(accessibleName(*window->get_focus()), "Edit route: " + name);
}

// The agent refuses a route it cannot parse; the view shows the agent's reason.
TEST_F(RoutesFaultsTest, ARefusedStoreShowsTheAgentsReason) {
  NoticeArea area(timers);
  window->remove();
  area.add(*screen);
  window->add(area);
  window->show_all();
  testing::drainMainContext();
  // Past the dialog's own checks, as a route read from elsewhere would be.
  const auto before = routes();
  ConfigModel broken = provider->workingConfig()->copyWith(
      {.staticRoutes = before.with(0, before[0].copyWith({.network = "10.99.0.0/33"}))});
  Scope scope;
  scope.spawn(storeCandidate(*screen, *provider, broken));
  ASSERT_TRUE(testing::runUntil([&] { return area.showing(); }));
  EXPECT_NE(area.text().find("static_routes[0].network"), std::string::npos) << area.text();
  EXPECT_EQ(area.color(), NoticeColor::error);
  EXPECT_EQ(routes()[0].network, before[0].network);
}

// Without a document the list says that nothing could be read, not that there are no
// routes.
TEST(RoutesWithoutDocument, SayThatNoConfigurationCouldBeRead) {
  currentLanguage = AppLanguage::en;
  MemoryPreferences prefs;
  ManualTimerSource timers;
  ConfigProvider provider(prefs, timers);
  RoutesScreen screen(provider, timers);
  EXPECT_EQ(screen.emptyText().get_text(), "No configuration could be read from the firewall.");
  currentLanguage = AppLanguage::sv;
}

// The colour a label's glyphs are drawn in: the most opaque pixel of the label drawn on
// a transparent surface.
std::uint32_t drawnColour(Gtk::Widget& label) {
  const int width = label.get_allocated_width();
  const int height = label.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(label.gobj(), cr->cobj());
  surface->flush();
  std::uint32_t best = 0;
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
    for (int x = 0; x < width; ++x) {
      if ((row[x] >> 24) > (best >> 24)) best = row[x];
    }
  }
  return best;
}

// The heading's icon follows a theme change at once, like everything drawn from the
// palette (it kept the dark theme's white on the light page before).
TEST_F(RoutesFaultsTest, TheHeadingIconFollowsAThemeChangeAtOnce) {
  AppTheme& theme = AppTheme::instance();
  const AppThemeMode before = theme.mode();
  for (auto [from, to] : {std::pair{AppThemeMode::dark, AppThemeMode::modernLight},
                          std::pair{AppThemeMode::modernLight, AppThemeMode::dark}}) {
    theme.setMode(from);
    testing::drainMainContext();
    Gtk::Label* icon = nullptr;
    for (Gtk::Widget* widget : testing::widgetsBelow(*screen)) {
      auto* label = dynamic_cast<Gtk::Label*>(widget);
      if (label && label->get_style_context()->has_class("icon")) {
        icon = label;
        break;
      }
    }
    ASSERT_NE(icon, nullptr);
    theme.setMode(to);
    testing::drainMainContext();
    const std::uint32_t drawn = drawnColour(*icon);
    ASSERT_EQ(drawn >> 24, 0xffu);  // an opaque glyph pixel: not premultiplied
    EXPECT_EQ(drawn & 0xffffff, AppColors::current().text.argb & 0xffffff)
        << std::hex << drawn << " in " << themeModeName(to);
  }
  theme.setMode(before);
  testing::drainMainContext();
}

// What a list view says instead of its entries, by why it has none.
TEST(EmptyListText, NothingThatFailedIsShownAsEmpty) {
  currentLanguage = AppLanguage::en;
  EXPECT_EQ(emptyListText(ListState::loaded, "routes.inga_statiska_rutter_definierade"),
            "No static routes defined.");
  EXPECT_EQ(emptyListText(ListState::loadFailed, "routes.inga_statiska_rutter_definierade"),
            "The data could not be loaded from the firewall.");
  EXPECT_EQ(emptyListText(ListState::noDocument, "routes.inga_statiska_rutter_definierade"),
            "No configuration could be read from the firewall.");
  currentLanguage = AppLanguage::sv;
}

}  // namespace
}  // namespace velmora
