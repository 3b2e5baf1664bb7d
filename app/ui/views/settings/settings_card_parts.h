#pragma once
// What the settings page's cards share: the button that turns into a progress circle
// while its work runs, the card header, a hidden text field with an eye toggle, the
// page's question (cancel / continue in the caution colour) and the cards' style.

#include <memory>
#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/core/base/async.h"
#include "app/ui/widgets/icons.h"

namespace velmora {

class OutlinedField;

// A button with an icon that turns into a progress circle while its work runs.
class ProgressButton : public Gtk::Button {
 public:
  ProgressButton(Icon icon, const Glib::ustring& text);
  void setBusy(bool busy);
  void setText(const Glib::ustring& text);
  bool busy() const { return spinner_.get_visible(); }

 private:
  Gtk::Box box_;
  Gtk::Label* icon_ = nullptr;
  Gtk::Spinner spinner_;
  Gtk::Label text_;
};

// A card's header row: `icon` and `title` (accent, 15 pt, bold). Managed; the caller
// packs what goes at the right end.
Gtk::Box* settingsCardHeader(Icon icon, Gtk::Label& title);

// A wrapped, left-aligned text of a card in a size class ("settings-small", ...) and an
// optional colour class ("muted", "faint", ...).
void styleCardText(Gtk::Label& label, const char* sizeClass, const char* colourClass = nullptr);

// A text field with its label above whose text is hidden; with `eyeToggle`, a button
// beside it shows and hides it again.
class SecretField : public Gtk::Box {
 public:
  SecretField(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const Glib::ustring& label,
              bool eyeToggle);
  Gtk::Entry& entry();
  OutlinedField& field() { return *field_; }
  void setLabel(const Glib::ustring& label);
  // The eye button (null without one).
  Gtk::Button* eye() { return eye_; }

 private:
  void showText(bool shown);
  OutlinedField* field_ = nullptr;
  Gtk::Button* eye_ = nullptr;
};

// The settings page's question over `owner`'s window: a title, a body and the buttons
// "Cancel" and "Continue" (caution colour). True for "Continue"; any other way of closing
// it answers false. The dialog lives in `holder` while it is open.
Task<bool> askSettingsQuestion(Gtk::Widget& owner, std::unique_ptr<Gtk::Dialog>& holder,
                               Glib::ustring title, Glib::ustring body);

// Installs the style classes the cards use (once).
void installSettingsCardStyle();

}  // namespace velmora
