#pragma once
// The header bar of the main screen, from left to right: the menu button (narrow
// windows) or the brand with the version and host-mode chips (wide windows); a gap; the
// connection pill; the theme menu; the WAN chip; refresh and logout while logged in;
// the user name (wide windows).

#include <array>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include "app/core/base/async.h"
#include "app/core/theme/theme.h"

namespace velmora {

class ConfigProvider;

class MainHeader : public Gtk::Box {
 public:
  static constexpr int kMinHeight = 42;

  explicit MainHeader(ConfigProvider& provider);

  // Reads the session state and the theme anew.
  void update(bool wide);

  sigc::signal<void()>& signalMenu() { return menu_; }

  // The parts, for tests.
  Gtk::Button& menuButton() { return *menuButton_; }
  Gtk::Label& title() { return title_; }
  Gtk::Label& versionChip() { return version_; }
  Gtk::Label& hostChip() { return host_; }
  Gtk::Label& connection() { return connectionText_; }
  Gtk::MenuButton& themeButton() { return themeButton_; }
  Gtk::Popover& themeMenu() { return themeMenu_; }
  Gtk::Button& themeOption(AppThemeMode mode) { return *themeOptions_[static_cast<int>(mode)]; }
  Gtk::Box& wanChip() { return wan_; }
  Gtk::Label& wanText() { return wanText_; }
  Gtk::Button& refreshButton() { return *refresh_; }
  Gtk::Button& logoutButton() { return *logout_; }
  Gtk::Box& userBox() { return user_; }
  Gtk::Label& userName() { return userName_; }

 private:
  void buildThemeMenu();
  void updateThemeMenu();

  ConfigProvider& provider_;
  Gtk::Button* menuButton_;
  Gtk::Box brand_;
  Gtk::Label title_;
  Gtk::Label version_;
  Gtk::Label host_;
  Gtk::Box connectionPill_;
  Gtk::Label connectionDot_;
  Gtk::Label connectionText_;
  Gtk::MenuButton themeButton_;
  Gtk::Label* themeGlyph_ = nullptr;
  Gtk::Popover themeMenu_;
  std::array<Gtk::Button*, kAppThemeModes.size()> themeOptions_{};
  std::array<Gtk::Label*, kAppThemeModes.size()> themeChecks_{};
  Gtk::Box wan_;
  Gtk::Label wanText_;
  Gtk::Button* refresh_;
  Gtk::Button* logout_;
  Gtk::Box user_;
  Gtk::Label userName_;
  sigc::signal<void()> menu_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
