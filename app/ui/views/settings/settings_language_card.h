#pragma once
// The settings page's language card: the language of the whole interface, kept on this
// device.

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

class LanguageCard : public Gtk::Box {
 public:
  explicit LanguageCard(ConfigProvider& provider);

  Gtk::ToggleButton& swedishButton() { return swedish_; }
  Gtk::ToggleButton& englishButton() { return english_; }

 private:
  void refresh();
  void choose(bool english);

  ConfigProvider& provider_;
  bool refreshing_ = false;
  Gtk::Label title_;
  Gtk::Label body_;
  Gtk::Box segments_;
  Gtk::ToggleButton swedish_;
  Gtk::ToggleButton english_;
  ViewBinding binding_;
};

}  // namespace velmora
