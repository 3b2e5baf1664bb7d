#include "app/ui/frame/main_banners.h"

#include "app/core/i18n/localization.h"
#include "app/core/frame/main_rules.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/frame/main_screen_style.h"

namespace velmora {

namespace {

void prepareBanner(Gtk::Box& banner, const char* styleClass, Gtk::Label& text) {
  banner.get_style_context()->add_class("main-banner");
  banner.get_style_context()->add_class(styleClass);
  text.set_xalign(0);
  text.set_line_wrap(true);
  text.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // Not narrower than a few words: the window's least height is taken at its least
  // width, where a text wrapped into single letters would be very high.
  text.set_width_chars(16);
}

}  // namespace

StatusBanners::StatusBanners()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      degraded_(Gtk::ORIENTATION_HORIZONTAL, 12),
      failed_(Gtk::ORIENTATION_HORIZONTAL, 12),
      showServicesButton_(Gtk::make_managed<Gtk::Button>(tr("main.show_services").data())),
      progress_(Gtk::ORIENTATION_HORIZONTAL, 12) {
  installMainScreenStyle();

  prepareBanner(degraded_, "degraded-banner", degradedText_);
  Gtk::Label* warning = iconLabel(Icon::warningAmber, 20);
  warning->set_valign(Gtk::ALIGN_START);
  degraded_.pack_start(*warning, Gtk::PACK_SHRINK);
  degraded_.pack_start(degradedText_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(degraded_, Gtk::PACK_SHRINK);

  prepareBanner(failed_, "failed-banner", failedText_);
  Gtk::Label* error = iconLabel(Icon::error, 20);
  error->get_style_context()->add_class("danger-text");
  failed_.pack_start(*error, Gtk::PACK_SHRINK);
  failed_.pack_start(failedText_, Gtk::PACK_EXPAND_WIDGET);
  showServicesButton_->set_valign(Gtk::ALIGN_CENTER);
  showServicesButton_->get_accessible()->set_name(tr("main.show_services").data());
  showServicesButton_->signal_clicked().connect([this] { showServices_.emit(); });
  failed_.pack_end(*showServicesButton_, Gtk::PACK_SHRINK);
  pack_start(failed_, Gtk::PACK_SHRINK);

  prepareBanner(progress_, "progress-banner", progressText_);
  spinner_.set_size_request(16, 16);
  progress_.pack_start(spinner_, Gtk::PACK_SHRINK);
  progress_.pack_start(progressText_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(progress_, Gtk::PACK_SHRINK);

  show_all();
  for (Gtk::Box* banner : {&degraded_, &failed_, &progress_}) {
    banner->set_no_show_all(true);
    banner->hide();
  }
}

void StatusBanners::update(const ConfigProvider& provider,
                           const std::vector<std::string>& failedServices) {
  const std::optional<std::string> degraded = degradedComponentsText(provider.systemStatus());
  degraded_.set_visible(degraded.has_value());
  degradedText_.set_text(degraded.value_or(""));

  failed_.set_visible(!failedServices.empty());
  failedText_.set_text(velmora::failedServicesText(failedServices));

  const bool busy = provider.isLoading() && provider.statusMessage().has_value();
  progress_.set_visible(busy);
  std::string progress = busy ? *provider.statusMessage() : std::string();
  // A slow link shows that the answer still arrives.
  if (busy && provider.transferProgress()) {
    progress += " · " + transferProgressText(*provider.transferProgress());
  }
  progressText_.set_text(progress);
  if (busy) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
}

}  // namespace velmora
