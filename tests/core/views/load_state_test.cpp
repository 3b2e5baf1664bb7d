// What a view says when it has nothing to show: none there, still loading, could not be
// loaded (and why), or no configuration document.
#include "app/core/views/load_state.h"

#include <gtest/gtest.h>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

class LoadState : public ::testing::Test {
 protected:
  LoadState() { currentLanguage = AppLanguage::en; }
  ~LoadState() override { currentLanguage = AppLanguage::sv; }
};

TEST_F(LoadState, TheReasonSaysWhatHappened) {
  const struct {
    const char* name;
    ReadFailure failure;
    const char* reason;
  } cases[] = {
      {"the agent's text", {.status = 500, .agentText = "lease database locked"},
       "The firewall answered: lease database locked"},
      {"a status without text", {.status = 503}, "The firewall answered with status 503."},
      {"an answer that cannot be read", {.status = 200, .unreadable = true},
       "The firewall's answer could not be read."},
      {"a member that cannot be read",
       {.status = 200, .unreadable = true, .unreadablePart = "interfaces[0].mtu: expected an integer"},
       "The firewall's answer could not be read: interfaces[0].mtu: expected an integer"},
      {"no answer", {.error = "Connection refused"}, "No answer from the firewall: Connection refused"},
      {"no answer, no reason", {}, "No answer from the firewall."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readFailureReason(c.failure), c.reason) << c.name;
}

TEST_F(LoadState, OnlyWhatWasReadIsCalledEmpty) {
  const ReadFailure failure{.status = 500, .agentText = "Injected fault."};
  const struct {
    ListState state;
    const ReadFailure* failure;
    const char* text;
  } cases[] = {
      {ListState::loaded, nullptr, "No static routes defined."},
      {ListState::loading, nullptr, "Loading…"},
      {ListState::loadFailed, nullptr, "The data could not be loaded from the firewall."},
      {ListState::loadFailed, &failure,
       "The data could not be loaded from the firewall.\nThe firewall answered: Injected fault."},
      {ListState::noDocument, nullptr, "No configuration could be read from the firewall."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(emptyStateText(c.state, "routes.inga_statiska_rutter_definierade", c.failure), c.text)
        << static_cast<int>(c.state);
  }
  EXPECT_EQ(loadFailedText(failure, "services.kunde_inte_hamta_tjanststatus"),
            "Could not fetch service status.\nThe firewall answered: Injected fault.");
}

TEST_F(LoadState, AListIsLoadingUntilItsFirstAnswer) {
  const Fetched<std::vector<int>> empty{.value = std::vector<int>{}};
  const Fetched<std::vector<int>> failed{.failure = {.status = 500}};
  EXPECT_EQ(listStateOf<std::vector<int>>(nullptr), ListState::loading);
  EXPECT_EQ(listStateOf(&empty), ListState::loaded);
  EXPECT_EQ(listStateOf(&failed), ListState::loadFailed);
}

}  // namespace
}  // namespace velmora
