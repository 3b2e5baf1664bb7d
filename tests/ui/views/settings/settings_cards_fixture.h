#pragma once
// The settings page in a window with a notice area, against the in-process demo agent,
// with file dialogs that answer what the test scripted.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/core/base/platform.h"
#include "app/ui/views/settings/settings_screen.h"
#include "app/core/services/update_service_io.h"
#include "app/ui/widgets/notice.h"
#include "config_store.h"
#include "tests/support/view_fixture.h"

namespace velmora {

// File dialogs that answer the scripted path (none: cancelled) and remember the request.
class ScriptedFileDialogs : public PlatformFacilities {
 public:
  std::optional<std::string> saveAnswer;
  std::optional<std::string> openAnswer;
  std::optional<SaveFileRequest> lastSave;
  std::optional<OpenFileRequest> lastOpen;

  Task<std::optional<std::string>> saveFile(SaveFileRequest request) override {
    lastSave = request;
    co_return saveAnswer;
  }
  Task<std::optional<std::string>> openFile(OpenFileRequest request) override {
    lastOpen = request;
    co_return openAnswer;
  }
  bool openUrl(const std::string&) override { return false; }
};

class SettingsCardsTest : public ViewTest {
 protected:
  SettingsCardsTest() {
    auto dialogs = std::make_unique<ScriptedFileDialogs>();
    files = dialogs.get();
    registerPlatformFacilities(std::move(dialogs));
    std::error_code ec;
    directory = std::filesystem::temp_directory_path() /
                ("vl-settings-cards-" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory, ec);
    std::filesystem::create_directories(directory);
  }
  ~SettingsCardsTest() override {
    screen.reset();
    area.reset();
    registerPlatformFacilities(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
    testing::drainMainContext();
  }

  // Opens the page (for an administrator, once its lists are read).
  SettingsScreen& open() {
    auto updates = std::make_unique<UpdateService>("https://127.0.0.1:1/manifest.json",
                                                   kReleasePublicKey, nullptr, timers);
    screen = std::make_unique<SettingsScreen>(*provider, timers, std::move(updates));
    area = std::make_unique<NoticeArea>(timers);
    area->add(*screen);
    show(*area);
    testing::drainMainContext();
    return *screen;
  }

  void click(Gtk::Button& button) {
    ASSERT_TRUE(button.is_sensitive());
    button.clicked();
  }

  // Runs the loop until a notice shows `text`.
  ::testing::AssertionResult noticeShows(const std::string& text) {
    if (testing::runUntil([&] { return area->showing() && area->text() == text; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "expected notice \"" << text << "\", shown: \""
           << (area->showing() ? std::string(area->text()) : std::string("(none)")) << "\"";
  }

  // Answers the page's open question.
  template <class Card>
  void answer(Card& card, int response) {
    ASSERT_TRUE(testing::runUntil([&] { return card.openQuestion() != nullptr; }));
    card.openQuestion()->response(response);
    testing::drainMainContext();
  }

  // The agent's state, read on its thread.
  nlohmann::json agentState() {
    nlohmann::json state;
    agent.run([&](agent::Agent& a) { state = a.exportState(); });
    return state;
  }

  // Stores, applies and confirms a document whose host name is `name`.
  void commitHostname(const std::string& name) {
    ConfigModel next = provider->workingConfig()->copyWith(
        {.settings = share(provider->workingConfig()->settings->copyWith({.hostname = name}))});
    ASSERT_TRUE(testing::blockOn(provider->updateCandidate(next)));
    ASSERT_TRUE(testing::blockOn(provider->applyChanges()));
    ASSERT_TRUE(testing::blockOn(provider->confirmChanges()));
  }

  ScriptedFileDialogs* files = nullptr;
  std::filesystem::path directory;
  std::unique_ptr<NoticeArea> area;
  std::unique_ptr<SettingsScreen> screen;
};

}  // namespace velmora
