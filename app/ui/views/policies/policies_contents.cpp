#include "app/core/base/match_text.h"
#include "app/ui/views/policies/policies_contents.h"

#include <algorithm>
#include <cctype>

#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/i18n/localization.h"
#include "app/core/views/policies/policies_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

Gtk::Widget* lineWidget(const ContentLine& line) {
  const Palette& colors = AppColors::current();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  box->set_margin_start(14 * line.depth);
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_xalign(0);
  label->set_line_wrap(true);
  switch (line.kind) {
    case ContentLine::Kind::member: {
      Gtk::Label* icon = iconLabel(line.memberIsGroup ? Icon::folderOpen : Icon::arrowDownward, 16);
      icon->get_style_context()->add_class("accent-text");
      box->pack_start(*icon, Gtk::PACK_SHRINK);
      label->set_markup(coloredMarkup(line.text, colors.accent, true) + "  " +
                        coloredMarkup(line.type, colors.textFaint));
      break;
    }
    case ContentLine::Kind::value:
      label->set_markup("<tt>" + coloredMarkup(line.text, colors.textMuted) + "</tt>");
      label->set_selectable(true);
      break;
    case ContentLine::Kind::cyclic:
      label->set_markup(coloredMarkup(std::string(tr("pol.cyklisk_grupp")), colors.caution));
      break;
    case ContentLine::Kind::empty:
      label->set_markup(coloredMarkup(std::string(tr("pol.objekt_tomt")), colors.textFaint));
      break;
    case ContentLine::Kind::more:
      label->set_markup(coloredMarkup(
          trp("pol.visar_av_totalt",
              {{"shown", std::to_string(line.shown)}, {"total", std::to_string(line.total)}}),
          colors.textFaint));
      break;
  }
  box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

}  // namespace

std::unique_ptr<Gtk::Dialog> objectContentsDialog(Gtk::Widget& owner, const ObjectModel& object,
                                                  const ImmutableList<ObjectModel>& objects) {
  auto dialog = std::make_unique<Gtk::Dialog>(object.name, true);
  Gtk::Dialog* raw = dialog.get();
  dialog->get_style_context()->add_class("dialog-surface");
  dialog->set_default_size(std::min(dialogWidthFor(owner, 560), 520), 460);
  Gtk::Box* content = dialog->get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;

  auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* icon = iconLabel(object.type == "group" ? Icon::folderOpen : Icon::category, 22);
  icon->get_style_context()->add_class("accent-text");
  title->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* name = Gtk::make_managed<Gtk::Label>();
  name->set_markup("<b>" + Glib::Markup::escape_text(object.name) + "</b>");
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  title->pack_start(*name, Gtk::PACK_SHRINK);
  auto* chip = Gtk::make_managed<Gtk::Label>(upperAscii(object.type));
  chip->get_style_context()->add_class("muted");
  title->pack_start(*chip, Gtk::PACK_SHRINK);
  content->pack_start(*title, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  if (!object.description.empty()) {
    auto* description = Gtk::make_managed<Gtk::Label>(object.description);
    description->set_xalign(0);
    description->set_line_wrap(true);
    description->get_style_context()->add_class("muted");
    lines->pack_start(*description, Gtk::PACK_SHRINK);
  }
  for (const ContentLine& line : objectContents(object, objects))
    lines->pack_start(*lineWidget(line), Gtk::PACK_SHRINK);
  scroller->add(*lines);
  content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  dialog->add_button(text("pol.ok"), Gtk::RESPONSE_OK);
  dialog->signal_response().connect([raw](int) { raw->hide(); });
  dialog->show_all();
  presentDialog(*dialog, owner);
  return dialog;
}

}  // namespace velmora
