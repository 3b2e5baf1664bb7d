#pragma once
// The short port-forwarding dialog of the rule table: a rule name, the external port and
// the internal address, port and protocol. "Save DNAT" hands the new rule to `onSave` and
// closes; the table appends it to the candidate.

#include <functional>

#include <gtkmm/dialog.h>
#include <gtkmm/entrybuffer.h>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"
#include "app/core/views/policies/policy_editor_rules.h"

namespace velmora {

class PortForwardDialog : public Gtk::Dialog {
 public:
  PortForwardDialog(Gtk::Widget& owner, TimerSource& timers,
                    std::function<void(PolicyModel)> onSave);
  // Runs "Save DNAT": hands the rule on and closes.
  void save();
  PortForwardDraft draft() const;

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> wanPort = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> internalIp = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> internalPort = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> protocol = Gtk::EntryBuffer::create();

 private:
  TimerSource& timers_;
  std::function<void(PolicyModel)> onSave_;
};

}  // namespace velmora
