#pragma once
// The diagnostics tools: ping, traceroute, a port scan, a DNS lookup, the ARP table and a
// short packet capture, each run on the appliance itself, one at a time, with their
// output collected in one console.
//
// A run sends a structured request (the target, the record type, the server, the
// interface and the filter are members of it, checked first) and awaits the tool's text
// in the view's scope: the rest of the client stays usable meanwhile, the run button
// shows that it runs, and leaving the view drops the answer.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include "app/core/base/async.h"
#include "app/core/views/tools/tools_rules.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

// Runs one request on the appliance and gives the tool's output, or a failure text. By
// default the agent client's tool operations.
using ToolRunner = std::function<Task<std::string>(const ToolRequest&)>;

class ToolsScreen : public Gtk::ScrolledWindow {
 public:
  // The fourth quick pick, also named in the target field's hint.
  static constexpr const char* kExampleHost = "example.com";

  ToolsScreen(ConfigProvider& provider, TimerSource& timers, ToolRunner runner = {});
  ~ToolsScreen() override;

  // Presses the run button of `tool` (nothing while it is disabled).
  void run(Tool tool);

  const ToolsForm& form() const { return form_; }
  std::optional<Tool> running() const { return running_; }
  const std::string& consoleText() const { return console_; }
  Gtk::Widget& console() { return consoleScroll_; }
  Gtk::Button& runButton(Tool tool) { return *runButtons_[static_cast<int>(tool)]; }
  Gtk::Button& copyButton() { return copy_; }
  Gtk::Button& clearButton() { return clear_; }
  Gtk::Entry& targetEntry() { return target_; }
  Gtk::Entry& serverEntry() { return server_; }
  Gtk::Entry& filterEntry() { return filter_; }
  Gtk::ComboBoxText& recordTypeChoice() { return recordType_; }
  Gtk::ComboBoxText& interfaceChoice() { return interface_; }
  Gtk::ComboBoxText& packetChoice() { return packets_; }
  Gtk::ComboBoxText& secondsChoice() { return seconds_; }
  Gtk::CheckButton& nmapOption(int index) { return nmapOptions_[index]; }
  Gtk::Button& quickPick(int index) { return *quickPicks_[index]; }
  // The placeholder while the console is empty.
  bool placeholderShown() const { return placeholder_.get_visible(); }

 private:
  Task<void> execute(ToolRequest request);
  void rebuild();
  void updateControls();
  void fillInterfaces();
  Gtk::Button* makeRunButton(Tool tool, const char* tone, Icon icon);
  Gtk::Box* card(Gtk::Box& parent);

  ConfigProvider& provider_;
  ToolRunner runner_;
  ToolsForm form_;
  std::optional<Tool> running_;
  std::string console_;
  bool filling_ = false;
  bool revealConsole_ = false;  // a run started: bring the console into view once placed

  Gtk::Box page_;
  Gtk::Label title_;
  Gtk::Label tag_;
  Gtk::Label targetLabel_;
  Gtk::Entry target_;
  Gtk::Label quickLabel_;
  Gtk::Button* quickPicks_[4] = {};
  Gtk::Label nmapTitle_;
  Gtk::CheckButton nmapOptions_[5];
  Gtk::Label nmapWarning_;
  Gtk::Label digTitle_;
  Gtk::Label digHelp_;
  Gtk::Label typeLabel_;
  Gtk::ComboBoxText recordType_;
  Gtk::Entry server_;
  Gtk::Label arpTitle_;
  Gtk::Label captureTitle_;
  Gtk::Label interfaceLabel_;
  Gtk::ComboBoxText interface_;
  Gtk::Entry filter_;
  Gtk::Label packetsLabel_;
  Gtk::ComboBoxText packets_;
  Gtk::Label secondsLabel_;
  Gtk::ComboBoxText seconds_;
  Gtk::Label captureHelp_;
  Gtk::Label consoleTitle_;
  Gtk::Button copy_;
  Gtk::Button clear_;
  Gtk::ScrolledWindow consoleScroll_;
  Gtk::TextView console_view_;
  Gtk::Label placeholder_;
  Gtk::Button* runButtons_[6] = {};
  Gtk::Label* runTexts_[6] = {};
  Gtk::Label* runIcons_[6] = {};
  Gtk::Spinner* runSpinners_[6] = {};

  ViewBinding binding_;
  Scope scope_;  // runs live here; it must die before what they touch
};

}  // namespace velmora
