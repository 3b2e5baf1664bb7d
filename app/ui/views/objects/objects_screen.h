#pragma once
// The address objects view: the working document's objects as cards with a search field
// and category buttons; plain objects, groups and automatic objects (threat lists and
// GeoIP countries) are created, edited and deleted in their dialogs, and an automatic
// object's list can be fetched at once. Each card says where the object is used. With
// thousands of objects the cards are built a page at a time as the list scrolls.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include "app/core/base/async.h"
#include "app/core/models/config_model.h"
#include "app/core/document/object_filter.h"
#include "app/ui/views/objects/objects_dialogs.h"
#include "app/core/views/objects/objects_rules.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

class ObjectsScreen : public Gtk::Box {
 public:
  // Cards built at once, and again each time the list is scrolled near its end.
  static constexpr std::size_t kCardPage = 60;

  ObjectsScreen(ConfigProvider& provider, TimerSource& timers);
  ~ObjectsScreen() override;

  // The operations of the view (public for the tests, which have no pointer device).
  void showAddObjectDialog(const ObjectModel* existing);
  void showAddGroupDialog(const ObjectModel* existing);
  void showAddThreatFeedDialog(const ObjectModel* existing);
  void showValuesDialog(const ObjectModel& object);
  void refreshSource(const ObjectModel& object);
  void deleteObject(const ObjectModel& object);
  // Opens the dialog of the object's kind.
  void editObject(const ObjectModel& object);
  void selectCategory(std::optional<ObjectCategory> category);
  // Builds the next page of cards, when there are more.
  void showMoreCards();

  ObjectDialog* objectDialog() { return objectDialog_.get(); }
  GroupDialog* groupDialog() { return groupDialog_.get(); }
  SourceDialog* sourceDialog() { return sourceDialog_.get(); }
  Gtk::Dialog* valuesDialogShown() { return valuesDialog_.get(); }
  Gtk::Dialog* deleteDialog() { return deleteDialog_.get(); }
  Gtk::SearchEntry& searchField() { return search_; }
  Gtk::Label& messageText() { return message_; }
  // The cards' object ids in their order (only the built ones), and the number visible.
  const std::vector<std::string>& cardIds() const { return cardIds_; }
  std::size_t visibleCount() const { return visible_.size(); }
  // The category buttons' labels, "All" first.
  std::vector<std::string> categoryLabels() const;
  std::optional<ObjectCategory> selectedCategory() const { return category_; }
  bool fetchRunning(const std::string& id) const { return running_.count(id) > 0; }
  // The card of the object `id`, when built.
  Gtk::Widget* cardOf(const std::string& id);

 private:
  void rebuild();
  void rebuildCategories(const ImmutableList<ObjectModel>& objects);
  Gtk::Widget* buildObjectCard(const ObjectModel& object,
                               const ImmutableList<ObjectModel>& objects);
  Gtk::Widget* statusChip(Icon icon, const std::string& text, const char* styleClass);
  void storeObjects(ImmutableList<ObjectModel> objects);
  Task<void> saveSource(ObjectModel object);
  Task<void> runRefresh(std::string id, std::string name);
  void queueRebuild();

  ConfigProvider& provider_;
  TimerSource& timers_;
  Gtk::Label title_;
  Gtk::Button addObject_;
  Gtk::Button addGroup_;
  Gtk::Button addSource_;
  Gtk::Box searchBox_;
  Gtk::Label searchLabel_;
  Gtk::SearchEntry search_;
  Gtk::ScrolledWindow categoryScroller_;
  Gtk::Box categories_;
  Gtk::Label message_;  // no objects, no match, or could not load
  Gtk::ScrolledWindow cardScroller_;
  Gtk::Box cards_;
  std::optional<ObjectCategory> category_;
  std::set<std::string> running_;
  ImmutableList<ObjectModel> visible_;
  std::optional<WhereUsedIndex> usage_;
  std::vector<std::string> cardIds_;
  bool rebuildQueued_ = false;
  std::unique_ptr<ObjectDialog> objectDialog_;
  std::unique_ptr<GroupDialog> groupDialog_;
  std::unique_ptr<SourceDialog> sourceDialog_;
  std::unique_ptr<Gtk::Dialog> valuesDialog_;
  std::unique_ptr<Gtk::Dialog> deleteDialog_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
