#include "app/ui/frame/change_bar.h"

#include <memory>
#include <string>

#include <gtkmm/dialog.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/frame/main_screen_style.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/frame/pending_changes_dialog.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

constexpr Millis kApplyFailedNoticeDuration{8000};
constexpr int kTextMinChars = 16;

Gtk::Button* actionButton(Icon icon, const char* textKey, const char* styleClass) {
  Gtk::Button* button = iconTextButton(icon, tr(textKey).data());
  if (styleClass != nullptr) button->get_style_context()->add_class(styleClass);
  button->set_valign(Gtk::ALIGN_CENTER);
  return button;
}

void buildForm(Gtk::Box& form, AdaptiveRow& row, Gtk::Box& lead, Gtk::Label& text, Icon icon,
               const char* styleClass) {
  form.get_style_context()->add_class("change-bar");
  form.get_style_context()->add_class(styleClass);
  Gtk::Label* glyph = iconLabel(icon, 22);
  glyph->get_style_context()->add_class("bar-icon");
  lead.pack_start(*glyph, Gtk::PACK_SHRINK);
  text.set_xalign(0);
  text.set_line_wrap(true);
  text.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // Not narrower than a few words: a window's least height is taken at its least width,
  // where a text wrapped into single letters would be very high.
  text.set_width_chars(kTextMinChars);
  text.get_style_context()->add_class("bar-text");
  lead.pack_start(text, Gtk::PACK_EXPAND_WIDGET);
  form.pack_start(row, Gtk::PACK_SHRINK);
}

}  // namespace

ChangeBar::ChangeBar(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      provider_(provider),
      countdown_(Gtk::ORIENTATION_VERTICAL),
      countdownLead_(Gtk::ORIENTATION_HORIZONTAL, 12),
      countdownButtons_(Gtk::ORIENTATION_HORIZONTAL, 8),
      countdownRow_(countdownLead_, countdownButtons_, 12),
      confirm_(actionButton(Icon::check, "main.confirm_commit", "ok-filled")),
      rollback_(actionButton(Icon::undo, "main.rollback", nullptr)),
      unapplied_(Gtk::ORIENTATION_VERTICAL),
      unappliedLead_(Gtk::ORIENTATION_HORIZONTAL, 12),
      unappliedButtons_(Gtk::ORIENTATION_HORIZONTAL, 8),
      unappliedRow_(unappliedLead_, unappliedButtons_, 12),
      undo_(actionButton(Icon::undo, "main.undo_changes", nullptr)),
      showChanges_(actionButton(Icon::difference, "main.show_changes", "accent-outline")),
      apply_(actionButton(Icon::playArrow, "main.apply_safe", "accent")) {
  installMainScreenStyle();

  buildForm(countdown_, countdownRow_, countdownLead_, countdownText_, Icon::timer,
            "countdown-bar");
  countdownButtons_.pack_start(*confirm_, Gtk::PACK_SHRINK);
  countdownButtons_.pack_start(*rollback_, Gtk::PACK_SHRINK);
  pack_start(countdown_, Gtk::PACK_SHRINK);

  buildForm(unapplied_, unappliedRow_, unappliedLead_, unappliedText_, Icon::editNote,
            "unapplied-bar");
  unappliedText_.set_text(tr("main.unapplied_banner").data());
  unappliedButtons_.pack_start(*undo_, Gtk::PACK_SHRINK);
  unappliedButtons_.pack_start(*showChanges_, Gtk::PACK_SHRINK);
  unappliedButtons_.pack_start(*apply_, Gtk::PACK_SHRINK);
  pack_start(unapplied_, Gtk::PACK_SHRINK);

  confirm_->signal_clicked().connect([this] { scope_.spawn(confirm()); });
  rollback_->signal_clicked().connect([this] { scope_.spawn(rollback()); });
  undo_->signal_clicked().connect([this] { scope_.spawn(undo()); });
  showChanges_->signal_clicked().connect([this] { scope_.spawn(showChanges()); });
  apply_->signal_clicked().connect([this] { scope_.spawn(apply()); });

  show_all();
  for (Gtk::Box* form : {&countdown_, &unapplied_}) {
    form->set_no_show_all(true);
    form->hide();
  }
  set_no_show_all(true);
  hide();
}

void ChangeBar::update() {
  const Form before = form_;
  if (provider_.applyStatus() == ApplyStatus::unconfirmed) {
    form_ = Form::countdown;
  } else if (provider_.hasUnappliedChanges()) {
    form_ = Form::unapplied;
  } else {
    form_ = Form::none;
  }
  countdownText_.set_text(trp("main.safe_apply_banner",
                              {{"seconds", std::to_string(provider_.rollbackSecondsLeft())}}));
  countdown_.set_visible(form_ == Form::countdown);
  unapplied_.set_visible(form_ == Form::unapplied);
  set_visible(form_ != Form::none);
  // The countdown runs: the one thing to do next is to confirm, so the keyboard is there
  // (the apply button that had the focus is gone).
  if (form_ == Form::countdown && before != Form::countdown) confirm_->grab_focus();
}

std::string ChangeBar::errorOr(const char* fallbackKey) const {
  const std::optional<std::string>& error = provider_.errorMessage();
  return error && !error->empty() ? *error : std::string(tr(fallbackKey));
}

Task<void> ChangeBar::apply() {
  Task<bool> applying = provider_.applyChanges();
  const bool applied = co_await applying;
  if (applied) {
    // The notice names the countdown that has just started, whatever time-out is set.
    const std::string seconds = std::to_string(provider_.rollbackSecondsLeft());
    showNotice(*this, trp("main.apply_success", {{"seconds", seconds}}), NoticeColor::info);
  } else {
    showNotice(*this, errorOr("main.apply_failed_fallback"), NoticeColor::error,
               kApplyFailedNoticeDuration);
  }
}

Task<void> ChangeBar::undo() {
  // Cancel, or closing the question in any other way, is a no.
  std::unique_ptr<Gtk::Dialog> question = confirmationDialog(
      *this, tr("main.undo_dialog_title").data(), tr("main.undo_dialog_body").data(),
      tr("main.cancel").data(), tr("main.undo_confirm_button").data(), true);
  Task<int> asking = awaitResponse(*question);
  const int answer = co_await asking;
  question.reset();
  if (answer != Gtk::RESPONSE_OK) co_return;
  Task<bool> discarding = provider_.discardChanges();
  const bool reverted = co_await discarding;
  if (reverted) {
    showNotice(*this, tr("main.undo_success").data(), NoticeColor::info);
  } else {
    showNotice(*this, errorOr("main.undo_failed_fallback"), NoticeColor::error);
  }
}

Task<void> ChangeBar::confirm() {
  Task<bool> confirming = provider_.confirmChanges();
  const bool confirmed = co_await confirming;
  if (confirmed) {
    showNotice(*this, tr("main.confirm_success").data(), NoticeColor::success);
  } else {
    showNotice(*this, tr("main.confirm_failed").data(), NoticeColor::error);
  }
}

Task<void> ChangeBar::rollback() {
  Task<bool> rollingBack = provider_.rollbackChanges();
  const bool answered = co_await rollingBack;
  (void)answered;  // the notice is shown whatever the agent answered
  showNotice(*this, tr("main.rollback_success").data(), NoticeColor::rollback);
}

Task<void> ChangeBar::showChanges() {
  // The comparison takes a moment on a large document: one review at a time.
  if (reviewing_) co_return;
  reviewing_ = true;
  Task<void> reviewing = showPendingChanges(*this, provider_);
  co_await reviewing;
  reviewing_ = false;
}

}  // namespace velmora
