#include "config_store.h"

#include <algorithm>
#include <stdexcept>

#include "config_schema.h"
#include "config_values.h"
#include "crypto.h"
#include "router.h"
#include "state_files.h"

namespace velmora::agent {

namespace {
long long revisionOf(const Json& doc) {
  auto it = doc.find("revision");
  return it != doc.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

const Json* findById(const Json& list, const std::string& id) {
  if (!list.is_array()) return nullptr;
  for (const auto& item : list) {
    if (item.is_object() && item.value("id", "") == id) return &item;
  }
  return nullptr;
}

// Blocklist status ("last_updated", "last_error", "entry_count") is the agent's own; a
// client never sends it back, so it is carried over from the document it came from.
void carryBlocklistStatus(Json& doc, const Json& from) {
  if (!doc.contains("dns") || !doc["dns"].is_object() || !from.contains("dns") ||
      !from["dns"].is_object()) {
    return;
  }
  Json& lists = doc["dns"]["blocklists"];
  if (!lists.is_array()) return;
  static const Json none = Json::array();
  const Json& oldLists = from["dns"].contains("blocklists") ? from["dns"]["blocklists"] : none;
  for (auto& list : lists) {
    const Json* old = findById(oldLists, list.value("id", ""));
    if (!old) continue;
    for (const char* key : {"last_updated", "last_error", "entry_count"}) {
      if (!list.contains(key) && old->contains(key)) list[key] = (*old)[key];
    }
  }
}
}  // namespace

int rollbackTimeoutOf(const Json& document) {
  long long value = 0;
  if (document.contains("settings") && document["settings"].is_object()) {
    const Json& s = document["settings"];
    auto it = s.find("rollback_timeout_sec");
    value = it == s.end() || it->is_null() ? 30
            : it->is_number_integer()      ? it->get<long long>()
                                           : 0;
  } else {
    value = 30;
  }
  if (value <= 0) return 30;
  if (value < 10) return 10;
  if (value > 600) return 600;
  return static_cast<int>(value);
}

ConfigStore::ConfigStore(const StateFiles& files, Clock& clock, LogSink log, Decorate decorate,
                         const Json& seed)
    : files_(files), clock_(clock), log_(std::move(log)), decorate_(std::move(decorate)) {
  if (auto stored = files_.readJson("config.json")) {
    try {
      docs_ = parse(*stored);
    } catch (const HttpError& e) {
      throw std::runtime_error("the state file " + files_.path("config.json").string() +
                               " is damaged: " + e.message);
    }
    if (docs_.pending && docs_.pending->deadline <= clock_.now()) {
      log_("commit-confirm: the apply of revision " + std::to_string(revisionOf(docs_.running)) +
           " was not confirmed before the agent stopped; rolling back");
      onTimer();
    } else {
      armTimer();
    }
  } else {
    reset(seed);
  }
}

ConfigStore::~ConfigStore() {
  if (timer_) clock_.cancel(timer_);
}

void ConfigStore::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/config/running", Access::session,
             [this](const Request&) { return Response::json(running()); });
  router.add("GET", "/api/v1/config/candidate", Access::session,
             [this](const Request&) { return Response::json(candidate()); });
  router.add("POST", "/api/v1/config/candidate", Access::admin, [this](const Request& r) {
    std::string problem;
    auto doc = r.jsonObject(&problem);
    if (!doc) throw HttpError{400, "The candidate must be a JSON object: " + problem + "."};
    storeCandidate(std::move(*doc));
    return Response::json({{"status", "stored"}, {"revision", revisionOf(candidate())}});
  });
  router.add("POST", "/api/v1/config/apply", Access::admin,
             [this](const Request&) { return Response::json(apply()); });
  router.add("POST", "/api/v1/config/confirm", Access::admin,
             [this](const Request&) { return Response::json(confirm()); });
  router.add("POST", "/api/v1/config/rollback", Access::admin,
             [this](const Request&) { return Response::json(rollback()); });
  router.add("GET", "/api/v1/config/history", Access::session,
             [this](const Request&) { return Response::json(historyList()); });
  router.add("POST", "/api/v1/config/history/restore", Access::admin, [this](const Request& r) {
    return Response::json(restoreFromHistory(requireText(requireBody(r), "id")));
  });
}

