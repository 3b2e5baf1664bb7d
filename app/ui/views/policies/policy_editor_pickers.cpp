#include "app/ui/views/policies/policy_editor_pickers.h"

#include <algorithm>

#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/i18n/localization.h"
#include "app/core/views/policies/policy_editor_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

Gtk::Label* caption(const Glib::ustring& title) {
  auto* label = Gtk::make_managed<Gtk::Label>(title);
  label->get_style_context()->add_class("field-label");
  label->set_xalign(0);
  label->set_line_wrap(true);
  return label;
}

// One line of a selection: a computer icon, the entry, and a red remove button.
Gtk::ListBoxRow* entryRow(const std::string& entry, bool removable,
                          std::function<void()> onRemove) {
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  line->property_margin() = 4;
  Gtk::Label* icon = iconLabel(Icon::computer, 18);
  icon->get_style_context()->add_class("muted");
  line->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* name = Gtk::make_managed<Gtk::Label>(entry);
  name->set_xalign(0);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  line->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
  if (removable) {
    Gtk::Button* remove = rowActionButton(Icon::close, text("pol.ta_bort"), entry);
    remove->get_style_context()->add_class("danger-text");
    remove->signal_clicked().connect(std::move(onRemove));
    line->pack_start(*remove, Gtk::PACK_SHRINK);
  }
  return namedListRow(*line, entry);
}

// The first button below `widget`: a line's remove button.
Gtk::Button* firstButtonIn(Gtk::Widget& widget) {
  if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) return button;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (Gtk::Button* button = firstButtonIn(*child)) return button;
    }
  }
  return nullptr;
}

}  // namespace

// --- The box of one side -----------------------------------------------------------------

AddressBox::AddressBox(std::function<void()> onAdd, std::function<void(std::size_t)> onRemove)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      onAdd_(std::move(onAdd)),
      onRemove_(std::move(onRemove)) {
  get_style_context()->add_class("dialog-section");
  property_margin() = 0;
  title_.get_style_context()->add_class("field-label");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_margin_start(10);
  title_.set_margin_top(8);
  title_.set_margin_end(10);
  pack_start(title_, Gtk::PACK_SHRINK);
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.set_margin_start(6);
  list_.set_margin_end(6);
  list_.set_no_show_all(true);  // shown or hidden by show() only
  pack_start(list_, Gtk::PACK_SHRINK);
  none_.set_text(text("pol.inga_adresser_tillagda"));
  none_.get_style_context()->add_class("muted");
  none_.set_xalign(0);
  none_.set_margin_start(10);
  none_.set_no_show_all(true);
  pack_start(none_, Gtk::PACK_SHRINK);
  add_.set_label(text("pol.add"));
  add_.set_halign(Gtk::ALIGN_START);
  add_.set_margin_start(10);
  add_.set_margin_bottom(10);
  add_.signal_clicked().connect([this] {
    if (!local_) onAdd_();
  });
  pack_start(add_, Gtk::PACK_SHRINK);
  show_all();
}

void AddressBox::show(const Glib::ustring& title, const std::vector<std::string>& entries,
                      bool local) {
  local_ = local;
  title_.set_text(title);
  add_.get_accessible()->set_name(itemActionName(text("pol.add"), title));
  removeChildren(list_);
  if (local) {
    list_.append(*entryRow(std::string(tr("pol.brandvaggen_sjalv")), false, {}));
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      list_.append(*entryRow(entries[i], true, [this, i] {
        if (local_) return;
        removedAt_ = i;
        onRemove_(i);
      }));
    }
  }
  const bool empty = !local && entries.empty();
  list_.set_visible(!empty);
  none_.set_visible(empty);
  for (Gtk::Widget* row : list_.get_children())
    row->show_all();
  set_opacity(local ? 0.4 : 1.0);
  add_.set_sensitive(!local);
  if (removedAt_) {
    const std::size_t at = *removedAt_;
    removedAt_.reset();
    const std::vector<Gtk::Widget*> rows = list_.get_children();
    if (rows.empty() || local) {
      add_.grab_focus();
    } else {
      Gtk::Widget* row = rows[std::min(at, rows.size() - 1)];
      if (Gtk::Button* remove = firstButtonIn(*row)) {
        remove->grab_focus();
      } else {
        add_.grab_focus();
      }
    }
  }
}

// --- The picker --------------------------------------------------------------------------

