#pragma once
// The rule table's trace panel: a connection (source, destination, protocol, port, an
// optional time and whether it is addressed to the firewall itself) and, as the user
// types, the verdict of the working document with the deciding rule, the running
// document's verdict beside it when it differs, and "Why not the others?" with every
// earlier rule and its reason. The rules are compiled away from the window (setEngines);
// each trace then takes a fraction of a millisecond on the window's thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>

#include "app/core/analysis/rule_engine.h"

namespace velmora {

class TracePanel : public Gtk::Box {
 public:
  TracePanel();

  // The compiled working document and, when a candidate differs from it, the running one.
  void setEngines(std::shared_ptr<const analysis::RuleEngine> working,
                  std::shared_ptr<const analysis::RuleEngine> running);
  // Fills the fields with `connection` and traces it.
  void fill(const analysis::Connection& connection);
  // Called after each trace with the deciding policy's position (none when no policy of
  // the document decides).
  void setOnDecided(std::function<void(std::optional<std::size_t>)> onDecided) {
    onDecided_ = std::move(onDecided);
  }
  void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

  // The parts, for tests.
  Gtk::Entry& sourceField() { return source_; }
  Gtk::Entry& destinationField() { return destination_; }
  Gtk::Entry& portField() { return port_; }
  Gtk::Entry& timeField() { return time_; }
  Gtk::Label& verdictText() { return verdict_; }
  Gtk::Label& runningText() { return running_; }
  const std::vector<std::string>& whyNotLines() const { return whyNot_; }
  const std::optional<analysis::TraceResult>& result() const { return result_; }

 private:
  void retrace();
  std::optional<analysis::Connection> connection() const;

  Gtk::Entry source_, destination_, port_, time_;
  Gtk::ComboBoxText protocol_;
  Gtk::CheckButton toFirewall_;
  Gtk::Button close_;
  Gtk::Label verdict_, running_, whyNotText_;
  Gtk::Expander whyNotExpander_;
  std::vector<std::string> whyNot_;
  std::shared_ptr<const analysis::RuleEngine> working_, runningEngine_;
  std::optional<analysis::TraceResult> result_;
  std::function<void(std::optional<std::size_t>)> onDecided_;
  std::function<void()> onClose_;
  bool filling_ = false;
};

}  // namespace velmora
