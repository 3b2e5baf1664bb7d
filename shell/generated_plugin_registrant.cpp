#include "shell/generated_plugin_registrant.h"

#include <memory>
#include <string>
#include <utility>

#include <giomm/appinfo.h>
#include <glib.h>
#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/window.h>

#include "app/core/base/platform.h"

namespace velmora::shell {

namespace {

bool isWebAddress(const std::string& url) {
  auto startsWith = [&url](const char* scheme) {
    return g_ascii_strncasecmp(url.c_str(), scheme, std::char_traits<char>::length(scheme)) == 0;
  };
  return startsWith("https://") || startsWith("http://");
}

class GtkPlatformFacilities final : public PlatformFacilities {
 public:
  explicit GtkPlatformFacilities(Gtk::Window& window) : window_(window) {}

  Task<std::optional<std::string>> saveFile(SaveFileRequest request) override {
    auto dialog =
        Gtk::FileChooserNative::create(request.title, window_, Gtk::FILE_CHOOSER_ACTION_SAVE);
    dialog->set_do_overwrite_confirmation(true);
    dialog->set_current_folder(startFolder());
    if (!request.suggestedName.empty()) dialog->set_current_name(request.suggestedName);
    addFilters(dialog, request.filters);
    auto chosen = choose(dialog);
    std::optional<std::string> path = co_await chosen;
    remember(path);
    co_return path;
  }

  Task<std::optional<std::string>> openFile(OpenFileRequest request) override {
    auto dialog =
        Gtk::FileChooserNative::create(request.title, window_, Gtk::FILE_CHOOSER_ACTION_OPEN);
    dialog->set_current_folder(startFolder());
    addFilters(dialog, request.filters);
    auto chosen = choose(dialog);
    std::optional<std::string> path = co_await chosen;
    remember(path);
    co_return path;
  }

  // Only web addresses are opened: a link from the agent never starts another kind of
  // handler on the desktop.
  bool openUrl(const std::string& url) override {
    if (!isWebAddress(url)) return false;
    try {
      return Gio::AppInfo::launch_default_for_uri(url);
    } catch (const Glib::Error& e) {
      g_warning("Could not open %s: %s", url.c_str(), e.what().c_str());
      return false;
    }
  }

 private:
  // The user's home, or the folder of the last file chosen in this run.
  std::string startFolder() const { return fileDialogFolder(lastChosen_, Glib::get_home_dir()); }
  void remember(const std::optional<std::string>& path) {
    if (path) lastChosen_ = *path;
  }

  static void addFilters(const Glib::RefPtr<Gtk::FileChooserNative>& dialog,
                         const std::vector<FileTypeFilter>& list) {
    for (const FileTypeFilter& entry : list) {
      auto filter = Gtk::FileFilter::create();
      filter->set_name(entry.name);
      for (const std::string& pattern : entry.patterns)
        filter->add_pattern(pattern);
      dialog->add_filter(filter);
    }
  }

  // Shows the dialog and waits for the user's answer; closing the awaiting coroutine
  // closes the dialog.
  static CallbackAwaiter<std::optional<std::string>> choose(
      Glib::RefPtr<Gtk::FileChooserNative> dialog) {
    return awaitCallback<std::optional<std::string>>(
        [dialog](Resolver<std::optional<std::string>> resolve) {
          auto connection = std::make_shared<sigc::connection>();
          *connection = dialog->signal_response().connect([dialog, resolve, connection](int id) {
            connection->disconnect();
            std::optional<std::string> path;
            if (id == Gtk::RESPONSE_ACCEPT) path = dialog->get_filename();
            resolve(std::move(path));
          });
          resolve.onCancel([dialog, connection] {
            connection->disconnect();
            dialog->hide();
          });
          dialog->show();
        });
  }

  Gtk::Window& window_;
  std::string lastChosen_;
};

}  // namespace

void registerPlugins(Gtk::Window& window) {
  registerPlatformFacilities(std::make_unique<GtkPlatformFacilities>(window));
}

}  // namespace velmora::shell
