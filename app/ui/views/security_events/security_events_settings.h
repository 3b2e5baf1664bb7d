#pragma once
// The IDS settings card of the security events view, for administrators: the enable
// switch, the interface the engine listens on, and auto-blocking (its switch, the object
// that collects the blocked addresses, the highest severity that blocks). Every switch
// stores at once; "Save" stores the three choices. Stores go through the change workflow,
// whose notices report a refusal.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "app/core/base/async.h"
#include "app/core/views/security_events/security_events_rules.h"

namespace velmora {

class ConfigProvider;

class IdsSettingsCard : public Gtk::Box {
 public:
  explicit IdsSettingsCard(ConfigProvider& provider);

  // Shows the working document's section; the choices settle once (what the
  // administrator chose stays).
  void rebuild();

  // The three save actions.
  void setEnabled(bool enabled);
  void setAutoBlock(bool autoBlock);
  void save();

  const IdsChoices& choices() const { return choices_; }
  bool saving() const { return saving_; }
  Gtk::Switch& enableSwitch() { return enable_; }
  Gtk::Switch& autoBlockSwitch() { return autoBlock_; }
  Gtk::ComboBoxText& interfaceChoice() { return interface_; }
  Gtk::ComboBoxText& objectChoice() { return object_; }
  Gtk::ComboBoxText& severityChoice() { return severity_; }
  Gtk::Button& saveButton() { return save_; }

 private:
  Task<void> store(IDSConfigModel section);
  void refreshTexts();
  void showChoices();

  ConfigProvider& provider_;
  IdsChoices choices_;
  bool saving_ = false;
  bool showing_ = false;  // controls are being set from the state
  std::vector<std::pair<std::string, std::string>> interfaceOptions_;
  std::vector<std::pair<std::string, std::string>> objectOptions_;

  Gtk::Label title_;
  Gtk::Label enabledText_;
  Gtk::Switch enable_;
  Gtk::Label interfaceCaption_;
  Gtk::ComboBoxText interface_;
  Gtk::Switch autoBlock_;
  Gtk::Label autoBlockText_;
  Gtk::Label objectCaption_;
  Gtk::ComboBoxText object_;
  Gtk::Label severityCaption_;
  Gtk::ComboBoxText severity_;
  Gtk::Button save_;
  Gtk::Spinner saveSpinner_;
  Gtk::Label* saveIcon_ = nullptr;
  Gtk::Label saveText_;
  Scope scope_;  // the stores' results arrive here; it must die before what they touch
};

}  // namespace velmora
