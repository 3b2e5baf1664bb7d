#include "app/ui/frame/pending_changes_dialog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/frame/pending_changes_rules.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/theme/theme.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/frame/main_screen_style.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

constexpr int kBadgeWidth = 78;
constexpr int kMaxListHeight = 520;

const char* badgeKey(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added:
      return "main.change_added";
    case ChangeKind::removed:
      return "main.change_removed";
    case ChangeKind::modified:
      break;
  }
  return "main.change_modified";
}

const char* badgeClass(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added:
      return "added";
    case ChangeKind::removed:
      return "removed";
    case ChangeKind::modified:
      break;
  }
  return "modified";
}

// Pango attributes for a palette colour, alpha included.
std::string colourAttributes(Color colour) {
  char text[64];
  std::snprintf(text, sizeof text, "foreground=\"#%02x%02x%02x\" fgalpha=\"%d%%\"", colour.red(),
                colour.green(), colour.blue(), (colour.alpha() * 100 + 127) / 255);
  return text;
}

Gtk::Widget* titleRow(std::size_t count) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* icon = iconLabel(Icon::difference, 22);
  icon->get_style_context()->add_class("accent-text");
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(tr("main.changes_title").data());
  title->get_style_context()->add_class("review-title");
  title->set_xalign(0);
  row->pack_start(*title, Gtk::PACK_SHRINK);
  if (count > 0) {
    const std::string n = std::to_string(count);
    auto* counted = Gtk::make_managed<Gtk::Label>(trp("main.changes_count", {{"n", n}}));
    counted->get_style_context()->add_class("muted");
    counted->set_xalign(0);
    row->pack_start(*counted, Gtk::PACK_SHRINK);
  }
  return row;
}

Gtk::Widget* sectionHeadingLabel(const std::string& section) {
  auto* heading = Gtk::make_managed<Gtk::Label>(sectionHeading(section));
  heading->get_style_context()->add_class("review-section");
  heading->set_xalign(0);
  return heading;
}

Gtk::Widget* applyHint() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->get_style_context()->add_class("review-hint");
  Gtk::Label* icon = iconLabel(Icon::infoOutline, 18);
  icon->set_valign(Gtk::ALIGN_START);
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  row->pack_start(*wrappedLabel(tr("main.changes_apply_hint").data()), Gtk::PACK_EXPAND_WIDGET);
  return row;
}

}  // namespace

Gtk::Widget* PendingChangesDialog::changeRow(const ConfigChange& change) {
  const ChangeRowText text = changeRowText(change);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->get_style_context()->add_class("change-row");

  auto* badge = Gtk::make_managed<Gtk::Label>(tr(badgeKey(change.kind)).data());
  badge->set_size_request(kBadgeWidth, -1);
  badge->set_xalign(0.5);
  badge->set_valign(Gtk::ALIGN_START);
  badge->get_style_context()->add_class("change-badge");
  badge->get_style_context()->add_class(badgeClass(change.kind));
  row->pack_start(*badge, Gtk::PACK_SHRINK);

  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  std::string first;
  if (!text.item.empty()) first += "<b>" + escaped(text.item) + "</b>";
  first += escaped(text.separator);
  if (!text.fieldLabel.empty()) {
    first += "<span " + colourAttributes(AppColors::accent()) + ">" + escaped(text.fieldLabel) +
             "</span>";
  }
  if (!first.empty()) {
    Gtk::Label* heading = wrappedLabel("");
    heading->set_markup(first);
    heading->get_style_context()->add_class("change-heading");
    lines->pack_start(*heading, Gtk::PACK_SHRINK);
  }
  std::string second;
  if (text.before && text.after) {
    second = "<span " + colourAttributes(AppColors::textFaint()) + " strikethrough=\"true\">" +
             escaped(*text.before) + "</span>" + std::string(kChangeArrow) + "<span " +
             colourAttributes(AppColors::text()) + ">" + escaped(*text.after) + "</span>";
  } else if (text.summary) {
    second = "<span " + colourAttributes(AppColors::textMuted()) + ">" + escaped(*text.summary) +
             "</span>";
  }
  if (!second.empty()) {
    Gtk::Label* values = wrappedLabel("");
    values->set_markup(second);
    values->get_style_context()->add_class("change-values");
    lines->pack_start(*values, Gtk::PACK_SHRINK);
  }
  row->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
  return row;
}

PendingChangesDialog::PendingChangesDialog(Gtk::Window* parent, std::vector<ConfigChange> changes)
    : changes_(std::move(changes)) {
  installMainScreenStyle();
  set_title(tr("main.changes_title").data());
  set_modal(true);
  if (parent != nullptr) set_transient_for(*parent);
  set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  set_resizable(false);
  get_style_context()->add_class("review-dialog");

  const int width = parent != nullptr ? dialogWidthFor(*parent, kContentWidth) : kContentWidth;

  Gtk::Box* area = get_content_area();
  area->set_spacing(14);
  area->set_border_width(16);
  area->pack_start(*titleRow(changes_.size()), Gtk::PACK_SHRINK);

  if (changes_.empty()) {
    Gtk::Label* none = wrappedLabel(tr("main.changes_none").data());
    none->set_size_request(width, -1);
    area->pack_start(*none, Gtk::PACK_SHRINK);
  } else {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->get_style_context()->add_class("review-list");
    for (const SectionChanges& group : groupBySection(changes_)) {
      Gtk::Widget* heading = sectionHeadingLabel(group.section);
      if (column->get_children().size() > 0) heading->set_margin_top(10);
      column->pack_start(*heading, Gtk::PACK_SHRINK);
      for (const ConfigChange& change : group.changes) {
        column->pack_start(*changeRow(change), Gtk::PACK_SHRINK);
      }
    }
    Gtk::Widget* hint = applyHint();
    hint->set_margin_top(12);
    column->pack_start(*hint, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(kMaxListHeight);
    scroller->set_size_request(width, -1);
    scroller->add(*column);
    area->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  }

  Gtk::Button* ok = add_button("OK", Gtk::RESPONSE_OK);
  ok->get_style_context()->add_class("accent");
  ok->get_accessible()->set_name("OK");
  set_default_response(Gtk::RESPONSE_OK);
  area->show_all();
}

Task<void> showPendingChanges(Gtk::Widget& context, const ConfigProvider& provider) {
  Task<std::vector<ConfigChange>> comparing = provider.reviewChanges();
  std::vector<ConfigChange> changes = co_await comparing;
  auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
  auto dialog = std::make_unique<PendingChangesDialog>(window, std::move(changes));
  Task<int> closed = awaitResponse(*dialog);
  co_await closed;
}

}  // namespace velmora
