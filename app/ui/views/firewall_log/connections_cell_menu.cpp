// The firewall log's cell menus: the filter terms and copies a right-click on a cell
// offers, and copying the selected rows.
#include <algorithm>
#include <memory>

#include <gtkmm/clipboard.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "app/ui/views/firewall_log/connections_screen.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

bool ConnectionsScreen::onTableButton(GdkEventButton* event) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return false;
  if (event->window != table_.get_bin_window()->gobj()) return false;
  return openCellMenuAt(event->x, event->y, reinterpret_cast<const GdkEvent*>(event)) != nullptr;
}

Gtk::Menu* ConnectionsScreen::openCellMenuAt(double x, double y, const GdkEvent* trigger) {
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cellX = 0;
  int cellY = 0;
  if (!table_.get_path_at_pos(static_cast<int>(x), static_cast<int>(y), path, column, cellX,
                              cellY) ||
      path.empty()) {
    return nullptr;
  }
  const auto at = std::find(columns_.begin(), columns_.end(), column);
  if (at == columns_.end()) return nullptr;
  Gtk::Menu* menu = openCellMenu(static_cast<std::size_t>(path[0]),
                                 static_cast<LogColumn>(at - columns_.begin()));
  if (menu) menu->popup_at_pointer(trigger);
  return menu;
}

Gtk::Menu* ConnectionsScreen::openCellMenu(std::size_t row, LogColumn column) {
  if (row >= shown_.rows.size()) return nullptr;
  const std::vector<CellTarget> targets = cellTargets(shown_.rows[row], column);
  if (targets.empty()) return nullptr;
  auto menu = std::make_unique<Gtk::Menu>();
  menu->attach_to_widget(table_);
  const Palette& p = AppColors::current();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const CellTarget& target = targets[i];
    if (i > 0) menu->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
    auto* heading = Gtk::make_managed<Gtk::MenuItem>();
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup(coloredMarkup(target.label, p.accent, true));
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(40);
    heading->add(*label);
    heading->set_sensitive(false);
    menu->append(*heading);
    for (const CellAction& action : target.actions) {
      auto* item = Gtk::make_managed<Gtk::MenuItem>(text(action.labelKey));
      item->get_accessible()->set_name(text(action.labelKey) + " " + target.label);
      item->signal_activate().connect([this, action] { runCellAction(action); });
      menu->append(*item);
    }
  }
  menu->show_all();
  cellMenu_ = std::move(menu);  // the menu shown before goes
  return cellMenu_.get();
}

void ConnectionsScreen::runCellAction(const CellAction& action) {
  if (action.kind == CellActionKind::copy) {
    Gtk::Clipboard::get()->set_text(action.text);
    showNotice(*this, text("conn.kopierat") + ": " + action.text, NoticeColor::success,
               Millis(1000));
    return;
  }
  // The field's change signal applies and saves the new expression.
  expression_.set_text(expressionWithTerm(expression_.get_text().raw(), action.text,
                                          action.kind == CellActionKind::exclude));
}

void ConnectionsScreen::copySelectedRows() {
  std::string copied;
  for (const Gtk::TreeModel::Path& path : table_.get_selection()->get_selected_rows()) {
    const auto index = static_cast<std::size_t>(path[0]);
    if (index >= shown_.rows.size()) continue;
    if (!copied.empty()) copied += '\n';
    copied += rowCopyText(shown_.rows[index]);
  }
  if (copied.empty()) return;
  Gtk::Clipboard::get()->set_text(copied);
  showNotice(*this, text("conn.kopierat"), NoticeColor::success, Millis(1000));
}

}  // namespace velmora
