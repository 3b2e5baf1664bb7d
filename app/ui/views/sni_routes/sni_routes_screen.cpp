#include "app/ui/views/sni_routes/sni_routes_screen.h"

#include <gtkmm/expander.h>
#include <gtkmm/frame.h>

#include "app/core/base/timer_source.h"
#include "app/core/providers/config_provider.h"
#include "app/core/views/sni_routes/sni_routes_rules.h"
#include "app/ui/widgets/adaptive_row.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string sniStyle(const Palette& p) {
  return "button.sni-new { border-color: " + p.accent.css() + "; color: " + p.accent.css() +
         "; }\n"
         ".sni-card { background-color: " +
         p.surface.css() + "; border: 1px solid " + p.border.css() +
         "; border-radius: 8px; }\n"
         ".sni-title { font-size: 12pt; font-weight: bold; }\n";
}

Gtk::Label* line(const Glib::ustring& content, const char* styleClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(content);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_selectable(true);
  label->get_style_context()->add_class(styleClass);
  return label;
}

}  // namespace

SniRoutesScreen::SniRoutesScreen(ConfigProvider& provider, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      provider_(provider),
      timers_(timers),
      cards_(Gtk::ORIENTATION_VERTICAL, 10),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(sniStyle);
  property_margin() = 16;
  auto* lead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  lead->pack_start(*iconLabel(Icon::altRoute, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  lead->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  newRule_.get_style_context()->add_class("sni-new");
  newRule_.signal_clicked().connect([this] { showEditDialog(std::nullopt); });
  pack_start(*Gtk::make_managed<AdaptiveRow>(*lead, newRule_, 10), Gtk::PACK_SHRINK);

  intro_.set_line_wrap(true);
  intro_.set_xalign(0);
  intro_.get_style_context()->add_class("muted");
  pack_start(intro_, Gtk::PACK_SHRINK);
  state_.set_xalign(0);
  state_.set_line_wrap(true);
  state_.get_style_context()->add_class("muted");
  state_.set_no_show_all(true);
  pack_start(state_, Gtk::PACK_SHRINK);
  pack_start(cards_, Gtk::PACK_SHRINK);
  show_all();
  rebuild();
}

SniRoutesScreen::~SniRoutesScreen() = default;

void SniRoutesScreen::rebuild() {
  title_.set_text(text("sni.namnbaserad_routning_sni"));
  newRule_.set_label(text("sni.ny_regel"));
  intro_.set_text(text("sni.intro_body"));
  const auto& document = provider_.workingConfig();
  newRule_.set_sensitive(document.has_value() && provider_.isAdmin());
  newRule_.set_visible(provider_.isAdmin());
  removeChildren(cards_);
  if (!document) {
    state_.set_text(text("sni.laddar"));
  } else if (document->sniRoutes.empty()) {
    state_.set_text("Inga regler ännu. Skapa en med \"+ Ny regel\".");
  }
  const std::size_t count = document ? document->sniRoutes.size() : 0;
  state_.set_visible(count == 0);
  for (std::size_t i = 0; i < count; ++i)
    cards_.pack_start(*buildRouteCard(i, document->sniRoutes[i]), Gtk::PACK_SHRINK);
  cards_.show_all();
}

Gtk::Widget* SniRoutesScreen::buildRouteCard(std::size_t index, const SNIRouteModel& route) {
  const std::string title = sniCardTitle(route);
  const Glib::ustring item = route.name.empty() ? route.id : route.name;
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  card->get_style_context()->add_class("sni-card");
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  inner->property_margin() = 12;
  card->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
  Gtk::Label* icon = iconLabel(Icon::altRoute, 22);
  icon->get_style_context()->add_class(route.enabled ? "ok-text" : "muted");
  icon->set_valign(Gtk::ALIGN_START);
  inner->pack_start(*icon, Gtk::PACK_SHRINK);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_xalign(0);
  heading->set_line_wrap(true);
  heading->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  heading->get_style_context()->add_class("sni-title");
  if (!route.enabled) heading->get_style_context()->add_class("muted");
  texts->pack_start(*heading, Gtk::PACK_SHRINK);
  // The subtitle opens the list of targets.
  auto* expander = Gtk::make_managed<Gtk::Expander>(sniCardSubtitle(route));
  if (auto* label = dynamic_cast<Gtk::Label*>(expander->get_label_widget())) {
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->get_style_context()->add_class("muted");
  }
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  lines->set_margin_start(18);
  lines->set_margin_top(4);
  for (const std::string& text : sniBackendLines(route))
    lines->pack_start(*line(text, "muted"), Gtk::PACK_SHRINK);
  if (route.defaultBackend) {
    lines->pack_start(
        *line("• (fallback / sista instans)  →  " + sniTargetText(*route.defaultBackend),
              "caution-text"),
        Gtk::PACK_SHRINK);
  }
  expander->add(*lines);
  expander->set_expanded(expanded_.count(route.id) > 0);
  const std::string id = route.id;
  expander->property_expanded().signal_changed().connect([this, expander, id] {
    if (expander->get_expanded()) {
      expanded_.insert(id);
    } else {
      expanded_.erase(id);
    }
  });
  texts->pack_start(*expander, Gtk::PACK_SHRINK);
  inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  if (provider_.isAdmin()) {
    auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    controls->set_valign(Gtk::ALIGN_START);
    Gtk::Button* edit = rowActionButton(Icon::edit, text("sni.redigera"), item);
    edit->signal_clicked().connect([this, index] { showEditDialog(index); });
    Gtk::Switch* toggle = rowSwitch(route.enabled, text("sni.aktiverad"), item,
                                    [this, index](bool on) { setRouteEnabled(index, on); });
    toggle->set_valign(Gtk::ALIGN_CENTER);
    Gtk::Button* remove = rowActionButton(Icon::trash, text("sni.ta_bort"), item);
    remove->get_style_context()->add_class("danger-text");
    remove->signal_clicked().connect([this, index] { deleteRoute(index); });
    controls->pack_start(*edit, Gtk::PACK_SHRINK);
    controls->pack_start(*toggle, Gtk::PACK_SHRINK);
    controls->pack_start(*remove, Gtk::PACK_SHRINK);
    inner->pack_start(*controls, Gtk::PACK_SHRINK);
  }
  setAccessibleText(*card, item, title);
  return card;
}

void SniRoutesScreen::showEditDialog(std::optional<std::size_t> index) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const SNIRouteModel* route =
      index && *index < document->sniRoutes.size() ? &document->sniRoutes[*index] : nullptr;
  std::optional<SNIRouteModel> existing;
  if (route) existing = *route;
  dialog_ = std::make_unique<SniRouteDialog>(
      *this, route, openVpnNoteShown(*document), [this, existing](const SniRouteDraft& draft) {
        const auto& current = provider_.workingConfig();
        if (!current) return;
        // The rule's place now: the list may have changed while the dialog was open.
        std::optional<std::size_t> at;
        for (std::size_t i = 0; existing && i < current->sniRoutes.size(); ++i) {
          if (current->sniRoutes[i].id == existing->id) at = i;
        }
        const SNIRouteModel saved =
            sniRouteFromDraft(draft, existing ? &*existing : nullptr, timers_.now());
        storeRoutes(withSniRoute(current->sniRoutes, at, saved));
      });
}

void SniRoutesScreen::setRouteEnabled(std::size_t index, bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->sniRoutes.size()) return;
  const SNIRouteModel& route = document->sniRoutes[index];
  if (route.enabled == enabled) return;
  storeRoutes(document->sniRoutes.with(index, route.copyWith({.enabled = enabled})));
}

void SniRoutesScreen::deleteRoute(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->sniRoutes.size()) return;
  storeRoutes(document->sniRoutes.removeAt(index));
}

void SniRoutesScreen::setExpanded(std::size_t index, bool expanded) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->sniRoutes.size()) return;
  if (expanded) {
    expanded_.insert(document->sniRoutes[index].id);
  } else {
    expanded_.erase(document->sniRoutes[index].id);
  }
  rebuild();
}

void SniRoutesScreen::storeRoutes(ImmutableList<SNIRouteModel> routes) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  ConfigModel next = document->copyWith({.sniRoutes = std::move(routes)});
  // The provider finishes the store even if this view closes meanwhile.
  scope_.spawn(storeCandidate(*this, provider_, std::move(next)));
}

}  // namespace velmora
