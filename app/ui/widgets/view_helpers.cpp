#include "app/ui/widgets/view_helpers.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/notice.h"

namespace velmora {

Glib::ustring text(std::string_view key) {
  return Glib::ustring(std::string(tr(key)));
}

void whenIdle(sigc::trackable& view, std::function<void()> work) {
  Glib::signal_idle().connect_once(sigc::track_obj(std::move(work), view));
}

ViewBinding::ViewBinding(ConfigProvider& provider, std::function<void()> rebuild)
    : provider_(provider.changes().subscribe(rebuild)),
      theme_(AppTheme::instance().subscribe(std::move(rebuild))) {}

void scrollIntoView(Gtk::ScrolledWindow& scroller, Gtk::Widget& target) {
  // The scrolled content: the viewport's child, or the child itself when it scrolls itself.
  Gtk::Widget* content = scroller.get_child();
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content)) content = viewport->get_child();
  int x = 0;
  int top = 0;
  if (!content || !target.translate_coordinates(*content, 0, 0, x, top)) return;
  auto adjustment = scroller.get_vadjustment();
  const double height = target.get_allocated_height();
  const double page = adjustment->get_page_size();
  double value = adjustment->get_value();
  if (top + height > value + page) value = top + height - page;  // below: its bottom in view
  if (top < value) value = top;                                   // above, or too high
  adjustment->set_value(value);
}

Gtk::Window* windowOf(Gtk::Widget& widget) {
  auto* top = widget.get_toplevel();
  return top && top->get_is_toplevel() ? dynamic_cast<Gtk::Window*>(top) : nullptr;
}

int dialogWidthFor(Gtk::Widget& owner, int maxWidth) {
  Gtk::Window* window = windowOf(owner);
  const int width = window ? window->get_width() : maxWidth + 32;
  return std::clamp(width - 32, 280, std::max(280, maxWidth));
}

namespace {

// A widget that goes away unnoticed: the pointer turns null when the object is finalised.
class WeakWidget {
 public:
  explicit WeakWidget(GtkWidget* widget = nullptr) { reset(widget); }
  WeakWidget(const WeakWidget& other) : WeakWidget(other.widget_) {}
  WeakWidget& operator=(const WeakWidget& other) {
    reset(other.widget_);
    return *this;
  }
  ~WeakWidget() { reset(nullptr); }
  void reset(GtkWidget* widget) {
    if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), weakSlot());
    widget_ = widget;
    if (widget_) g_object_add_weak_pointer(G_OBJECT(widget_), weakSlot());
  }
  GtkWidget* get() const { return widget_; }

 private:
  gpointer* weakSlot() { return reinterpret_cast<gpointer*>(&widget_); }
  GtkWidget* widget_ = nullptr;
};

// Child indices from `root` down to `target` (a descendant of root).
std::vector<int> pathTo(GtkWidget* root, GtkWidget* target) {
  std::vector<int> path;
  for (GtkWidget* w = target; w && w != root;) {
    GtkWidget* parent = gtk_widget_get_parent(w);
    if (!parent || !GTK_IS_CONTAINER(parent)) return {};
    GList* children = gtk_container_get_children(GTK_CONTAINER(parent));
    path.insert(path.begin(), g_list_index(children, w));
    g_list_free(children);
    w = parent;
  }
  return path;
}

// Gives the focus to the widget at `path` below `root`, or to the deepest one reached.
void focusAlong(GtkWidget* root, const std::vector<int>& path) {
  GtkWidget* at = root;
  for (int index : path) {
    if (!GTK_IS_CONTAINER(at)) break;
    GList* children = gtk_container_get_children(GTK_CONTAINER(at));
    auto* child = static_cast<GtkWidget*>(g_list_nth_data(children, index));
    g_list_free(children);
    if (!child || !gtk_widget_get_visible(child)) break;
    at = child;
  }
  for (GtkWidget* w = at; w && w != gtk_widget_get_parent(root); w = gtk_widget_get_parent(w)) {
    if (gtk_widget_get_can_focus(w) && gtk_widget_is_sensitive(w) && gtk_widget_get_mapped(w)) {
      gtk_widget_grab_focus(w);
      return;
    }
  }
  gtk_widget_child_focus(root, GTK_DIR_TAB_FORWARD);
}

