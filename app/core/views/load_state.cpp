#include "app/core/views/load_state.h"

#include "app/core/i18n/localization.h"

namespace velmora {

std::string readFailureReason(const ReadFailure& failure) {
  if (failure.unreadable) {
    if (!failure.unreadablePart.empty())
      return trp("views.failure.unreadable_part", {{"why", failure.unreadablePart}});
    return std::string(tr("views.failure.unreadable"));
  }
  if (failure.status != 0) {
    if (!failure.agentText.empty())
      return trp("views.failure.said", {{"text", failure.agentText}});
    return trp("views.failure.status", {{"status", std::to_string(failure.status)}});
  }
  if (!failure.error.empty()) return trp("views.failure.no_answer", {{"error", failure.error}});
  return std::string(tr("views.failure.no_answer_plain"));
}

std::string loadFailedText(const ReadFailure& failure, std::string_view sentenceKey) {
  return std::string(tr(sentenceKey)) + "\n" + readFailureReason(failure);
}

std::string emptyStateText(ListState state, std::string_view emptyKey,
                           const ReadFailure* failure) {
  switch (state) {
    case ListState::loaded:
      return std::string(tr(emptyKey));
    case ListState::loading:
      return std::string(tr("views.loading"));
    case ListState::loadFailed:
      return failure ? loadFailedText(*failure) : std::string(tr("views.load_failed"));
    case ListState::noDocument:
      break;
  }
  return std::string(tr("views.no_configuration"));
}

}  // namespace velmora
