#pragma once
// The settings page's login card: logs in again to the same or another agent address,
// shows whether the session holds a token, edits the rollback time-out of the apply's
// confirmation and states the appliance's fixed management lock.

#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "app/core/base/async.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class OutlinedField;

class LoginCard : public Gtk::Box {
 public:
  explicit LoginCard(ConfigProvider& provider);

  // --- For tests ---------------------------------------------------------------------
  Glib::RefPtr<Gtk::EntryBuffer> address = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> username = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> password = Gtk::EntryBuffer::create();
  Gtk::Button& loginButton() { return submit_; }
  bool loggingIn() const { return loggingIn_; }
  Glib::ustring statusText() const { return status_.get_text(); }
  Gtk::Entry& timeoutField() { return timeout_; }
  Gtk::Button& timeoutSaveButton() { return *timeoutSave_; }
  bool timeoutEditable() const { return timeoutEdit_.get_visible(); }
  Glib::ustring timeoutReadOnlyText() const { return timeoutValue_.get_text(); }

 private:
  Task<void> logIn();
  Task<void> saveTimeout();
  void refresh();
  void refreshTimeoutButton();

  ConfigProvider& provider_;
  bool loggingIn_ = false;
  std::optional<std::int64_t> syncedTimeout_;

  Gtk::Label title_;
  OutlinedField* addressField_ = nullptr;
  Gtk::Box credentials_;
  OutlinedField* usernameField_ = nullptr;
  SecretField passwordField_;
  Gtk::Box submitRow_;
  ProgressButton submit_;
  Gtk::Label* statusIcon_ = nullptr;
  Gtk::Label status_;
  Gtk::Separator divider1_;
  Gtk::Box timeoutRow_;
  Gtk::Label timeoutTitle_;
  Gtk::Label timeoutBody_;
  Gtk::Box timeoutEdit_;
  Gtk::Entry timeout_;
  Gtk::Button* timeoutSave_ = nullptr;
  Gtk::Label timeoutValue_;
  Gtk::Separator divider2_;
  Gtk::Label lockTitle_;
  Gtk::Label lockBody_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
