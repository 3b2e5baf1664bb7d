// The rule table's analysis: the compiled rules and the lint, worked out on a worker
// thread whenever the working document changes; the trace panel and the lint badges.
#include <algorithm>
#include <functional>

#include "app/core/base/worker_thread.h"
#include "app/core/providers/config_provider.h"
#include "app/core/views/policies/rule_analysis_rules.h"
#include "app/ui/views/policies/policies_screen.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

Task<void> PoliciesScreen::analyse() {
  const auto& working = provider_.workingConfig();
  if (!working) co_return;
  const std::uint64_t generation = ++analysisGeneration_;
  analysed_ = *working;
  std::optional<ConfigModel> running;
  if (provider_.candidateConfig() && provider_.runningConfig()) running = *provider_.runningConfig();
  std::vector<std::optional<std::int64_t>> packets;
  if (countsLoaded_ && !hitCounts_.empty()) {
    for (const PolicyModel& p : working->policies)
      packets.push_back(hitCountFor(hitCounts_, p.name).packets);
  }
  struct Outcome {
    std::shared_ptr<const analysis::RuleEngine> working, running;
    analysis::LintReport lint;
  };
  std::function<Outcome()> work = [document = *working, running, packets]() {
    Outcome out;
    out.working = analysis::RuleEngine::build(document);
    if (running) out.running = analysis::RuleEngine::build(*running);
    out.lint = analysis::lintRules(*out.working, packets);
    return out;
  };
  Task<Outcome> analysing = onWorkerThread<Outcome>(std::move(work));
  Outcome outcome = co_await analysing;
  if (generation != analysisGeneration_) co_return;  // a newer document is on its way
  lint_ = std::move(outcome.lint);
  tracePanel_.setEngines(outcome.working, outcome.running);
  rebuild();
}

void PoliciesScreen::showTracePanel(bool shown) {
  tracePanel_.set_visible(shown);
  if (shown) {
    tracePanel_.sourceField().grab_focus();
  } else {
    trace_.grab_focus();
  }
}

void PoliciesScreen::openTrace(const analysis::Connection& connection) {
  showTracePanel(true);
  tracePanel_.fill(connection);
}

void PoliciesScreen::selectPolicyRow(std::optional<std::size_t> index) {
  if (!index || !store_) return;
  const auto at = std::find(shownIndex_.begin(), shownIndex_.end(), *index);
  if (at == shownIndex_.end()) return;
  const Gtk::TreeModel::Path path(std::to_string(at - shownIndex_.begin()));
  table_.get_selection()->select(path);
  table_.scroll_to_row(path);
}

std::string PoliciesScreen::lintBadges(std::size_t index) const {
  if (!lint_) return {};
  const Palette& colors = AppColors::current();
  std::string out;
  for (const analysis::LintFinding& f : lint_->findingsFor(index)) {
    const Color color = f.kind == analysis::LintKind::shadowed || f.kind == analysis::LintKind::dangling
                            ? colors.danger
                        : f.kind == analysis::LintKind::tooWide ? colors.caution
                                                                : colors.textMuted;
    out += " <span size=\"small\" weight=\"bold\" foreground=\"" + hex(color) + "\">[" +
           escaped(lintBadgeText(f.kind)) + "]</span>";
  }
  return out;
}

std::string PoliciesScreen::nameTooltip(std::size_t index) {
  for (std::size_t position = 0; position < shownIndex_.size(); ++position) {
    if (shownIndex_[position] == index) return rowCells(static_cast<int>(position)).tipName;
  }
  return {};
}

}  // namespace velmora
