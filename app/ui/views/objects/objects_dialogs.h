#pragma once
// The objects view's dialogs: a plain object, a group with its members, an automatic
// object (threat list or GeoIP country) and the list of an automatic object's values.
// The object and group dialogs hand what they save to `onSave` and close; the source
// dialog hands it on and stays open (its button busy) until the view has stored it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"
#include "app/core/views/objects/objects_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/dialog_saving.h"

namespace velmora {

class ObjectDialog : public Gtk::Dialog {
 public:
  ObjectDialog(Gtk::Widget& owner, const ObjectModel* existing, TimerSource& timers,
               std::function<void(ObjectModel)> onSave);
  // Runs "Save": false (the reason beside the address field) when the addresses cannot
  // be saved or a store still runs; else the object goes to the view, which stores it
  // through saving() while the dialog stays open.
  bool save();
  DialogSaving& saving() { return *saving_; }
  Glib::ustring addressError() const { return addressField_->error(); }

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> addresses = Gtk::EntryBuffer::create();

 private:
  std::optional<ObjectModel> existing_;
  TimerSource& timers_;
  std::function<void(ObjectModel)> onSave_;
  OutlinedField* addressField_ = nullptr;
  std::unique_ptr<DialogSaving> saving_;
};

class GroupDialog : public Gtk::Dialog {
 public:
  GroupDialog(Gtk::Widget& owner, const ObjectModel* existing,
              const ImmutableList<ObjectModel>& objects, TimerSource& timers,
              std::function<void(ObjectModel)> onSave);
  void save();
  // Checks or unchecks the member `id` as its box would.
  void setMember(const std::string& id, bool checked);
  const std::vector<std::string>& selection() const { return selection_; }
  Gtk::Button& saveButton() { return *save_; }
  // The check box of the object `id`; null when it is not listed.
  Gtk::CheckButton* memberBox(const std::string& id);

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();

 private:
  std::optional<ObjectModel> existing_;
  TimerSource& timers_;
  std::function<void(ObjectModel)> onSave_;
  std::vector<std::string> selection_;
  std::vector<std::pair<std::string, Gtk::CheckButton*>> boxes_;
  Gtk::Button* save_ = nullptr;
};

class SourceDialog : public Gtk::Dialog {
 public:
  SourceDialog(Gtk::Widget& owner, const ObjectModel* existing, TimerSource& timers,
               std::function<void(ObjectModel)> onSave);
  // Runs the green button: the dialog shows progress until done() or failed().
  void save();
  // The view has stored the object: the dialog closes.
  void done();
  // The store failed: the fields stay, the button works again and `message` shows.
  void failed(const Glib::ustring& message);
  SourceDraft draft() const;
  Glib::ustring errorText() const { return error_.get_text(); }

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> url = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> countryCode = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> refreshHours = Gtk::EntryBuffer::create();
  Gtk::ComboBoxText kind;

 private:
  void showKindFields();

  std::optional<ObjectModel> existing_;
  TimerSource& timers_;
  std::function<void(ObjectModel)> onSave_;
  Gtk::Widget* urlField_ = nullptr;
  Gtk::Widget* countryField_ = nullptr;
  Gtk::Button* save_ = nullptr;
  Gtk::Spinner spinner_;
  Gtk::Label error_;
};

// The values of an automatic object, one per row in a monospaced font.
std::unique_ptr<Gtk::Dialog> valuesDialog(Gtk::Widget& owner, const ObjectModel& object);

}  // namespace velmora
