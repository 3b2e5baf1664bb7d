#pragma once
// The status banners under the main screen's header, top to bottom, each shown only
// while its condition holds: degraded agent components, failed services, and the
// progress of a running operation. (The change bar below them is change_bar.h.)

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace velmora {

class ConfigProvider;

class StatusBanners : public Gtk::Box {
 public:
  StatusBanners();

  // Reads the session state anew; `failedServices` are the names the last poll found
  // failed, in the order the agent gave them.
  void update(const ConfigProvider& provider, const std::vector<std::string>& failedServices);

  // "Show Services" was pressed.
  sigc::signal<void()>& signalShowServices() { return showServices_; }

  // The parts, for tests.
  Gtk::Box& degraded() { return degraded_; }
  Gtk::Label& degradedText() { return degradedText_; }
  Gtk::Box& failedServices() { return failed_; }
  Gtk::Label& failedServicesText() { return failedText_; }
  Gtk::Button& showServicesButton() { return *showServicesButton_; }
  Gtk::Box& progress() { return progress_; }
  Gtk::Label& progressText() { return progressText_; }

 private:
  Gtk::Box degraded_;
  Gtk::Label degradedText_;
  Gtk::Box failed_;
  Gtk::Label failedText_;
  Gtk::Button* showServicesButton_;
  Gtk::Box progress_;
  Gtk::Spinner spinner_;
  Gtk::Label progressText_;
  sigc::signal<void()> showServices_;
};

}  // namespace velmora