AddressPicker::AddressPicker(Gtk::Widget& owner, Gtk::Widget& sizeOwner,
                             const ConfigModel& document, std::vector<std::string> selection,
                             std::function<void(std::vector<std::string>)> onOk)
    : onOk_(std::move(onOk)), choices_(pickerChoices(document)), selection_(std::move(selection)) {
  set_title(text("pol.add_address_member"));
  set_modal(true);
  get_style_context()->add_class("dialog-surface");
  int height = 600;
  if (Gtk::Window* window = windowOf(sizeOwner)) {
    height = std::clamp(window->get_height() * 8 / 10, 420, 700);
  }
  set_default_size(dialogWidthFor(sizeOwner, 560), height);
  Gtk::Box* content = get_content_area();
  content->set_spacing(8);
  content->property_margin() = 16;
  content->pack_start(*dialogTitleRow(text("pol.add_address_member"), [this] { hide(); }),
                      Gtk::PACK_SHRINK);

  content->pack_start(*caption(text("pol.available_members")), Gtk::PACK_SHRINK);
  search_.set_placeholder_text(text("pol.sok"));
  search_.get_accessible()->set_name(text("pol.sok"));
  // Filtered at each change: a list model of a few thousand names refills at once.
  search_.signal_changed().connect([this] { filter(); });
  // Enter in the search field adds the one match there is.
  search_.signal_activate().connect([this] {
    const auto shown = shownChoices();
    if (shown.size() == 1) choose(shown.front());
  });
  content->pack_start(search_, Gtk::PACK_SHRINK);

  store_ = Gtk::ListStore::create(columns_);
  choiceList_.set_model(store_);
  choiceList_.append_column("", columns_.name);
  choiceList_.set_headers_visible(false);
  choiceList_.set_enable_search(false);
  if (Gtk::TreeViewColumn* column = choiceList_.get_column(0)) {
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  }
  choiceList_.set_fixed_height_mode(true);  // rows of one height: only the shown ones are measured
  choiceList_.set_activate_on_single_click(true);
  choiceList_.get_accessible()->set_name(text("pol.available_members"));
  choiceList_.signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
        if (auto iter = store_->get_iter(path))
          choose((*iter)[columns_.name].operator Glib::ustring());
      });
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  scroller->set_min_content_height(120);
  scroller->add(choiceList_);
  content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  noMatches_.set_text(text("pol.inga_traffar"));
  noMatches_.get_style_context()->add_class("muted");
  noMatches_.set_xalign(0);
  noMatches_.set_no_show_all(true);
  content->pack_start(noMatches_, Gtk::PACK_SHRINK);

  auto* otherRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  other_.set_placeholder_text(text("pol.ange_egen_ip_eller_subnet_t"));
  other_.get_accessible()->set_name(text("pol.ange_egen_ip_eller_subnet_t"));
  other_.set_hexpand(true);
  other_.signal_activate().connect([this] { addOther(); });
  auto* addOtherButton = Gtk::make_managed<Gtk::Button>(text("pol.add_other"));
  addOtherButton->signal_clicked().connect([this] { addOther(); });
  otherRow->pack_start(other_, Gtk::PACK_EXPAND_WIDGET);
  otherRow->pack_start(*addOtherButton, Gtk::PACK_SHRINK);
  content->pack_start(*otherRow, Gtk::PACK_SHRINK);

  content->pack_start(*caption(text("pol.selected_members_and_addresses")), Gtk::PACK_SHRINK);
  selected_.set_selection_mode(Gtk::SELECTION_NONE);
  selected_.get_accessible()->set_name(text("pol.selected_members_and_addresses"));
  auto* selectedScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  selectedScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  selectedScroller->set_shadow_type(Gtk::SHADOW_IN);
  selectedScroller->set_min_content_height(90);
  selectedScroller->add(selected_);
  content->pack_start(*selectedScroller, Gtk::PACK_EXPAND_WIDGET);

  addCancelAndOk(*this, text("pol.cancel"), text("pol.ok"));
  runOnOkElseHide(*this, [this] { ok(); });
  filter();
  showSelection();
  show_all();
  presentDialog(*this, owner);
  search_.grab_focus();
}

void AddressPicker::filter() {
  const std::vector<std::string> shown = filteredChoices(choices_, search_.get_text().raw());
  // Detached while it is refilled, so the list lays itself out once.
  choiceList_.unset_model();
  store_->clear();
  for (const std::string& choice : shown)
    (*store_->append())[columns_.name] = choice;
  choiceList_.set_model(store_);
  noMatches_.set_visible(shown.empty());
}

std::vector<std::string> AddressPicker::shownChoices() const {
  std::vector<std::string> out;
  for (const auto& row : store_->children())
    out.push_back(row.get_value(columns_.name).raw());
  return out;
}

void AddressPicker::choose(const std::string& choice) {
  const std::size_t before = selection_.size();
  selection_ = withEntry(std::move(selection_), choice);
  if (selection_.size() != before) showSelection();
}

void AddressPicker::addOther() {
  const std::size_t before = selection_.size();
  selection_ = withEntry(std::move(selection_), other_.get_text().raw());
  other_.set_text("");
  if (selection_.size() != before) showSelection();
}

void AddressPicker::removeAt(std::size_t index) {
  if (index >= selection_.size()) return;
  selection_.erase(selection_.begin() + static_cast<std::ptrdiff_t>(index));
  showSelection();
}

void AddressPicker::showSelection() {
  removeChildren(selected_);
  for (std::size_t i = 0; i < selection_.size(); ++i) {
    selected_.append(*entryRow(selection_[i], true, [this, i] { removeAt(i); }));
  }
  selected_.show_all();
}

void AddressPicker::ok() {
  hide();
  onOk_(selection_);  // may destroy this dialog: nothing after it
}

}  // namespace velmora
