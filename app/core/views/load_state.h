#pragma once
// What every view tells apart when it has nothing to show: there is none, it is still on
// its way, it could not be loaded (and why), or there is no configuration document to
// read it from. Nothing that failed is shown as empty, and nothing empty as a failure.

#include <string>
#include <string_view>

#include "app/core/services/api_results.h"

namespace velmora {

enum class ListState { loaded, loading, loadFailed, noDocument };

// Why a read failed, in one sentence: the agent's own text where it gave one, else the
// status it answered, that its answer could not be read, or that it did not answer.
std::string readFailureReason(const ReadFailure& failure);

// `sentenceKey`'s text ("The data could not be loaded from the firewall.") and, on the
// next line, the reason.
std::string loadFailedText(const ReadFailure& failure,
                           std::string_view sentenceKey = "views.load_failed");

// The text a view shows instead of its entries: the view's own `emptyKey` ("No static
// routes defined.") only when the data was read; else that it is loading, that it could
// not be loaded (with `failure`'s reason when given), or that no configuration could be
// read.
std::string emptyStateText(ListState state, std::string_view emptyKey,
                           const ReadFailure* failure = nullptr);

// The state of a list read from the agent: loading until the first answer, then loaded
// or failed by the last answer.
template <class T>
ListState listStateOf(const Fetched<T>* last) {
  if (!last) return ListState::loading;
  return last->ok() ? ListState::loaded : ListState::loadFailed;
}

}  // namespace velmora
