#pragma once
// The rule editor: a rule's name and state, its action, sources and destinations (chosen
// in the address picker), the port-forward fields, a schedule and the service. OK turns
// typed addresses into address objects, writes the rule into a copy of the working
// document and hands it to `onSave`; a side naming two objects is refused with an
// explanation and the editor stays open. PolicyEditors plugs the editor and the
// port-forwarding dialog into the rule table and stores what they save.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>

#include "app/core/base/async.h"
#include "app/core/models/config_model.h"
#include "app/ui/views/policies/policy_editor_pickers.h"
#include "app/ui/views/policies/policy_editor_port_forward.h"
#include "app/core/views/policies/policy_editor_rules.h"

namespace velmora {

class ConfigProvider;
class PoliciesScreen;
class TimerSource;

class PolicyEditorDialog : public Gtk::Dialog {
 public:
  // `owner` is the view the editor opens over; `index` the rule's position (none for a new
  // rule).
  PolicyEditorDialog(Gtk::Widget& owner, ConfigProvider& provider, TimerSource& timers,
                     std::optional<std::size_t> index, std::function<void(ConfigModel)> onSave);
  ~PolicyEditorDialog() override;

  // The editor's state as its controls hold it now.
  EditorDraft draft() const;
  // Runs OK: stores, or explains why a side may not name two objects.
  void save();
  // The operations of the controls (public for the tests).
  void setAction(const std::string& action) { actionChoice.set_active_id(action); }
  void setSource(std::vector<std::string> entries);
  void setDestination(std::vector<std::string> entries);
  void showAddressPicker(bool source);
  void toggleDay(std::string_view day);

  AddressPicker* picker() { return picker_.get(); }
  Gtk::Dialog* question() { return question_.get(); }
  const std::vector<std::string>& source() const { return source_; }
  const std::vector<std::string>& destination() const { return destination_; }

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> wanPort = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> internalIp = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> internalPort = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> protocol = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> startTime = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> endTime = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> customService = Gtk::EntryBuffer::create();
  Gtk::CheckButton enabled;
  Gtk::ComboBoxText actionChoice;
  Gtk::CheckButton local;
  Gtk::Switch schedule;
  Gtk::ComboBoxText preset;
  Gtk::Notebook tabs;
  std::array<Gtk::ToggleButton, 7> dayChips;

 private:
  Gtk::Widget* buildPolicyTab();
  Gtk::Widget* buildScheduleTab();
  Gtk::Widget* buildServiceTab();
  void showActionParts();
  void showSides();
  void showSchedule();
  void onEnabledToggled();
  void showMultipleObjects(const MultipleObjects& refused);

  Gtk::Widget& owner_;
  ConfigProvider& provider_;
  TimerSource& timers_;
  std::optional<PolicyModel> existing_;
  std::function<void(ConfigModel)> onSave_;
  std::vector<std::string> source_;
  std::vector<std::string> destination_;
  std::vector<std::string> days_;
  bool settingControls_ = false;  // a control set by the editor, not by the user
  Gtk::Label connections_;
  Gtk::Label dnatNote_;
  Gtk::Label localNote_;
  Gtk::Label scheduleNote_;
  Gtk::Box* destinationPart_ = nullptr;
  Gtk::Box* localRow_ = nullptr;
  Gtk::Box* natPart_ = nullptr;
  Gtk::Box* schedulePart_ = nullptr;
  std::unique_ptr<AddressBox> sourceBox_;
  std::unique_ptr<AddressBox> destinationBox_;
  std::unique_ptr<AddressPicker> picker_;
  std::unique_ptr<Gtk::Dialog> question_;
};

// The rule table's editors: opens the rule editor and the port-forwarding dialog for
// `screen` and stores what they save as the new candidate.
class PolicyEditors {
 public:
  PolicyEditors(PoliciesScreen& screen, ConfigProvider& provider, TimerSource& timers);
  ~PolicyEditors();

  void showEditPolicyDialog(std::optional<std::size_t> index);
  void showAddDNATDialog();

  PolicyEditorDialog* ruleEditor() { return ruleEditor_.get(); }
  PortForwardDialog* portForwardDialog() { return portForward_.get(); }

 private:
  void store(ConfigModel next);

  PoliciesScreen& screen_;
  ConfigProvider& provider_;
  TimerSource& timers_;
  std::unique_ptr<PolicyEditorDialog> ruleEditor_;
  std::unique_ptr<PortForwardDialog> portForward_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