std::optional<TimePoint> ConfigStore::rollbackDeadline() const {
  if (!docs_.pending) return std::nullopt;
  return docs_.pending->deadline;
}

Json ConfigStore::stamp(Json document) const {
  decorate_(document);
  carryBlocklistStatus(document, docs_.candidate);
  carryBlocklistStatus(document, docs_.running);
  if (!document.contains("version") || document["version"].is_null()) document["version"] = 1;
  // A candidate that says what the running document says is no change: it keeps the
  // running revision, so storing the running document again clears the pending mark.
  if (sameConfiguration(document, docs_.running)) {
    document["revision"] = revisionOf(docs_.running);
    document["updated_at"] = docs_.running.value("updated_at", "");
  } else {
    document["revision"] = revisionOf(docs_.running) + 1;
    document["updated_at"] = isoTime(clock_.now());
  }
  return document;
}

void ConfigStore::storeCandidate(Json document) {
  if (!document.is_object()) throw HttpError{400, "The candidate must be a JSON object."};
  if (jsonDepth(document) > kMaxDocumentDepth) {
    throw HttpError{400, "The candidate nests deeper than " + std::to_string(kMaxDocumentDepth) +
                             " levels; the agent could not read it back."};
  }
  if (auto error = checkDocument(document)) {
    throw HttpError{400, "The candidate has the wrong shape: " + *error};
  }
  if (auto error = checkValues(document)) {
    throw HttpError{400, "The candidate holds a value that does not parse: " + *error};
  }
  Docs next = docs_;
  next.candidate = stamp(std::move(document));
  commit(std::move(next));
}

Json ConfigStore::apply() {
  if (docs_.pending) {
    throw HttpError{409,
                    "An apply is already waiting for confirmation; confirm or roll back "
                    "first."};
  }
  if (auto error = checkDocument(docs_.candidate)) {
    throw HttpError{400, "The candidate cannot be applied: " + *error};
  }
  int timeout = rollbackTimeoutOf(docs_.candidate);
  Docs next = docs_;
  next.pending = Pending{docs_.running, clock_.now() + std::chrono::seconds(timeout)};
  next.running = docs_.candidate;
  commit(std::move(next));
  long long revision = revisionOf(docs_.running);
  log_("commit-confirm: applied revision " + std::to_string(revision) + "; rolls back in " +
       std::to_string(timeout) + " s unless confirmed");
  return {{"status", "applied"},
          {"revision", revision},
          {"rollback_timeout_sec", timeout},
          {"rollback_deadline", isoTime(docs_.pending->deadline)}};
}

Json ConfigStore::confirm() {
  if (!docs_.pending) throw HttpError{409, "No apply is waiting for confirmation."};
  Docs next = docs_;
  next.pending.reset();
  long long revision = revisionOf(next.running);
  if (next.history.empty() || next.history.front().revision != revision) {
    next.history.insert(
        next.history.begin(),
        HistoryEntry{"cfg-" + std::to_string(revision) + "-" + toHex(randomBytes(4)), revision,
                     isoTime(clock_.now()), next.running});
    if (next.history.size() > kHistorySize) next.history.resize(kHistorySize);
  }
  commit(std::move(next));
  log_("commit-confirm: revision " + std::to_string(revision) + " confirmed");
  return {{"status", "confirmed"}, {"revision", revision}};
}

Json ConfigStore::rollback() {
  if (!docs_.pending) throw HttpError{409, "No apply is waiting for confirmation."};
  Docs next = docs_;
  next.running = next.pending->previous;
  next.pending.reset();
  commit(std::move(next));
  long long revision = revisionOf(docs_.running);
  log_("commit-confirm: rolled back to revision " + std::to_string(revision));
  return {{"status", "rolled_back"}, {"revision", revision}};
}

void ConfigStore::onTimer() {
  timer_ = 0;
  if (!docs_.pending) return;
  if (docs_.pending->deadline > clock_.now()) {  // re-armed meanwhile
    armTimer();
    return;
  }
  log_("commit-confirm: no confirmation in time");
  try {
    rollback();
  } catch (const std::exception& e) {
    log_(std::string("commit-confirm: the rollback could not be saved: ") + e.what());
  }
}

