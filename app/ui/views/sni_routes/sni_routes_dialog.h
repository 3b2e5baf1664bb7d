#pragma once
// The SNI rule dialog: the rule's name, listen port and address, one target editor per
// name target, and the fallback target. Adding or removing a target, changing a target's
// type and switching the fallback redraw the editors; what was typed is kept. "Save" hands
// the fields to `onSave` and closes; nothing is refused (the agent judges the rule).

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/switch.h>

#include "app/core/models/config_model.h"
#include "app/core/views/sni_routes/sni_routes_rules.h"

namespace velmora {

class SniRouteDialog : public Gtk::Dialog {
 public:
  // `openVpnNote`: whether a local OpenVPN target shows the note that OpenVPN must run on
  // TCP.
  SniRouteDialog(Gtk::Widget& owner, const SNIRouteModel* route, bool openVpnNote,
                 std::function<void(const SniRouteDraft&)> onSave);

  // The fields of one target editor; they outlive the redraws.
  struct Target {
    Glib::RefPtr<Gtk::EntryBuffer> hostnames = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> ip = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> port = Gtk::EntryBuffer::create();
    std::string type = "internal";
    BackendEdit edit() const;
  };

  // The operations of the dialog (public for the tests).
  void addTarget();
  void removeTarget(std::size_t index);
  void setTargetType(std::size_t index, const std::string& type);  // the fallback at size()
  void setFallback(bool on) { fallbackSwitch.set_active(on); }
  void save();
  SniRouteDraft draft() const;

  std::size_t targetCount() const { return targets_.size(); }
  Target& target(std::size_t index) { return *targets_.at(index); }
  Target& fallback() { return *fallback_; }
  // The remove buttons shown now, one per target editor or none.
  std::size_t removeButtonCount() const { return removeButtons_; }
  // Whether the OpenVPN note shows in any editor now.
  bool openVpnNoteShown() const { return notesShown_ > 0; }

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> listenPort = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> externalIp = Gtk::EntryBuffer::create();
  Gtk::Switch fallbackSwitch;

 private:
  void redraw();
  Gtk::Widget* buildTargetEditor(Target& target, std::size_t index, bool removable,
                                 bool isFallback);

  std::function<void(const SniRouteDraft&)> onSave_;
  bool openVpnNote_ = false;
  std::vector<std::shared_ptr<Target>> targets_;
  std::shared_ptr<Target> fallback_ = std::make_shared<Target>();
  Gtk::Box targetsBox_;
  Gtk::Box fallbackBox_;
  std::size_t removeButtons_ = 0;
  std::size_t notesShown_ = 0;
};

}  // namespace velmora
