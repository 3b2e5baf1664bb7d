#pragma once
// The settings page's backup and restore: the agent makes an encrypted backup of the
// appliance (configuration, keys and certificates) under a passphrase the user chooses;
// the card shows it, copies it or saves it to a file readable by the user alone, and sends
// a pasted or loaded backup back for restoring. The backup is a secret: it is never logged.

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/textview.h>

#include "app/core/base/async.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

class BackupCard : public Gtk::Box {
 public:
  explicit BackupCard(ConfigProvider& provider);

  // --- For tests ---------------------------------------------------------------------
  Glib::RefPtr<Gtk::EntryBuffer> passphrase = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> restorePassphrase = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::TextBuffer> restoreBuffer() { return restoreText_.get_buffer(); }
  Gtk::Button& createButton() { return create_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Button& copyButton() { return copy_; }
  Gtk::Button& loadButton() { return load_; }
  Gtk::Button& restoreButton() { return restore_; }
  SecretField& passphraseField() { return passphraseField_; }
  const std::string& backupText() const { return backup_; }
  bool backupShown() const { return backupBox_.get_visible(); }
  bool busy() const { return creating_ || restoring_ || fileBusy_; }

 private:
  Task<void> createBackup();
  Task<void> saveToFile();
  Task<void> loadFromFile();
  Task<void> restoreBackup();
  void copyBackup();
  void refresh();

  ConfigProvider& provider_;
  bool creating_ = false;
  bool restoring_ = false;
  bool fileBusy_ = false;
  std::string backup_;

  Gtk::Label title_;
  Gtk::Label body_;
  Gtk::Label createHeading_;
  Gtk::Box createRow_;
  SecretField passphraseField_;
  ProgressButton create_;
  Gtk::Box backupBox_;
  Gtk::ScrolledWindow backupScroll_;
  Gtk::Label backupLabel_;
  Gtk::Box backupButtons_;
  Gtk::Button save_;
  Gtk::Button copy_;
  Gtk::Separator divider_;
  Gtk::Label restoreHeading_;
  Gtk::Label restoreWarning_;
  ProgressButton load_;
  Gtk::Label restoreTextLabel_;
  Gtk::ScrolledWindow restoreScroll_;
  Gtk::TextView restoreText_;
  Gtk::Box restoreRow_;
  SecretField restorePassphraseField_;
  ProgressButton restore_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

// The factory reset: after an explicit acknowledgement and the user's current password,
// the agent wipes the appliance back to its factory state.
class FactoryResetCard : public Gtk::Box {
 public:
  explicit FactoryResetCard(ConfigProvider& provider);

  // --- For tests ---------------------------------------------------------------------
  Glib::RefPtr<Gtk::EntryBuffer> password = Gtk::EntryBuffer::create();
  Gtk::CheckButton& acknowledgement() { return acknowledge_; }
  Gtk::Button& resetButton() { return reset_; }
  bool resetting() const { return resetting_; }

 private:
  Task<void> reset();
  void refresh();

  ConfigProvider& provider_;
  bool resetting_ = false;
  Gtk::Label title_;
  Gtk::Label body_;
  SecretField passwordField_;
  Gtk::CheckButton acknowledge_;
  ProgressButton reset_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
