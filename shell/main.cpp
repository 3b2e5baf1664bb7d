// velmora-gui: the native window program. It opens the window and hosts the application
// library's root view; every argument after the program name goes to the library.
#include "app/ui/main.h"

#include <cstring>
#include <iostream>

#include "shell/large_pages.h"
#include "shell/my_application.h"

namespace {

constexpr const char* kUsage = R"(Usage: velmora-gui [ARGUMENTS...]

Velmora GUI: the desktop client of the Velmora firewall appliance. Opens the window and
logs in to the appliance's agent (https://localhost:8443 unless another address is
entered on the login page).

  --help       show this text and exit
  --version    show the version and exit

Every other argument is handed unchanged to the application.
)";

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << kUsage;
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "velmora-gui " << VELMORA_VERSION << "\n";
      return 0;
    }
  }
  velmora::shell::growHeapOnLargePages();
  velmora::shell::readFontConfigurationAhead();
  velmora::shell::useStartupTheme();
  velmora::shell::drawWithoutGl();
  auto application = velmora::shell::MyApplication::create(velmora::createRootView);
  const int status = application->run(argc, argv);
  return status;
}