// Widgets taken out of their containers, destroyed once the main loop is idle.
struct Retired {
  GtkWidget* widget;     // one reference of ours
  Gtk::Widget* managed;  // the C++ object to delete, or null
};
// Where the keyboard focus was when a rebuild removed it.
struct LostFocus {
  WeakWidget container;
  WeakWidget window;
  int childIndex = -1;
  std::vector<int> path;  // below the child
};

struct RetiredWidgets {
  std::vector<Retired> widgets;
  std::vector<LostFocus> focus;
  guint cleanup = 0;
};
RetiredWidgets& retired() {
  static auto* state = new RetiredWidgets();  // process life
  return *state;
}

gboolean destroyRetired(gpointer) {
  RetiredWidgets& state = retired();
  state.cleanup = 0;
  std::vector<LostFocus> focus;
  focus.swap(state.focus);
  for (const LostFocus& lost : focus) {
    GtkWidget* container = lost.container.get();
    GtkWidget* window = lost.window.get();
    if (!container || !window || gtk_widget_get_toplevel(container) != window) continue;
    if (gtk_window_get_focus(GTK_WINDOW(window)) != nullptr) continue;  // placed meanwhile
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    const int count = static_cast<int>(g_list_length(children));
    GtkWidget* child =
        count > 0 ? static_cast<GtkWidget*>(g_list_nth_data(
                        children, static_cast<guint>(std::min(lost.childIndex, count - 1))))
                  : nullptr;
    g_list_free(children);
    focusAlong(child ? child : container, child ? lost.path : std::vector<int>{});
  }
  std::vector<Retired> widgets;
  widgets.swap(state.widgets);
  for (const Retired& gone : widgets) {
    if (gone.managed != nullptr) {
      delete gone.managed;
    } else {
      gtk_widget_destroy(gone.widget);
    }
    g_object_unref(gone.widget);
  }
  return G_SOURCE_REMOVE;
}

// Whether a rebuild took the focus of `window` away and will place it again once idle.
bool focusReturnPending(GtkWidget* window) {
  for (const LostFocus& lost : retired().focus) {
    if (lost.window.get() == window) return true;
  }
  return false;
}

}  // namespace

void removeChildren(Gtk::Container& container) {
  RetiredWidgets& state = retired();
  Gtk::Window* window = windowOf(container);
  GtkWidget* focus = window ? gtk_window_get_focus(window->gobj()) : nullptr;
  int index = 0;
  for (Gtk::Widget* child : container.get_children()) {
    GtkWidget* widget = GTK_WIDGET(g_object_ref(child->gobj()));
    if (focus && (focus == widget || gtk_widget_is_ancestor(focus, widget))) {
      LostFocus lost;
      lost.container.reset(GTK_WIDGET(container.gobj()));
      lost.window.reset(GTK_WIDGET(window->gobj()));
      lost.childIndex = index;
      lost.path = pathTo(widget, focus);
      state.focus.push_back(std::move(lost));
    }
    const bool managed = child->is_managed_();
    container.remove(*child);
    state.widgets.push_back({widget, managed ? child : nullptr});
    ++index;
  }
  if (state.cleanup == 0 && !state.widgets.empty()) {
    state.cleanup = g_idle_add_full(G_PRIORITY_HIGH_IDLE, destroyRetired, nullptr, nullptr);
  }
}

std::size_t retiredWidgetCount() {
  return retired().widgets.size();
}

std::string hex(Color color) {
  char out[8];
  std::snprintf(out, sizeof out, "#%06x", color.argb & 0xffffff);
  return out;
}