Json ConfigStore::restoreFromHistory(const std::string& id) {
  auto it = std::find_if(docs_.history.begin(), docs_.history.end(),
                         [&](const HistoryEntry& e) { return e.id == id; });
  if (it == docs_.history.end()) throw HttpError{404, "No saved configuration with that id."};
  Docs next = docs_;
  next.candidate = stamp(it->document);
  commit(std::move(next));
  return {{"status", "loaded"}, {"revision", revisionOf(docs_.candidate)}};
}

void ConfigStore::maintain(const std::function<bool(Json& document)>& edit) {
  Docs next = docs_;
  bool changed = edit(next.running);
  changed = edit(next.candidate) || changed;
  if (next.pending) changed = edit(next.pending->previous) || changed;
  if (changed) commit(std::move(next));
}

Json ConfigStore::historyList() const {
  Json list = Json::array();
  for (const auto& e : docs_.history) {
    list.push_back({{"id", e.id}, {"revision", e.revision}, {"archived_at", e.archivedAt}});
  }
  return {{"history", list}, {"current_revision", revisionOf(docs_.running)}};
}

Json ConfigStore::exportState() const {
  Docs safe = docs_;
  if (safe.pending) safe.running = safe.pending->previous;
  safe.pending.reset();
  return toJson(safe);
}

void ConfigStore::importState(const Json& state) {
  commit(parse(state));
}

void ConfigStore::reset(const Json& seed) {
  Docs next;
  next.running = seed;
  next.candidate = seed;
  commit(std::move(next));
}

void ConfigStore::commit(Docs next) {
  files_.writeJson("config.json", toJson(next));
  docs_ = std::move(next);
  ++generation_;
  armTimer();
}

void ConfigStore::armTimer() {
  if (timer_) clock_.cancel(timer_);
  timer_ = 0;
  if (!docs_.pending) return;
  auto left = std::chrono::ceil<Millis>(docs_.pending->deadline - clock_.now());
  timer_ = clock_.startOnce(std::max(left, Millis(0)), [this] { onTimer(); });
}

ConfigStore::Docs ConfigStore::parse(const Json& value) {
  auto document = [&](const Json& v, const char* what) {
    if (!v.is_object()) throw HttpError{400, std::string("The ") + what + " document is missing."};
    if (jsonDepth(v) > kMaxDocumentDepth) {
      throw HttpError{400, std::string("The ") + what + " document nests too deep."};
    }
    if (auto e = checkDocument(v)) {
      throw HttpError{400, std::string("The ") + what + " document has the wrong shape: " + *e};
    }
    return v;
  };
  if (!value.is_object()) throw HttpError{400, "The configuration state is missing."};
  Docs docs;
  docs.running = document(value.value("running", Json()), "running");
  docs.candidate = document(value.value("candidate", Json()), "candidate");
  for (const auto& e : value.value("history", Json::array())) {
    if (!e.is_object()) throw HttpError{400, "The configuration history is damaged."};
    docs.history.push_back(HistoryEntry{requireText(e, "id"), e.value("revision", 0LL),
                                        optionalText(e, "archived_at"),
                                        document(e.value("document", Json()), "saved")});
  }
  if (docs.history.size() > kHistorySize) docs.history.resize(kHistorySize);
  if (value.contains("pending") && value["pending"].is_object()) {
    const Json& p = value["pending"];
    auto deadline = parseIsoTime(p.value("deadline", ""));
    if (!deadline) throw HttpError{400, "The waiting apply is damaged."};
    docs.pending = Pending{document(p.value("previous", Json()), "previous"), *deadline};
  }
  return docs;
}

Json ConfigStore::toJson(const Docs& docs) {
  Json history = Json::array();
  for (const auto& e : docs.history) {
    history.push_back({{"id", e.id},
                       {"revision", e.revision},
                       {"archived_at", e.archivedAt},
                       {"document", e.document}});
  }
  Json out = {{"running", docs.running}, {"candidate", docs.candidate}, {"history", history}};
  if (docs.pending) {
    out["pending"] = {{"previous", docs.pending->previous},
                      {"deadline", isoTime(docs.pending->deadline)}};
  }
  return out;
}

}  // namespace velmora::agent
