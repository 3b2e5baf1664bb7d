#pragma once
// The running and candidate configuration documents, commit-confirm and the history of
// confirmed documents.
//
// apply makes the candidate the running document and starts the rollback timer from the
// candidate's "rollback_timeout_sec"; confirm commits it (the last three confirmed
// documents form the history); rollback, or the timer running out, restores the document
// that ran before the apply. The candidate is left as it is by a rollback, so the rejected
// change can be mended and applied again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "http.h"

namespace velmora::agent {

class Router;
class StateFiles;

inline constexpr std::size_t kHistorySize = 3;
// A document is kept inside others: in "config.json" as a history entry's document
// ({"history": [{"document": ...}]}, three levels), and that in a backup ({"state":
// {"config": ...}}, two more). So that all of them read back (kMaxJsonDepth), a document
// may nest this deep.
inline constexpr int kMaxDocumentDepth = kMaxJsonDepth - 5;

// The rollback time-out in seconds that an apply of `document` waits for: its
// "rollback_timeout_sec", with 0 or less (or none) giving 30, 1 to 9 giving 10 and more
// than 600 giving 600.
int rollbackTimeoutOf(const Json& document);

class ConfigStore {
 public:
  using LogSink = std::function<void(const std::string&)>;
  // Fills in the members only the agent maintains (its public keys) before a document is
  // stored.
  using Decorate = std::function<void(Json&)>;

  struct HistoryEntry {
    std::string id;
    long long revision = 0;
    std::string archivedAt;
    Json document;
  };

  // Loads "config.json", or starts from `seed` (running and candidate alike). An apply
  // that was waiting when the agent stopped keeps its deadline; one already overdue is
  // rolled back at once.
  ConfigStore(const StateFiles& files, Clock& clock, LogSink log, Decorate decorate,
              const Json& seed);
  ~ConfigStore();
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  void registerRoutes(Router& router);

  const Json& running() const { return docs_.running; }
  const Json& candidate() const { return docs_.candidate; }
  const std::vector<HistoryEntry>& history() const { return docs_.history; }
  bool awaitingConfirmation() const { return docs_.pending.has_value(); }
  // Grows with every change of the documents (for caches of what is derived from them).
  std::uint64_t generation() const { return generation_; }
  std::optional<TimePoint> rollbackDeadline() const;

  // The operations behind the routes; refusals throw HttpError.
  void storeCandidate(Json document);
  Json apply();
  Json confirm();
  Json rollback();
  Json restoreFromHistory(const std::string& id);

  // Changes what the agent itself keeps up to date in the documents (fetched address and
  // domain lists with their status, the IDS rule selection): `edit` is run on the running
  // document, the candidate and the document a waiting apply would roll back to, and
  // returns whether it changed the one it was given. No new revision is made.
  void maintain(const std::function<bool(Json& document)>& edit);

  // For backups: the last confirmed state (an apply still waiting is left out).
  Json exportState() const;
  // Everything, an apply still waiting included.
  Json snapshot() const { return toJson(docs_); }
  // Takes an exported state or a snapshot; refuses one that is not valid with HttpError 400
  // and then changes nothing.
  void importState(const Json& state);
  // A fresh appliance: `seed` running and candidate, no history.
  void reset(const Json& seed);

 private:
  struct Pending {
    Json previous;
    TimePoint deadline;
  };
  struct Docs {
    Json running;
    Json candidate;
    std::vector<HistoryEntry> history;
    std::optional<Pending> pending;
  };

  Json stamp(Json document) const;
  Json historyList() const;
  void commit(Docs next);
  void armTimer();
  void onTimer();
  static Docs parse(const Json& value);
  static Json toJson(const Docs& docs);

  const StateFiles& files_;
  Clock& clock_;
  LogSink log_;
  Decorate decorate_;
  Docs docs_;
  Clock::TimerId timer_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace velmora::agent
