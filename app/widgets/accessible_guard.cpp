#include "app/widgets/accessible_guard.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

namespace velmora {

namespace {

AtkStateSet* (*popoverStates)(AtkObject*) = nullptr;

// The popover accessible's states, "defunct" alone once its popover is gone.
AtkStateSet* guardedPopoverStates(AtkObject* object) {
  if (gtk_accessible_get_widget(GTK_ACCESSIBLE(object)) == nullptr) {
    AtkStateSet* states = atk_state_set_new();
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  return popoverStates(object);
}

}  // namespace

void guardDefunctAccessibles() {
  if (popoverStates != nullptr) return;
  // Kept for the process's life, like every class of the toolkit.
  auto* klass = static_cast<AtkObjectClass*>(g_type_class_ref(GTK_TYPE_POPOVER_ACCESSIBLE));
  popoverStates = klass->ref_state_set;
  klass->ref_state_set = guardedPopoverStates;
}

}  // namespace velmora
