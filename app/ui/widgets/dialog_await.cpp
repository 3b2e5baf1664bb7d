#include "app/ui/widgets/dialog_await.h"

#include <functional>

#include <glibmm/main.h>
#include <gtkmm/dialog.h>

namespace velmora {

namespace {

// Disconnects when it goes out of scope (also when the coroutine frame is destroyed).
struct ScopedConnection {
  sigc::connection connection;
  ~ScopedConnection() { connection.disconnect(); }
};

}  // namespace

Task<int> awaitResponse(Gtk::Dialog& dialog) {
  ScopedConnection response;
  std::function<void(Resolver<int>)> start = [&dialog, &response](Resolver<int> resolve) {
    response.connection = dialog.signal_response().connect([resolve](int answer) {
      Glib::signal_idle().connect_once([resolve, answer] { resolve(answer); });
    });
    dialog.present();
  };
  CallbackAwaiter<int> waiter(std::move(start));
  const int answer = co_await waiter;
  co_return answer;
}

}  // namespace velmora
