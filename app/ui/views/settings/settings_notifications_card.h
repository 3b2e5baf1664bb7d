#pragma once
// The settings page's mail notifications: the SMTP server the agent sends through, the
// sender and recipient and which events send a mail. The settings live on the agent, not
// in the configuration document; a test mail goes out with the fields as they stand.
// Its texts are the same in both languages.

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "app/core/base/async.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/core/views/settings/settings_cards_rules.h"

namespace velmora {

class ConfigProvider;
class OutlinedField;

class NotificationsCard : public Gtk::Box {
 public:
  explicit NotificationsCard(ConfigProvider& provider);

  // Reads the settings from the agent (the page does this when it opens).
  void load();

  // --- For tests ---------------------------------------------------------------------
  Glib::RefPtr<Gtk::EntryBuffer> host = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> port = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> user = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> password = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> from = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> to = Gtk::EntryBuffer::create();
  Gtk::Switch& enabledSwitch() { return switch_; }
  Gtk::ComboBoxText& securityChoice() { return security_; }
  Gtk::CheckButton& serviceFailureBox() { return serviceFailure_; }
  Gtk::CheckButton& autoBlockBox() { return autoBlock_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Button& testButton() { return test_; }
  Glib::ustring passwordLabel() const;
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }

 private:
  Task<void> read();
  Task<void> save();
  Task<void> sendTest();
  NotificationForm form() const;
  void fill(const NotificationForm& form);
  void refresh();

  ConfigProvider& provider_;
  bool loading_ = true;
  bool busy_ = false;
  bool hasPassword_ = false;

  Gtk::Spinner loadingSpinner_;
  Gtk::Box form_;
  Gtk::Label title_;
  Gtk::Switch switch_;
  Gtk::Label body_;
  OutlinedField* hostField_ = nullptr;
  OutlinedField* portField_ = nullptr;
  Gtk::Label securityLabel_;
  Gtk::ComboBoxText security_;
  OutlinedField* userField_ = nullptr;
  SecretField passwordField_;
  OutlinedField* fromField_ = nullptr;
  OutlinedField* toField_ = nullptr;
  Gtk::CheckButton serviceFailure_;
  Gtk::CheckButton autoBlock_;
  ProgressButton save_;
  ProgressButton test_;
  Gtk::Spinner busySpinner_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
