#pragma once
// The interface editor's dialogs: the edit dialog (name, parent card of a VLAN, addressing,
// MAC override, zone), the VLAN dialog and the DHCP scope dialog. None of them stores
// anything: "Save" hands the draft to `onSave` and closes, and the view builds the new
// candidate from the document as it is then.

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include "app/core/models/config_model.h"
#include "app/ui/widgets/editor_dialog.h"
#include "app/core/views/interfaces/interfaces_rules.h"

namespace velmora {

class OutlinedField;
class ZoneMenu;

class InterfaceEditDialog : public EditorDialog {
 public:
  InterfaceEditDialog(Gtk::Widget& owner, const InterfaceModel& ifc, const ConfigModel& document,
                      std::function<void(const InterfaceDraft&)> onSave);
  InterfaceDraft draft() const;
  // Runs "Save Changes".
  void save();

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> ipv4 = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> gateway = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> dns = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> mac = Gtk::EntryBuffer::create();
  Gtk::ComboBoxText parentChoice;
  Gtk::RadioButton staticChoice;
  Gtk::RadioButton dhcpChoice;
  ZoneMenu* zone = nullptr;
  OutlinedField* addressField = nullptr;
  Gtk::Label parentNote;

 private:
  void update();
  std::int64_t vlanId_ = 0;
  std::function<void(const InterfaceDraft&)> onSave_;
};

class VlanDialog : public EditorDialog {
 public:
  VlanDialog(Gtk::Widget& owner, const ConfigModel& document,
             std::function<void(const VlanDraft&)> onSave);
  VlanDraft draft() const;
  // Runs "Create VLAN".
  void save();

  Glib::RefPtr<Gtk::EntryBuffer> parent = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> vlanId = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> ipv4 = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> dns = Gtk::EntryBuffer::create();
  ZoneMenu* zone = nullptr;

 private:
  std::function<void(const VlanDraft&)> onSave_;
};

class DhcpScopeDialog : public EditorDialog {
 public:
  DhcpScopeDialog(Gtk::Widget& owner, const InterfaceModel& ifc,
                  std::function<void(const DhcpScopeDraft&)> onSave);
  DhcpScopeDraft draft() const;
  // Runs "Save DHCP Scope".
  void save();

  Glib::RefPtr<Gtk::EntryBuffer> rangeStart = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> rangeEnd = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> gateway = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> dns = Gtk::EntryBuffer::create();

 private:
  std::function<void(const DhcpScopeDraft&)> onSave_;
};

}  // namespace velmora
