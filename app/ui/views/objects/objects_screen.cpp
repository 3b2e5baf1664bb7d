#include "app/core/base/match_text.h"
#include "app/ui/views/objects/objects_screen.h"

#include <cctype>

#include <gtkmm/spinner.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/adaptive_row.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string objectsStyle(const Palette& p) {
  return ".object-title { font-size: 12pt; font-weight: bold; }\n"
         "button.object-count { padding: 0; border: none; color: " +
         p.accent.css() + "; }\n" +
         "button.object-count label { text-decoration-line: underline; }\n" +
         ".object-usage { color: " + p.textMuted.css() + "; font-size: 9pt; }\n" +
         ".chip-text { font-size: 9pt; }\n";
}

struct CategoryButton {
  std::optional<ObjectCategory> category;
  std::string_view key;
};
constexpr CategoryButton kCategoryButtons[] = {
    {std::nullopt, "objects.kat_alla"},
    {ObjectCategory::group, "objects.kat_grupper"},
    {ObjectCategory::network, "objects.kat_nat"},
    {ObjectCategory::host, "objects.kat_hostar"},
    {ObjectCategory::geoip, "objects.kat_geoip"},
    {ObjectCategory::threatFeed, "objects.kat_hotlistor"},
};

Icon categoryIcon(ObjectCategory category) {
  switch (category) {
    case ObjectCategory::group:
      return Icon::folderOpen;
    case ObjectCategory::network:
      return Icon::globe;
    case ObjectCategory::host:
      return Icon::computer;
    case ObjectCategory::geoip:
    case ObjectCategory::threatFeed:
      break;
  }
  return Icon::shield;
}

}  // namespace

