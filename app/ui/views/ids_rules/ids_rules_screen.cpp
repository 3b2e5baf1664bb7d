#include "app/ui/views/ids_rules/ids_rules_screen.h"

#include <nlohmann/json.hpp>

#include "app/core/providers/config_provider.h"
#include "app/core/views/ids_rules/ids_rules_rules.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string idsRulesStyle(const Palette& p) {
  return ".idsrules-sid { font-family: monospace; }\n"
         ".idsrules-card-title { font-weight: bold; font-size: 12pt; }\n"
         ".idsrules-row { padding: 4px 0; border-bottom: 1px solid " +
         p.divider.css() + "; }\n";
}

Gtk::Box* card(Gtk::Box& box, Gtk::Label& title, Gtk::Box& list) {
  box.get_style_context()->add_class("card");
  title.set_xalign(0);
  title.set_ellipsize(Pango::ELLIPSIZE_END);
  title.get_style_context()->add_class("idsrules-card-title");
  box.pack_start(title, Gtk::PACK_SHRINK);
  box.pack_start(list, Gtk::PACK_SHRINK);
  return &box;
}

}  // namespace

IdsRulesScreen::IdsRulesScreen(ConfigProvider& provider, TimerSource& timers)
    : provider_(provider),
      timers_(timers),
      page_(Gtk::ORIENTATION_VERTICAL, 12),
      updating_(Gtk::ORIENTATION_HORIZONTAL, 6),
      signaturesCard_(Gtk::ORIENTATION_VERTICAL, 8),
      signatures_(Gtk::ORIENTATION_VERTICAL, 0),
      categoriesCard_(Gtk::ORIENTATION_VERTICAL, 8),
      categories_(Gtk::ORIENTATION_VERTICAL, 0),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(idsRulesStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  page_.property_margin() = 16;
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* icon = iconLabel(Icon::rule, 26);
  icon->get_style_context()->add_class("accent-text");
  header->pack_start(*icon, Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("heading");
  header->pack_start(title_, Gtk::PACK_SHRINK);
  updating_.pack_start(updatingSpinner_, Gtk::PACK_SHRINK);
  updatingText_.get_style_context()->add_class("warn-text");
  updatingText_.set_ellipsize(Pango::ELLIPSIZE_END);
  updating_.pack_start(updatingText_, Gtk::PACK_SHRINK);
  updating_.set_no_show_all(true);
  header->pack_start(updating_, Gtk::PACK_EXPAND_WIDGET);
  refresh_.add(*iconLabel(Icon::refresh, 20));
  refresh_.set_relief(Gtk::RELIEF_NONE);
  refresh_.get_style_context()->add_class("icon-button");
  refresh_.set_valign(Gtk::ALIGN_CENTER);
  refresh_.signal_clicked().connect([this] { reload(); });
  header->pack_end(refresh_, Gtk::PACK_SHRINK);
  page_.pack_start(*header, Gtk::PACK_SHRINK);
  description_.set_xalign(0);
  description_.set_line_wrap(true);
  description_.get_style_context()->add_class("muted");
  page_.pack_start(description_, Gtk::PACK_SHRINK);
  firstLoad_.set_size_request(32, 32);
  page_.pack_start(firstLoad_, Gtk::PACK_SHRINK);
  page_.pack_start(*card(signaturesCard_, signaturesTitle_, signatures_), Gtk::PACK_SHRINK);
  page_.pack_start(*card(categoriesCard_, categoriesTitle_, categories_), Gtk::PACK_SHRINK);
  add(page_);
  show_all();
  rebuild();
  scope_.spawn(load());
}

IdsRulesScreen::~IdsRulesScreen() = default;

void IdsRulesScreen::reload() {
  scope_.spawn(load());
}

Task<void> IdsRulesScreen::load() {
  ++pending_;
  Task<Fetched<IdsRulesModel>> request = provider_.api.fetchIdsRules();
  Fetched<IdsRulesModel> answer = co_await request;
  // Only reached while the view is open.
  --pending_;
  model_ = std::move(answer.value);
  if (model_) {
    failure_.reset();
  } else {
    failure_ = std::move(answer.failure);
  }
  loading_ = false;
  repoll_.cancel();
  if (model_ && model_->isUpdating()) {
    repoll_.startOnce(timers_, kUpdatePoll, [this] { reload(); });
  }
  rebuild();
}

void IdsRulesScreen::setCategory(const std::string& name, bool on) {
  if (!provider_.isAdmin()) return;
  scope_.spawn(send(categoryChange(name, on)));
}

void IdsRulesScreen::unsilence(std::int64_t sid) {
  if (!provider_.isAdmin()) return;
  scope_.spawn(send(unsilenceChange(sid)));
}

Task<void> IdsRulesScreen::send(nlohmann::ordered_json change) {
  ++pending_;
  Task<std::optional<std::string>> request = provider_.api.postIdsRuleChange(std::move(change));
  std::optional<std::string> error = co_await request;
  --pending_;
  if (error) {
    showNotice(*this, text("idsrules.kunde_inte_spara") + ": " + *error, NoticeColor::error);
    rebuild();  // the switch shows the state the agent kept
    co_return;
  }
  showNotice(*this, text("idsrules.andring_sparad"), NoticeColor::success);
  Task<void> loading = load();
  co_await loading;
}

std::vector<std::string> IdsRulesScreen::emptyTexts() const {
  std::vector<std::string> out;
  for (const Gtk::Box* card : {&signatures_, &categories_}) {
    const std::vector<const Gtk::Widget*> rows = card->get_children();
    const auto* only = rows.size() == 1 ? dynamic_cast<const Gtk::Label*>(rows.front()) : nullptr;
    out.push_back(only ? std::string(only->get_text()) : std::string());
  }
  return out;
}

Gtk::Button* IdsRulesScreen::reenableButton(std::int64_t sid) {
  auto it = reenable_.find(sid);
  return it == reenable_.end() ? nullptr : it->second;
}

Gtk::Switch* IdsRulesScreen::categorySwitch(const std::string& name) {
  auto it = switches_.find(name);
  return it == switches_.end() ? nullptr : it->second;
}

void IdsRulesScreen::rebuild() {
  title_.set_text(text("idsrules.titel"));
  description_.set_text(text("idsrules.beskrivning"));
  updatingText_.set_text(text("idsrules.uppdatering_pagar"));
  refresh_.set_tooltip_text(text("conn.uppdatera_nu"));
  refresh_.get_accessible()->set_name(text("conn.uppdatera_nu"));
  const bool updating = model_ && model_->isUpdating();
  updating_.set_visible(updating);
  updatingSpinner_.set_visible(updating);
  updatingText_.set_visible(updating);
  if (updating) {
    updatingSpinner_.start();
  } else {
    updatingSpinner_.stop();
  }
  firstLoad_.set_visible(loading_);
  if (loading_) {
    firstLoad_.start();
  } else {
    firstLoad_.stop();
  }
  signaturesCard_.set_visible(!loading_);
  categoriesCard_.set_visible(!loading_);

  const bool admin = provider_.isAdmin();
  const IdsDisabledSignatureList noSignatures;
  const IdsCategoryList noCategories;
  const IdsDisabledSignatureList& silenced = model_ ? model_->disabledSignatures : noSignatures;
  const IdsCategoryList& categories = model_ ? model_->categories : noCategories;

  // Without the rules nothing is counted, and neither card says there is none.
  const std::string failed = failure_ ? loadFailedText(*failure_) : std::string();
  signaturesTitle_.set_text(model_ ? countedTitle(text("idsrules.tystade_signaturer"),
                                                  silenced.size())
                                   : std::string(text("idsrules.tystade_signaturer")));
  removeChildren(signatures_);
  reenable_.clear();
  if (silenced.empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>(failure_ ? failed
                                                        : std::string(text("idsrules.inga_tystade")));
    none->set_line_wrap(true);
    none->set_xalign(0);
    none->get_style_context()->add_class("muted");
    signatures_.pack_start(*none, Gtk::PACK_SHRINK);
  }
  for (const IdsDisabledSignatureModel& s : silenced) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->get_style_context()->add_class("idsrules-row");
    auto* sid = Gtk::make_managed<Gtk::Label>(std::to_string(s.sid));
    sid->set_xalign(0);
    sid->set_size_request(80, -1);
    sid->get_style_context()->add_class("muted");
    sid->get_style_context()->add_class("idsrules-sid");
    row->pack_start(*sid, Gtk::PACK_SHRINK);
    auto* signature = Gtk::make_managed<Gtk::Label>(signatureText(s.signature));
    signature->set_xalign(0);
    signature->set_ellipsize(Pango::ELLIPSIZE_END);
    signature->set_tooltip_text(signatureText(s.signature));
    row->pack_start(*signature, Gtk::PACK_EXPAND_WIDGET);
    if (admin) {
      auto* button = Gtk::make_managed<Gtk::Button>(text("idsrules.slå_pa_igen"));
      button->set_valign(Gtk::ALIGN_CENTER);
      button->get_accessible()->set_name(itemActionName(
          text("idsrules.slå_pa_igen"), std::to_string(s.sid) + " " + signatureText(s.signature)));
      const std::int64_t id = s.sid;
      button->signal_clicked().connect([this, id] { unsilence(id); });
      reenable_[s.sid] = button;
      row->pack_start(*button, Gtk::PACK_SHRINK);
    }
    signatures_.pack_start(*row, Gtk::PACK_SHRINK);
  }

  categoriesTitle_.set_text(model_ ? countedTitle(text("idsrules.kategorier"), categories.size())
                                   : std::string(text("idsrules.kategorier")));
  removeChildren(categories_);
  switches_.clear();
  if (categories.empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>(
        failure_ ? failed : std::string(text("idsrules.inga_kategorier")));
    none->set_xalign(0);
    none->set_line_wrap(true);
    none->get_style_context()->add_class("muted");
    categories_.pack_start(*none, Gtk::PACK_SHRINK);
  }
  for (const IdsCategoryModel& c : categories) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->get_style_context()->add_class("idsrules-row");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(c.name);
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    if (c.disabled) name->get_style_context()->add_class("faint");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    auto* count = Gtk::make_managed<Gtk::Label>(
        ruleCountText(c.enabled, c.total, text("idsrules.aktiva"), text("idsrules.regler")));
    count->set_xalign(0);
    count->set_ellipsize(Pango::ELLIPSIZE_END);
    count->get_style_context()->add_class("muted");
    texts->pack_start(*count, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    const std::string category = c.name;
    Gtk::Switch* toggle = rowSwitch(!c.disabled, text("idsrules.kategorier"), c.name,
                                    [this, category](bool on) { setCategory(category, on); });
    toggle->set_valign(Gtk::ALIGN_CENTER);
    toggle->set_sensitive(admin);
    switches_[c.name] = toggle;
    row->pack_start(*toggle, Gtk::PACK_SHRINK);
    categories_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  signatures_.show_all();
  categories_.show_all();
}

}  // namespace velmora
