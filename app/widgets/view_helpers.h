#pragma once
// What every view of the main screen shares.
//
// A view is a self-contained Gtk widget constructed with (ConfigProvider&, TimerSource&).
// It keeps no copy of provider state: ViewBinding calls its rebuild() after every change
// notification of the provider and every theme change, and rebuild() reads the current
// members. Asynchronous work runs in the view's own Scope (its last member) and periodic
// work in a Poller on that scope, so both end with the view. Dialogs are owned by the view
// (a std::unique_ptr member), shown without a nested main loop, and answer through their
// response signal.

#include <functional>
#include <memory>
#include <string>

#include <glibmm/ustring.h>
#include <gtkmm/container.h>
#include <gtkmm/dialog.h>

#include "app/base/change_notifier.h"
#include "app/theme.h"

namespace velmora {

class ConfigProvider;

// Calls `rebuild` after every change of the provider and of the theme, for as long as the
// binding lives (make it a member of the view).
class ViewBinding {
 public:
  ViewBinding(ConfigProvider& provider, std::function<void()> rebuild);

 private:
  Subscription provider_;
  Subscription theme_;
};

// The window holding `widget`; null while it is not in one.
Gtk::Window* windowOf(Gtk::Widget& widget);

// A dialog's width: the window's width less 32, clamped between 280 and `maxWidth`.
int dialogWidthFor(Gtk::Widget& owner, int maxWidth);

// Removes (and, when managed, deletes) every child of `container`.
void removeChildren(Gtk::Container& container);

// Pango markup of `text` (escaped) in `color`.
std::string coloredMarkup(const std::string& text, Color color, bool bold = false);

// A question with a cancel and a yes button: RESPONSE_CANCEL or RESPONSE_OK. The yes
// button is red when `destructive`. The body may hold paragraphs separated by blank lines.
std::unique_ptr<Gtk::Dialog> confirmationDialog(Gtk::Widget& owner, const Glib::ustring& title,
                                                const Glib::ustring& body,
                                                const Glib::ustring& cancelText,
                                                const Glib::ustring& yesText, bool destructive);

}  // namespace velmora