ObjectsScreen::ObjectsScreen(ConfigProvider& provider, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      provider_(provider),
      timers_(timers),
      searchBox_(Gtk::ORIENTATION_VERTICAL, 6),
      categories_(Gtk::ORIENTATION_HORIZONTAL, 6),
      cards_(Gtk::ORIENTATION_VERTICAL, 8),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(objectsStyle);
  property_margin() = 16;
  // Title and buttons side by side, the buttons under the title where that is too narrow.
  auto* lead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  lead->pack_start(*iconLabel(Icon::category, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  lead->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  auto* tail = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  addObject_.signal_clicked().connect([this] { showAddObjectDialog(nullptr); });
  addGroup_.signal_clicked().connect([this] { showAddGroupDialog(nullptr); });
  addSource_.signal_clicked().connect([this] { showAddThreatFeedDialog(nullptr); });
  for (Gtk::Button* button : {&addObject_, &addGroup_, &addSource_}) {
    button->get_style_context()->add_class("flat");
    tail->pack_start(*button, Gtk::PACK_SHRINK);
  }
  pack_start(*Gtk::make_managed<AdaptiveRow>(*lead, *tail, 10), Gtk::PACK_SHRINK);

  searchLabel_.set_xalign(0);
  searchLabel_.get_style_context()->add_class("field-label");
  searchBox_.pack_start(searchLabel_, Gtk::PACK_SHRINK);
  search_.signal_changed().connect([this] { rebuild(); });
  searchBox_.pack_start(search_, Gtk::PACK_SHRINK);
  categoryScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  categoryScroller_.add(categories_);
  searchBox_.pack_start(categoryScroller_, Gtk::PACK_SHRINK);
  pack_start(searchBox_, Gtk::PACK_SHRINK);

  message_.set_xalign(0);
  message_.set_line_wrap(true);
  message_.get_style_context()->add_class("card");
  message_.get_style_context()->add_class("muted");
  pack_start(message_, Gtk::PACK_SHRINK);

  cardScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  cardScroller_.add(cards_);
  cardScroller_.get_vadjustment()->signal_value_changed().connect([this] {
    auto adjustment = cardScroller_.get_vadjustment();
    if (adjustment->get_value() + adjustment->get_page_size() >= adjustment->get_upper() - 300) {
      whenIdle(*this, [this] { showMoreCards(); });
    }
  });
  pack_start(cardScroller_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  rebuild();
}

ObjectsScreen::~ObjectsScreen() = default;

void ObjectsScreen::queueRebuild() {
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  whenIdle(*this, [this] { rebuild(); });
}

void ObjectsScreen::rebuild() {
  rebuildQueued_ = false;
  title_.set_text(text("objects.objekt_grupper"));
  addObject_.set_label(text("objects.skapa_objekt"));
  addGroup_.set_label(text("objects.skapa_grupp"));
  addSource_.set_label(text("objects.hot_lista_geoip"));
  searchLabel_.set_text(text("objects.sok"));
  search_.set_placeholder_text(text("objects.sok_hint"));
  search_.get_accessible()->set_name(text("objects.sok"));

  const auto& document = provider_.workingConfig();
  const bool admin = provider_.isAdmin();
  for (Gtk::Button* button : {&addObject_, &addGroup_, &addSource_}) {
    button->set_visible(admin);
    button->set_sensitive(document.has_value());
  }
  removeChildren(cards_);
  cardIds_.clear();
  visible_ = {};
  if (!document || document->objects.empty()) {
    message_.set_text(emptyListText(document ? ListState::loaded : ListState::noDocument,
                                    "objects.inga_sparade_natverksobjekt_annu"));
    message_.show();
    searchBox_.hide();
    cardScroller_.hide();
    return;
  }
  searchBox_.show();
  const std::string query = search_.get_text();
  rebuildCategories(document->objects);
  visible_ = filterAndSortObjects(document->objects, query, category_);
  usage_ = WhereUsedIndex::build(*document);
  message_.set_text(text("objects.inga_traffar"));
  message_.set_visible(visible_.empty());
  cardScroller_.set_visible(!visible_.empty());
  cardScroller_.get_vadjustment()->set_value(0);
  showMoreCards();
}

void ObjectsScreen::rebuildCategories(const ImmutableList<ObjectModel>& objects) {
  removeChildren(categories_);
  const CategoryCounts counts = categoryCounts(objects, search_.get_text().raw());
  for (const CategoryButton& entry : kCategoryButtons) {
    const int count = entry.category ? counts.of(*entry.category) : counts.all;
    auto* button = Gtk::make_managed<Gtk::Button>(std::string(tr(entry.key)) + " (" +
                                                  std::to_string(count) + ")");
    button->get_style_context()->add_class("chip");
    if (entry.category == category_) button->get_style_context()->add_class("selected");
    const auto category = entry.category;
    // The press rebuilds these buttons: deferred to idle, not inside its own signal.
    button->signal_clicked().connect([this, category] {
      whenIdle(*this, [this, category] { selectCategory(toggledCategory(category_, category)); });
    });
    categories_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  categories_.show_all();
}

std::vector<std::string> ObjectsScreen::categoryLabels() const {
  std::vector<std::string> labels;
  for (const Gtk::Widget* child : categories_.get_children()) {
    labels.push_back(static_cast<const Gtk::Button*>(child)->get_label());
  }
  return labels;
}

void ObjectsScreen::selectCategory(std::optional<ObjectCategory> category) {
  category_ = category;
  rebuild();
}

void ObjectsScreen::showMoreCards() {
  const auto& document = provider_.workingConfig();
  if (!document || cardIds_.size() >= visible_.size()) return;
  const std::size_t end = std::min(visible_.size(), cardIds_.size() + kCardPage);
  for (std::size_t i = cardIds_.size(); i < end; ++i) {
    cards_.pack_start(*buildObjectCard(visible_[i], document->objects), Gtk::PACK_SHRINK);
    cardIds_.push_back(visible_[i].id);
  }
  cards_.show_all();
}

Gtk::Widget* ObjectsScreen::cardOf(const std::string& id) {
  auto children = cards_.get_children();
  for (std::size_t i = 0; i < cardIds_.size() && i < children.size(); ++i) {
    if (cardIds_[i] == id) return children[i];
  }
  return nullptr;
}

Gtk::Widget* ObjectsScreen::statusChip(Icon icon, const std::string& value,
                                       const char* styleClass) {
  auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  Gtk::Label* glyph = iconLabel(icon, 14);
  glyph->get_style_context()->add_class(styleClass);
  chip->pack_start(*glyph, Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(value);
  label->get_style_context()->add_class(styleClass);
  label->get_style_context()->add_class("chip-text");
  label->set_line_wrap(true);
  label->set_xalign(0);
  chip->pack_start(*label, Gtk::PACK_SHRINK);
  return chip;
}

Gtk::Widget* ObjectsScreen::buildObjectCard(const ObjectModel& object,
                                            const ImmutableList<ObjectModel>& objects) {
  const bool automatic = object.source != nullptr;
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  card->get_style_context()->add_class("card");
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  Gtk::Label* icon = iconLabel(categoryIcon(objectCategoryOf(object)), 24);
  icon->get_style_context()->add_class(automatic ? "ok-text" : "accent-text");
  icon->set_valign(Gtk::ALIGN_START);
  top->pack_start(*icon, Gtk::PACK_SHRINK);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = Gtk::make_managed<Gtk::Label>(object.name);
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->get_style_context()->add_class("object-title");
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  if (automatic) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* type = Gtk::make_managed<Gtk::Label>("Typ: " + upperAscii(object.type) + "  |  ");
    type->get_style_context()->add_class("muted");
    line->pack_start(*type, Gtk::PACK_SHRINK);
    auto* count = Gtk::make_managed<Gtk::Button>(std::to_string(object.values.size()) + " poster");
    count->get_style_context()->add_class("flat");
    count->get_style_context()->add_class("object-count");
    count->set_tooltip_text(trp("objects.visa_varden", {{"name", object.name}}));
    count->get_accessible()->set_name(trp("objects.visa_varden", {{"name", object.name}}));
    const std::string id = object.id;
    count->signal_clicked().connect([this, id] {
      const auto& current = provider_.workingConfig();
      if (!current) return;
      for (const ObjectModel& o : current->objects) {
        if (o.id == id) return showValuesDialog(o);
      }
    });
    line->pack_start(*count, Gtk::PACK_SHRINK);
    auto* kind = Gtk::make_managed<Gtk::Label>(
        trp("objects.automatisk_kalla", {{"kind", kindLabel(object.source->kind)}}));
    kind->get_style_context()->add_class("muted");
    kind->set_ellipsize(Pango::ELLIPSIZE_END);
    line->pack_start(*kind, Gtk::PACK_SHRINK);
    texts->pack_start(*line, Gtk::PACK_SHRINK);
  } else {
    auto* subtitle = Gtk::make_managed<Gtk::Label>(objectSubtitle(object, objects));
    subtitle->set_xalign(0);
    subtitle->set_line_wrap(true);
    subtitle->set_lines(2);
    subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle->get_style_context()->add_class("muted");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
  }
  const ObjectUsage usage = usage_ ? usage_->usageOf(object.id) : ObjectUsage{};
  auto* used = Gtk::make_managed<Gtk::Label>(usage.empty() ? text("objects.anvands_inte")
                                                           : Glib::ustring(usageSummary(usage)));
  used->set_xalign(0);
  used->get_style_context()->add_class("object-usage");
  if (!usage.empty()) used->set_tooltip_text(usageDetail(usage, 10));
  texts->pack_start(*used, Gtk::PACK_SHRINK);
  top->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  if (provider_.isAdmin()) {
    const std::string id = object.id;
    const auto find = [this, id](auto action) {
      return [this, id, action] {
        const auto& current = provider_.workingConfig();
        if (!current) return;
        for (const ObjectModel& o : current->objects) {
          if (o.id == id) return action(o);
        }
      };
    };
    if (automatic) {
      if (running_.count(object.id)) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_valign(Gtk::ALIGN_START);
        top->pack_start(*spinner, Gtk::PACK_SHRINK);
      } else {
        Gtk::Button* refresh =
            rowActionButton(Icon::refresh, text("objects.uppdatera_nu"), object.name);
        refresh->set_valign(Gtk::ALIGN_START);
        refresh->signal_clicked().connect(find([this](const ObjectModel& o) { refreshSource(o); }));
        top->pack_start(*refresh, Gtk::PACK_SHRINK);
      }
    }
    Gtk::Button* edit = rowActionButton(Icon::edit, text("objects.redigera"), object.name);
    edit->signal_clicked().connect(find([this](const ObjectModel& o) { editObject(o); }));
    Gtk::Button* remove = rowActionButton(Icon::trash, text("objects.ta_bort"), object.name);
    remove->get_style_context()->add_class("danger-text");
    remove->signal_clicked().connect(find([this](const ObjectModel& o) { deleteObject(o); }));
    for (Gtk::Button* button : {edit, remove}) {
      button->set_valign(Gtk::ALIGN_START);
      top->pack_start(*button, Gtk::PACK_SHRINK);
    }
  }
  card->pack_start(*top, Gtk::PACK_SHRINK);

  if (automatic) {
    const ObjectSourceModel& source = *object.source;
    auto* status = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    status->set_margin_start(36);
    const std::string updated =
        source.lastUpdated.empty()
            ? std::string(tr("objects.aldrig_uppdaterad"))
            : trp("objects.uppdaterad_colon", {{"time", shortTime(source.lastUpdated)}});
    status->pack_start(
        *statusChip(Icon::schedule, updated, source.lastError.empty() ? "muted" : "warn-text"),
        Gtk::PACK_SHRINK);
    status->pack_start(
        *statusChip(Icon::sync,
                    trp("objects.var_x_timme", {{"hours", std::to_string(source.refreshHours)}}),
                    "muted"),
        Gtk::PACK_SHRINK);
    if (!source.lastError.empty()) {
      status->pack_start(
          *statusChip(Icon::errorOutline, trp("objects.fel_colon", {{"err", source.lastError}}),
                      "danger-text"),
          Gtk::PACK_EXPAND_WIDGET);
    }
    card->pack_start(*status, Gtk::PACK_SHRINK);
  }
  return card;
}

// --- Dialogs ------------------------------------------------------------------------------

void ObjectsScreen::editObject(const ObjectModel& object) {
  if (object.source) {
    showAddThreatFeedDialog(&object);
  } else if (object.type == "group") {
    showAddGroupDialog(&object);
  } else {
    showAddObjectDialog(&object);
  }
}

void ObjectsScreen::showAddObjectDialog(const ObjectModel* existing) {
  objectDialog_ = std::make_unique<ObjectDialog>(*this, existing, timers_, [this](ObjectModel o) {
    const auto& current = provider_.workingConfig();
    if (!current) {
      objectDialog_->hide();
      return;
    }
    // The dialog stays open until the agent took the object; a refusal is shown in it.
    ConfigModel next = current->copyWith({.objects = withObject(current->objects, std::move(o))});
    scope_.spawn(objectDialog_->saving().store(provider_, std::move(next)));
  });
}

void ObjectsScreen::showAddGroupDialog(const ObjectModel* existing) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  groupDialog_ = std::make_unique<GroupDialog>(
      *this, existing, document->objects, timers_, [this](ObjectModel group) {
        const auto& current = provider_.workingConfig();
        if (current) {
          storeObjects(withObject(current->objects, std::move(group)));
        }
      });
}

void ObjectsScreen::showAddThreatFeedDialog(const ObjectModel* existing) {
  sourceDialog_ = std::make_unique<SourceDialog>(
      *this, existing, timers_, [this](ObjectModel o) { scope_.spawn(saveSource(std::move(o))); });
}

Task<void> ObjectsScreen::saveSource(ObjectModel object) {
  SourceDialog* dialog = sourceDialog_.get();
  const auto& document = provider_.workingConfig();
  if (!document) {
    if (dialog) dialog->hide();
    co_return;
  }
  const std::string id = object.id;
  const std::string name = object.name;
  ConfigModel next = document->copyWith({.objects = withObject(document->objects, object)});
  Task<bool> store = provider_.updateCandidate(std::move(next));
  const bool saved = co_await store;
  const bool stillOpen = sourceDialog_.get() == dialog && dialog && dialog->get_visible();
  if (!saved) {
    if (stillOpen) {
      dialog->failed(provider_.errorMessage() ? Glib::ustring(*provider_.errorMessage())
                                              : text("provider.error.save_candidate_failed"));
    }
    co_return;
  }
  if (!stillOpen) co_return;  // closed meanwhile: no fetch is asked for
  dialog->done();
  running_.insert(id);
  queueRebuild();
  Task<void> refresh = runRefresh(id, name);
  co_await refresh;
}

void ObjectsScreen::showValuesDialog(const ObjectModel& object) {
  valuesDialog_ = valuesDialog(*this, object);
}

void ObjectsScreen::refreshSource(const ObjectModel& object) {
  if (running_.count(object.id)) return;
  running_.insert(object.id);
  queueRebuild();  // the card shows progress; not rebuilt inside its own button's signal
  scope_.spawn(runRefresh(object.id, object.name));
}

Task<void> ObjectsScreen::runRefresh(std::string id, std::string name) {
  Task<bool> request = provider_.api.refreshObjectSource(id);
  const bool accepted = co_await request;
  Task<void> reload = provider_.fetchAll();
  co_await reload;
  running_.erase(id);
  showNotice(*this,
             accepted ? trp("objects.updated", {{"name", name}})
                      : trp("objects.update_failed", {{"name", name}}),
             accepted ? NoticeColor::info : NoticeColor::error);
  rebuild();
}

void ObjectsScreen::deleteObject(const ObjectModel& object) {
  const std::string id = object.id;
  std::string body = trp("objects.delete_confirm_body", {{"name", object.name}});
  if (usage_) {
    const std::string detail = usageDetail(usage_->usageOf(id));
    if (!detail.empty()) body += "\n\n" + detail;
  }
  deleteDialog_ = confirmationDialog(*this, text("objects.ta_bort_objekt"), body,
                                     text("objects.avbryt"), text("objects.ta_bort"), true);
  deleteDialog_->signal_response().connect([this, id](int response) {
    deleteDialog_->hide();
    if (response != Gtk::RESPONSE_OK) return;
    const auto& current = provider_.workingConfig();
    if (current) storeObjects(withoutObject(current->objects, id));
  });
}

void ObjectsScreen::storeObjects(ImmutableList<ObjectModel> objects) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  ConfigModel next = document->copyWith({.objects = std::move(objects)});
  // The provider finishes the store even if this view closes meanwhile.
  scope_.spawn(storeCandidate(*this, provider_, std::move(next)));
}

}  // namespace velmora
