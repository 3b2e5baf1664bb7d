#pragma once
// The rule editor's address pieces: the box listing a side's selection (sources or
// destinations) and the address picker that changes it. The picker's choices are the
// fixed zones and every zone and object name of the document; they live in a list model,
// so thousands of objects cost a few drawn rows, and the search filters the model.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/liststore.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treeview.h>

#include "app/core/models/config_model.h"

namespace velmora {

// A titled box with one line per selected entry (a computer icon and a remove button), or
// "No addresses added", and the button "Add...". In local mode it shows "The firewall
// itself" faintly and its buttons do nothing.
class AddressBox : public Gtk::Box {
 public:
  AddressBox(std::function<void()> onAdd, std::function<void(std::size_t)> onRemove);

  // Shows `title` and `entries`; `local` greys the box out with the one entry "The
  // firewall itself".
  void show(const Glib::ustring& title, const std::vector<std::string>& entries, bool local);

  Gtk::Button& addButton() { return add_; }
  Gtk::ListBox& entries() { return list_; }

 private:
  std::function<void()> onAdd_;
  std::function<void(std::size_t)> onRemove_;
  Gtk::Label title_;
  Gtk::ListBox list_;
  Gtk::Label none_;
  Gtk::Button add_;
  bool local_ = false;
  // The line whose remove button was pressed: after the box is shown again, the keyboard
  // goes to the line now in its place, else the last one, else "Add".
  std::optional<std::size_t> removedAt_;
};

// The address picker: choose zones and objects, or type an address; OK hands the new
// selection to `onOk`. Cancel or closing leaves the editor's selection as it was.
class AddressPicker : public Gtk::Dialog {
 public:
  // Shown over `owner`; as wide and high as the window of `sizeOwner` allows.
  AddressPicker(Gtk::Widget& owner, Gtk::Widget& sizeOwner, const ConfigModel& document,
                std::vector<std::string> selection,
                std::function<void(std::vector<std::string>)> onOk);

  // The operations of the dialog (public for the tests).
  void setSearch(const Glib::ustring& text) { search_.set_text(text); }
  // Adds the choice unless it is selected already.
  void choose(const std::string& choice);
  // "Add Other": the typed text, trimmed, unless blank or selected already.
  void addOther();
  void removeAt(std::size_t index);
  void ok();

  const std::vector<std::string>& selection() const { return selection_; }
  // The choices the list shows now, in order.
  std::vector<std::string> shownChoices() const;
  Gtk::SearchEntry& search() { return search_; }
  Gtk::Entry& otherEntry() { return other_; }
  Gtk::Label& noMatches() { return noMatches_; }
  Gtk::TreeView& choiceList() { return choiceList_; }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(name); }
    Gtk::TreeModelColumn<Glib::ustring> name;
  };
  void filter();
  void showSelection();

  std::function<void(std::vector<std::string>)> onOk_;
  std::vector<std::string> choices_;
  std::vector<std::string> selection_;
  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::SearchEntry search_;
  Gtk::TreeView choiceList_;
  Gtk::Label noMatches_;
  Gtk::Entry other_;
  Gtk::ListBox selected_;
};

}  // namespace velmora
