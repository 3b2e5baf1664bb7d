#pragma once
// Waiting for a dialog's answer inside a coroutine, without a nested main loop.
//
//   Gtk::Dialog dialog(...);                       // a local: closed with the coroutine
//   const int answer = co_await awaitResponse(dialog);
//   if (answer != Gtk::RESPONSE_ACCEPT) co_return;
//
// The answer is handed over from the main loop once the dialog's own signal handler has
// returned, so the coroutine may destroy the dialog as soon as it has the answer. When
// the coroutine is destroyed first (its view was closed), the answer is dropped.

#include "app/core/base/async.h"

namespace Gtk {
class Dialog;
}

namespace velmora {

// Shows `dialog` and waits for its response (a Gtk::ResponseType; closing the window
// gives Gtk::RESPONSE_DELETE_EVENT).
Task<int> awaitResponse(Gtk::Dialog& dialog);

}  // namespace velmora
