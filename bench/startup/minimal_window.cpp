// The start-up benchmark's baseline: the smallest GTK 3 program that opens a window of
// the client's size with a text in it. With VELMORA_STARTUP_PROBE set it writes
// "velmora-startup first-frame <CLOCK_MONOTONIC ns>" to standard error when the window's
// content is first drawn, like velmora-gui does for its login view.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <gtkmm.h>

int main(int argc, char* argv[]) {
  auto application =
      Gtk::Application::create("se.velmora.StartupBaseline", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window* window = nullptr;
  application->signal_activate().connect([&] {
    window = new Gtk::Window();
    window->set_title("Baseline");
    window->set_default_size(1280, 940);
    auto* text = Gtk::make_managed<Gtk::Label>("Velmora");
    if (std::getenv("VELMORA_STARTUP_PROBE") != nullptr) {
      auto once = std::make_shared<sigc::connection>();
      *once = text->signal_draw().connect(
          [once](const Cairo::RefPtr<Cairo::Context>&) {
            once->disconnect();
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "velmora-startup first-frame %lld\n",
                         static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
            std::fflush(stderr);
            return false;
          },
          false);
    }
    window->add(*text);
    application->add_window(*window);
    window->show_all();
  });
  const int status = application->run(argc, argv);
  delete window;
  return status;
}
