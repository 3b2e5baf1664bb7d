#pragma once
// The settings page's own-password card (whenever logged in) and user management (for an
// administrator): the agent's accounts listed, created, deleted and given a new password.

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "app/core/base/async.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/core/views/settings/settings_cards_rules.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class OutlinedField;

class ChangePasswordCard : public Gtk::Box {
 public:
  explicit ChangePasswordCard(ConfigProvider& provider);

  // --- For tests ---------------------------------------------------------------------
  Glib::RefPtr<Gtk::EntryBuffer> current = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> next = Gtk::EntryBuffer::create();
  Gtk::Button& changeButton() { return change_; }
  bool changing() const { return changing_; }

 private:
  Task<void> changePassword();
  void refresh();

  ConfigProvider& provider_;
  bool changing_ = false;
  Gtk::Label title_;
  Gtk::Box fields_;
  SecretField currentField_;
  SecretField nextField_;
  ProgressButton change_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

class UsersCard : public Gtk::Box {
 public:
  explicit UsersCard(ConfigProvider& provider);

  // Reads the user list (the page does this when it opens).
  void load();

  // --- For tests ---------------------------------------------------------------------
  Glib::RefPtr<Gtk::EntryBuffer> newName = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> newPassword = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> resetPassword = Gtk::EntryBuffer::create();
  Gtk::ComboBoxText& roleChoice() { return role_; }
  Gtk::Button& createButton() { return create_; }
  Gtk::Button& refreshButton() { return refresh_; }
  const std::vector<UserRecord>& users() const { return users_; }
  bool loading() const { return loading_; }
  // The delete and reset buttons of a user's row; null when there is no such row.
  Gtk::Button* deleteButton(const std::string& username);
  Gtk::Button* resetButton(const std::string& username);
  // The open reset dialog, or null.
  Gtk::Dialog* resetDialog() { return resetDialog_.get(); }

 private:
  Task<void> read();
  Task<void> createUser();
  Task<void> deleteUser(UserRecord user);
  Task<void> resetUserPassword(UserRecord user);
  void refresh();
  void rebuildRows();
  Gtk::Button* rowButton(const std::string& prefix, const std::string& username);

  ConfigProvider& provider_;
  std::vector<UserRecord> users_;
  bool loading_ = false;
  bool creating_ = false;

  Gtk::Label title_;
  ProgressButton refresh_;
  Gtk::Box rows_;
  Gtk::Separator divider_;
  Gtk::Label createHeading_;
  Gtk::Box createRow_;
  OutlinedField* nameField_ = nullptr;
  SecretField passwordField_;
  Gtk::Box roleBox_;
  Gtk::Label roleLabel_;
  Gtk::ComboBoxText role_;
  ProgressButton create_;
  std::unique_ptr<Gtk::Dialog> resetDialog_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
