#pragma once
// The settings page's syslog card: forwarding of the appliance's system logs to a
// receiver on the network, stored in the candidate.

#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "app/core/base/async.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class OutlinedField;

class SyslogCard : public Gtk::Box {
 public:
  explicit SyslogCard(ConfigProvider& provider);

  // --- For tests ---------------------------------------------------------------------
  Glib::RefPtr<Gtk::EntryBuffer> host = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> port = Gtk::EntryBuffer::create();
  Gtk::ComboBoxText& protocolChoice() { return protocol_; }
  Gtk::Switch& enabledSwitch() { return switch_; }
  Gtk::Button& saveButton() { return save_; }
  bool saving() const { return saving_; }

 private:
  Task<void> save(std::optional<bool> enabled);
  void refresh();

  ConfigProvider& provider_;
  bool saving_ = false;
  bool refreshing_ = false;
  std::optional<std::string> chosenProtocol_;

  Gtk::Label title_;
  Gtk::Switch switch_;
  Gtk::Label body_;
  Gtk::Box fields_;
  OutlinedField* hostField_ = nullptr;
  OutlinedField* portField_ = nullptr;
  Gtk::Box protocolBox_;
  Gtk::Label protocolLabel_;
  Gtk::ComboBoxText protocol_;
  ProgressButton save_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
