#pragma once
// Building blocks of the configuration editors' dialogs: a titled section box, an
// outlined text field with its label above, and a title row with a close button. Their
// looks come from the application style (theme_css.h), so they follow the theme.

#include <functional>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

namespace velmora {

// An outlined single-line text field with its label above (style classes "field" and
// "field-label"). The label turns to the accent colour while the field has focus. Enter
// in the field answers the dialog's default response (its save).
class OutlinedField : public Gtk::Box {
 public:
  OutlinedField(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const Glib::ustring& label,
                const std::optional<Glib::ustring>& hint = std::nullopt);
  Gtk::Entry& entry() { return entry_; }
  Gtk::Label& label() { return label_; }
  // What is wrong with the text, below the field (danger colour; a screen reader reads it
  // as the field's description); "" hides it.
  void setError(const Glib::ustring& text);
  Glib::ustring error() const { return error_.get_text(); }

 private:
  Gtk::Label label_;
  Gtk::Entry entry_;
  Gtk::Label error_;
};

// A box on the page background with a border and rounded corners; across its top a
// header strip on the surface colour with `title` in the success colour (11 pt, bold);
// below it the children in a column, left-aligned. Returns a managed widget.
Gtk::Box* dialogSection(const std::vector<Gtk::Widget*>& children, const Glib::ustring& title);

// A text field 56 high bound to `controller`, with `label` above it and `hint` as the
// text shown while it is empty. Returns a managed widget.
OutlinedField* dialogField(const Glib::RefPtr<Gtk::EntryBuffer>& controller,
                           const Glib::ustring& label,
                           const std::optional<Glib::ustring>& hint = std::nullopt);

// `title` (14 pt, bold) at the start and a close button (×, 16, muted) at the end that
// runs `onClose`. Returns a managed widget.
Gtk::Box* dialogTitleRow(const Glib::ustring& title, std::function<void()> onClose);

// Adds the answer buttons of an editor dialog: `cancel`, and `ok` in the accent colour.
// Returns the OK button.
Gtk::Button* addCancelAndOk(Gtk::Dialog& dialog, const Glib::ustring& cancel,
                            const Glib::ustring& ok);

// Makes the dialog's OK answer run `onOk` and every other answer (Cancel, Escape, the
// window's close) hide it. `onOk` may destroy the dialog.
void runOnOkElseHide(Gtk::Dialog& dialog, std::function<void()> onOk);

// The height of dialogField().
inline constexpr int kDialogFieldHeight = 56;

}  // namespace velmora
