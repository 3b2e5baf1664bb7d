#pragma once
// The DNS view: the appliance's resolver (on or off, forwarding to upstream servers, over
// TLS or not, or recursive), the local zone, and the domain blocklists the appliance fetches
// and merges into its block list. Every change stores a copy of the working document with a
// new `dns` section (the default section when the document has none); the view keeps no
// copy of the document. Fetching a blocklist now asks the agent and then reloads both
// documents, so its update time, error and count appear.

#include <memory>
#include <set>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "app/core/base/async.h"
#include "app/core/models/config_model.h"
#include "app/core/views/dns/dns_rules.h"
#include "app/ui/widgets/editor_dialog.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class OutlinedField;
class TimerSource;

// The add-blocklist dialog. "Create & fetch now" hands the draft to `onCreate`, which
// stores it and closes the dialog once the agent holds it.
class BlocklistDialog : public EditorDialog {
 public:
  BlocklistDialog(Gtk::Widget& owner, std::function<void(const BlocklistDraft&)> onCreate);
  BlocklistDraft draft() const;
  // Runs "Create & fetch now".
  void create();
  // While the store runs: the button is off and a progress circle turns.
  void setBusy(bool busy);

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> url = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> refreshHours = Gtk::EntryBuffer::create();
  Gtk::ComboBoxText kindChoice;
  OutlinedField* urlField = nullptr;
  Gtk::Button* createButton = nullptr;

 private:
  std::function<void(const BlocklistDraft&)> onCreate_;
  Gtk::Spinner spinner_;
};

class DnsScreen : public Gtk::ScrolledWindow {
 public:
  DnsScreen(ConfigProvider& provider, TimerSource& timers);
  ~DnsScreen() override;

  // The operations of the view (public for the tests, which have no pointer device).
  void setResolverEnabled(bool enabled);
  void setRecursive(bool recursive);
  void setDotEnabled(bool enabled);
  // "Save" of the resolver card: the upstream servers and the TLS name.
  void saveResolver();
  void setHostnameRegistration(bool enabled);
  // "Save" of the local-zone card.
  void saveLocalDomain();
  void showAddBlocklistDialog();
  void setBlocklistEnabled(const std::string& id, bool enabled);
  void deleteBlocklist(const std::string& id);
  // Asks the agent to fetch the list now, then reloads the documents.
  void refreshBlocklist(const std::string& id);
  // Shows the domains the agent fetched for the list.
  void viewDomains(const std::string& id);

  BlocklistDialog* blocklistDialog() { return blocklistDialog_.get(); }
  Gtk::Dialog* domainsDialog() { return domainsDialog_.get(); }
  Glib::RefPtr<Gtk::EntryBuffer> upstream = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> tlsHostname = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> localDomain = Gtk::EntryBuffer::create();
  Gtk::Switch& resolverSwitch() { return enabled_; }
  Gtk::Label& resolverState() { return enabledText_; }
  // Says that no configuration could be read; the cards are hidden meanwhile.
  Gtk::Label& noDocumentText() { return noDocument_; }
  bool cardsShown() const { return resolverCard_.get_visible(); }
  Gtk::RadioButton& recursiveChoice() { return recursive_; }
  Gtk::Box& forwardingBox() { return forwarding_; }
  Gtk::Label& recursiveNote() { return recursiveNote_; }
  OutlinedField* tlsField() { return tlsField_; }
  Gtk::Label& blocklistsHeading() { return listsHeading_; }
  Gtk::Button& saveResolverButton() { return saveResolver_; }
  Gtk::Button& addBlocklistButton() { return addList_; }
  Gtk::ListBox& blocklistRows() { return lists_; }
  Gtk::Label& blocklistsEmpty() { return listsEmpty_; }
  bool fetching(const std::string& id) const { return fetching_.count(id) > 0; }
  // The domains dialog's text (one domain per line), or its empty note.
  Glib::ustring domainsText() const;

 private:
  void rebuild();
  void buildResolverCard();
  void buildLocalZoneCard();
  void buildBlocklistsCard();
  Gtk::Widget* buildBlocklistRow(const DNSBlocklistSourceModel& list);
  // Stores the document with `dns` (nothing without a document).
  void save(DNSConfigModel dns);
  Task<void> createBlocklist(BlocklistDraft draft);
  Task<void> fetchNow(std::string id, std::string name);
  Task<void> loadDomains(std::string id, std::string name);
  // Sets the field's text when the stored value changed since it was last shown, so a
  // redraw never throws away what the user is typing.
  static void showStored(const Glib::RefPtr<Gtk::EntryBuffer>& field, std::string& shown,
                         const std::string& stored);

  ConfigProvider& provider_;
  TimerSource& timers_;
  Gtk::Box content_;
  Gtk::Label title_;
  Gtk::Label noDocument_;  // in place of the cards while no configuration could be read
  // The resolver card.
  Gtk::Box resolverCard_;
  Gtk::Label resolverTitle_;
  Gtk::Switch enabled_;
  Gtk::Label enabledText_;
  Gtk::Label modeCaption_;
  Gtk::RadioButton forward_;
  Gtk::RadioButton recursive_;
  Gtk::Label recursiveNote_;
  Gtk::Box forwarding_;
  OutlinedField* upstreamField_ = nullptr;
  Gtk::Switch dot_;
  Gtk::Label dotText_;
  OutlinedField* tlsField_ = nullptr;
  Gtk::Button saveResolver_;
  Gtk::Label applyNote_;
  // The local-zone card.
  Gtk::Box zoneCard_;
  Gtk::Label zoneTitle_;
  Gtk::Switch registration_;
  Gtk::Label registrationText_;
  OutlinedField* domainField_ = nullptr;
  Gtk::Button saveDomain_;
  Gtk::Label devicesHint_;
  // The blocklists card.
  Gtk::Box listsCard_;
  Gtk::Label listsHeading_;
  Gtk::Button addList_;
  Gtk::Label listsNote_;
  Gtk::ListBox lists_;
  Gtk::Label listsEmpty_;

  std::string shownUpstream_, shownTls_, shownDomain_;
  bool updating_ = false;  // set while rebuild() moves the switches
  std::set<std::string> fetching_;
  std::unique_ptr<BlocklistDialog> blocklistDialog_;
  std::unique_ptr<Gtk::Dialog> domainsDialog_;
  std::set<std::string> loadingDomains_;
  Glib::ustring domainsShown_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
