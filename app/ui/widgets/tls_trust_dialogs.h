#pragma once
// The certificate check before a login and its three dialogs: a new certificate, a
// changed certificate and a certificate that could not be read.
//
// Each runs as a coroutine of the calling view and must be awaited from that view's own
// Scope: closing the view destroys the coroutine, and with it any dialog it shows.

#include <string>

#include "app/core/base/async.h"

namespace Gtk {
class Widget;
}

namespace velmora {

class ApiService;

// Checks the agent's certificate at the current address and lets the user decide about
// a new or changed one. True when the login may go on: nothing to check, a trusted
// match, or the user trusted the certificate (which is then pinned and stored). False
// when the caller is no longer shown, the certificate could not be read (after telling
// the user) or the user declined.
Task<bool> runTlsTrustCheck(Gtk::Widget& caller, ApiService& api);

// "New certificate": true for "Trust & connect", false for "Cancel" or any other close.
Task<bool> showTrustNewCertificateDialog(Gtk::Widget& caller, std::string fingerprint);
// "The certificate has changed!": the stored pin and the presented fingerprint; true
// for "Connect anyway", false for "Cancel" or any other close.
Task<bool> showCertificateMismatchDialog(Gtk::Widget& caller, std::string expected,
                                         std::string actual);
// "Could not verify the certificate" with the technical text; ends when it is closed.
Task<void> showTlsProbeFailedDialog(Gtk::Widget& caller, std::string error);

}  // namespace velmora
