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
#include <string_view>

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/dialog.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/switch.h>
#include <sigc++/trackable.h>

#include "app/core/base/async.h"
#include "app/core/base/change_notifier.h"
#include "app/core/theme/theme.h"
#include "app/core/views/load_state.h"
#include "app/ui/widgets/icons.h"

namespace Gtk {
class Box;
class ScrolledWindow;
class FlowBox;
class Label;
}  // namespace Gtk

namespace velmora {

class ConfigProvider;
struct ConfigModel;

// The translation of `key` in the current language.
Glib::ustring text(std::string_view key);

// Runs `work` once the main loop is idle, unless `view` is gone by then.
void whenIdle(sigc::trackable& view, std::function<void()> work);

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

// Scrolls `scroller` vertically so that `target`, somewhere inside it, is in view: its
// bottom when it lies below, its top when it lies above or is higher than the view.
// Reads the allocations as they stand: call it once `target` has its place (from its
// size-allocate signal after a change of layout).
void scrollIntoView(Gtk::ScrolledWindow& scroller, Gtk::Widget& target);

// Removes every child of `container` at once and destroys them (deletes them when managed)
// once the main loop is idle. A rebuild may run inside a signal handler of one of the
// children (a row's switch stores the list, and the store's notification rebuilds it):
// the toolkit goes on using that widget after the handler returns, so it must live until
// then. When the keyboard focus was inside a removed child, it moves to the same place in
// the child that now stands at the same position, so a rebuild does not lose it. Every
// list view clears its rows with this.
void removeChildren(Gtk::Container& container);
// The widgets removeChildren() has taken out and not yet destroyed.
std::size_t retiredWidgetCount();

// Pango markup of `text` (escaped) in `color`.
std::string coloredMarkup(const std::string& text, Color color, bool bold = false);
// `color` as "#rrggbb" for Pango markup (its alpha left out).
std::string hex(Color color);
// `value` with the characters Pango markup gives a meaning escaped.
std::string escaped(const std::string& value);

// Stores `next` as the candidate through the provider (which finishes the store even when
// the view closes) and, while `view` is open, shows the agent's reason as a notice when it
// refused it. Spawn it in the view's scope: every editor stores its edits with this.
Task<void> storeCandidate(Gtk::Widget& view, ConfigProvider& provider, ConfigModel next);
// The same for a dialog that waits for the store: true when the agent stored `next`; on a
// refusal the notice is shown and false returned, so the dialog can stay open.
Task<bool> storeCandidateAwaited(Gtk::Widget& view, ConfigProvider& provider, ConfigModel next);

// --- Filter and settings lines ------------------------------------------------------------

// Sets `flow` up as a line of controls that wraps where the view is narrow: nothing in it
// is selectable and each control keeps its own width, at most `maxPerLine` on a line.
void setUpControlFlow(Gtk::FlowBox& flow, int maxPerLine, int columnSpacing, int rowSpacing);

// A label for running text: at the start, wrapped at word boundaries (inside a word where a
// word alone is too long), with the style class `styleClass` where given. Managed.
Gtk::Label* wrappedLabel(const Glib::ustring& text, const char* styleClass = nullptr);

// `caption` (muted, at the start) over `control`, which asks for `width` pixels, `spacing`
// apart. Managed.
Gtk::Box* captionedControl(Gtk::Label& caption, Gtk::Widget& control, int width, int spacing = 4);

// The text a list view shows instead of its entries (emptyStateText() of
// app/core/views/load_state.h): the view's own `emptyKey` ("No static routes defined.")
// only when the data was read; else that it is loading, could not be loaded (and why,
// given `failure`) or that no configuration could be read. Nothing that failed is shown
// as empty.
Glib::ustring emptyListText(ListState state, std::string_view emptyKey,
                            const ReadFailure* failure = nullptr);

// --- Accessibility -----------------------------------------------------------------------

// The name (and description) a screen reader announces for `widget`.
void setAccessibleText(Gtk::Widget& widget, const Glib::ustring& name,
                       const Glib::ustring& description = {});

// The name of a control that acts on one entry of a list: "Edit route: Office". Every
// row's buttons carry the entry they act on, so a list of them is not read as many equal
// names.
Glib::ustring itemActionName(const Glib::ustring& action, const Glib::ustring& item);

// A list row holding `content`, named `name` (what the row shows), with `description`.
// A row takes the keyboard focus, so it must not be read as an empty name. Managed.
Gtk::ListBoxRow* namedListRow(Gtk::Widget& content, const Glib::ustring& name,
                              const Glib::ustring& description = {});

// An icon button acting on the list entry `item`: tooltip `action`, accessible name
// itemActionName(action, item). Managed.
Gtk::Button* rowActionButton(Icon icon, const Glib::ustring& action, const Glib::ustring& item);

// A switch of the list entry `item`, named itemActionName(label, item), that runs
// `onToggled` with its new state. The handler may rebuild the list (removeChildren keeps
// the switch alive until the toolkit is done with it). Managed.
Gtk::Switch* rowSwitch(bool active, const Glib::ustring& label, const Glib::ustring& item,
                       std::function<void(bool)> onToggled);

// --- Dialogs -----------------------------------------------------------------------------

// Shows `dialog` over the window of `owner` and gives it the keyboard focus (its first
// field, or its default button); when the dialog is hidden (a button, Escape, the close
// button), the focus returns to the widget that had it before, or into `owner` when that
// widget is gone. Every dialog of a view is shown with this.
void presentDialog(Gtk::Dialog& dialog, Gtk::Widget& owner);

// A question with a cancel and a yes button: RESPONSE_CANCEL or RESPONSE_OK. The yes
// button is red when `destructive`. The body may hold paragraphs separated by blank lines.
std::unique_ptr<Gtk::Dialog> confirmationDialog(Gtk::Widget& owner, const Glib::ustring& title,
                                                const Glib::ustring& body,
                                                const Glib::ustring& cancelText,
                                                const Glib::ustring& yesText, bool destructive);

}  // namespace velmora