std::string escaped(const std::string& value) {
  return Glib::Markup::escape_text(value).raw();
}

std::string coloredMarkup(const std::string& text, Color color, bool bold) {
  std::string markup = "<span foreground=\"";
  markup += hex(color);
  markup += "\"";
  if (color.alpha() != 0xff) {
    markup += " alpha=\"" + std::to_string(color.alpha() * 100 / 255) + "%\"";
  }
  if (bold) markup += " weight=\"bold\"";
  markup += ">" + Glib::Markup::escape_text(text) + "</span>";
  return markup;
}

Task<void> storeCandidate(Gtk::Widget& view, ConfigProvider& provider, ConfigModel next) {
  Task<bool> storing = storeCandidateAwaited(view, provider, std::move(next));
  co_await storing;
}

Task<bool> storeCandidateAwaited(Gtk::Widget& view, ConfigProvider& provider, ConfigModel next) {
  Task<bool> storing = provider.updateCandidate(std::move(next));
  const bool stored = co_await storing;
  if (stored) co_return true;
  const std::optional<std::string> error = provider.errorMessage();
  showNotice(view, error ? *error : std::string(tr("provider.error.save_candidate_failed")),
             NoticeColor::error);
  co_return false;
}

void setUpControlFlow(Gtk::FlowBox& flow, int maxPerLine, int columnSpacing, int rowSpacing) {
  flow.set_selection_mode(Gtk::SELECTION_NONE);
  flow.set_homogeneous(false);
  flow.set_max_children_per_line(maxPerLine);
  flow.set_column_spacing(columnSpacing);
  flow.set_row_spacing(rowSpacing);
}

Gtk::Label* wrappedLabel(const Glib::ustring& text, const char* styleClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  if (styleClass) label->get_style_context()->add_class(styleClass);
  return label;
}

Gtk::Box* captionedControl(Gtk::Label& caption, Gtk::Widget& control, int width, int spacing) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
  caption.set_xalign(0);
  caption.get_style_context()->add_class("muted");
  box->pack_start(caption, Gtk::PACK_SHRINK);
  control.set_size_request(width, -1);
  box->pack_start(control, Gtk::PACK_SHRINK);
  return box;
}

Glib::ustring emptyListText(ListState state, std::string_view emptyKey,
                            const ReadFailure* failure) {
  return emptyStateText(state, emptyKey, failure);
}

// --- Accessibility -----------------------------------------------------------------------

void setAccessibleText(Gtk::Widget& widget, const Glib::ustring& name,
                       const Glib::ustring& description) {
  auto accessible = widget.get_accessible();
  accessible->set_name(name);
  accessible->set_description(description);
}

Glib::ustring itemActionName(const Glib::ustring& action, const Glib::ustring& item) {
  return item.empty() ? action : action + ": " + item;
}

Gtk::ListBoxRow* namedListRow(Gtk::Widget& content, const Glib::ustring& name,
                              const Glib::ustring& description) {
  auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
  row->add(content);
  setAccessibleText(*row, name, description);
  return row;
}

Gtk::Button* rowActionButton(Icon icon, const Glib::ustring& action, const Glib::ustring& item) {
  Gtk::Button* button = iconButton(icon, action);
  const Glib::ustring name = itemActionName(action, item);
  button->get_accessible()->set_name(name);
  if (auto* glyph = button->get_child()) glyph->get_accessible()->set_name(name);
  return button;
}

Gtk::Switch* rowSwitch(bool active, const Glib::ustring& label, const Glib::ustring& item,
                       std::function<void(bool)> onToggled) {
  auto* toggle = Gtk::make_managed<Gtk::Switch>();
  toggle->set_active(active);
  toggle->set_valign(Gtk::ALIGN_CENTER);
  toggle->get_accessible()->set_name(itemActionName(label, item));
  toggle->set_tooltip_text(label);
  toggle->property_active().signal_changed().connect(
      [toggle, onToggled = std::move(onToggled)] { onToggled(toggle->get_active()); });
  return toggle;
}

