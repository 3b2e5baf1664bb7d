#pragma once
// Keeps a screen reader's questions about widgets that are gone from reaching the
// toolkit's code for them. An assistive client keeps a widget's accessible object after
// the widget is destroyed (a popover of a screen that was replaced at login or logout)
// and may still ask for its states; the toolkit's popover accessible then asks the
// popover that is no longer there ("gtk_popover_get_modal: assertion 'GTK_IS_POPOVER'").
// Once installed, such a question is answered "defunct", as for every other widget.

namespace velmora {

// Installs the guard (once per process; later calls do nothing). Needs an initialised
// toolkit.
void guardDefunctAccessibles();

}  // namespace velmora
