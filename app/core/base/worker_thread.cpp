#include "app/core/base/worker_thread.h"

#include <thread>

#include <glib.h>

namespace velmora::detail {
namespace {

struct Job {
  std::function<void()> run;
  std::function<void()> deliver;
};

gboolean deliverJob(gpointer data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  job->deliver();
  return G_SOURCE_REMOVE;
}

}  // namespace

void runOnWorker(std::function<void()> run, std::function<void()> deliver) {
  auto* job = new Job{std::move(run), std::move(deliver)};
  // The thread only calls `run`; the job, and with it everything the two functions hold,
  // goes back to the main loop (g_idle_add is safe from any thread and orders the thread's
  // writes before the main loop's reads).
  std::thread([job]() {
    job->run();
    g_idle_add_full(G_PRIORITY_DEFAULT, deliverJob, job, nullptr);
  }).detach();
}

}  // namespace velmora::detail