// --- Dialogs -----------------------------------------------------------------------------

void presentDialog(Gtk::Dialog& dialog, Gtk::Widget& owner) {
  Gtk::Window* window = windowOf(owner);
  if (window) dialog.set_transient_for(*window);
  struct Return {
    WeakWidget window;
    WeakWidget previous;
    WeakWidget owner;
  };
  auto back = std::make_shared<Return>();
  if (window) {
    back->window.reset(GTK_WIDGET(window->gobj()));
    back->previous.reset(gtk_window_get_focus(window->gobj()));
  }
  back->owner.reset(GTK_WIDGET(owner.gobj()));
  auto once = std::make_shared<sigc::connection>();
  *once = dialog.signal_hide().connect([back, once] {
    once->disconnect();
    GtkWidget* win = back->window.get();
    if (!win || !gtk_widget_get_visible(win)) return;
    gtk_window_present(GTK_WINDOW(win));
    GtkWidget* previous = back->previous.get();
    if (previous && gtk_widget_get_toplevel(previous) == win && gtk_widget_get_mapped(previous) &&
        gtk_widget_is_sensitive(previous)) {
      gtk_widget_grab_focus(previous);
      return;
    }
    // The widget is gone (a rebuild replaced it): a removed row's place is taken care of
    // by removeChildren; otherwise the first control of the owner.
    if (focusReturnPending(win)) return;
    GtkWidget* ownerWidget = back->owner.get();
    if (ownerWidget && gtk_widget_get_toplevel(ownerWidget) == win &&
        gtk_window_get_focus(GTK_WINDOW(win)) == nullptr) {
      gtk_widget_child_focus(ownerWidget, GTK_DIR_TAB_FORWARD);
    }
  });
  dialog.show_all();
  dialog.present();
  // The first field of the dialog, unless the dialog placed the focus itself: the title
  // row's close button comes first in the order, but Escape does what it does.
  const auto onClose = [&dialog] {
    const Gtk::Widget* focus = dialog.get_focus();
    return focus != nullptr && focus->get_style_context()->has_class("dialog-close");
  };
  if (dialog.get_focus() == nullptr) dialog.child_focus(Gtk::DIR_TAB_FORWARD);
  if (onClose()) {
    Gtk::Widget* close = dialog.get_focus();
    dialog.child_focus(Gtk::DIR_TAB_FORWARD);
    // A dialog with nothing else to focus keeps it there.
    if (dialog.get_focus() == nullptr) close->grab_focus();
  }
}

std::unique_ptr<Gtk::Dialog> confirmationDialog(Gtk::Widget& owner, const Glib::ustring& title,
                                                const Glib::ustring& body,
                                                const Glib::ustring& cancelText,
                                                const Glib::ustring& yesText, bool destructive) {
  auto dialog = std::make_unique<Gtk::Dialog>(title, true);
  dialog->get_style_context()->add_class("dialog-surface");
  dialog->set_default_size(dialogWidthFor(owner, 420), -1);
  auto* text = Gtk::make_managed<Gtk::Label>(body);
  text->set_line_wrap(true);
  text->set_xalign(0);
  text->set_max_width_chars(50);
  text->property_margin() = 16;
  dialog->get_content_area()->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  dialog->add_button(cancelText, Gtk::RESPONSE_CANCEL);
  Gtk::Button* yes = dialog->add_button(yesText, Gtk::RESPONSE_OK);
  if (destructive) yes->get_style_context()->add_class("danger");
  // The safe answer has the focus, so Enter does not destroy anything.
  dialog->set_default_response(Gtk::RESPONSE_CANCEL);
  presentDialog(*dialog, owner);
  if (Gtk::Widget* cancel = dialog->get_widget_for_response(Gtk::RESPONSE_CANCEL)) {
    cancel->grab_focus();
  }
  return dialog;
}

}  // namespace velmora
