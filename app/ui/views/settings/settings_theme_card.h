#pragma once
// The settings page's theme card: one tile per colour theme; a tile sets the theme.

#include <map>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "app/core/theme/theme.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

class ThemeCard : public Gtk::Box {
 public:
  explicit ThemeCard(ConfigProvider& provider);

  Gtk::Button& tile(AppThemeMode mode) { return *tiles_.at(mode).button; }

 private:
  struct Tile {
    Gtk::Button* button = nullptr;
    Gtk::Label* name = nullptr;
    Gtk::Label* check = nullptr;
  };
  void refresh();

  Gtk::Label title_;
  Gtk::Label body_;
  Gtk::FlowBox flow_;
  std::map<AppThemeMode, Tile> tiles_;
  ViewBinding binding_;
};

}  // namespace velmora
