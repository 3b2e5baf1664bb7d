#include "work_queue.h"

#include <atomic>
#include <stdexcept>

#include <glib.h>

namespace velmora::agent {

struct WorkQueue::Shared {
  std::atomic<bool> open{true};
  std::atomic<std::size_t> load{0};
};

struct WorkQueue::Job {
  std::function<void()> work;
  std::function<void()> done;
  GMainContext* context;
  std::shared_ptr<Shared> shared;
};

WorkQueue::WorkQueue(unsigned threads, std::size_t capacity)
    : shared_(std::make_shared<Shared>()), capacity_(capacity) {
  GError* error = nullptr;
  pool_ = g_thread_pool_new_full(
      reinterpret_cast<GFunc>(reinterpret_cast<void (*)()>(&WorkQueue::run)), nullptr,
      [](gpointer job) {
        auto* j = static_cast<Job*>(job);
        g_main_context_unref(j->context);
        delete j;
      },
      static_cast<gint>(threads), FALSE, &error);
  if (!pool_) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot start the worker threads: " + text);
  }
}

WorkQueue::~WorkQueue() {
  shared_->open = false;
  // Jobs not started yet find the queue closed and end at once; running ones are waited
  // for. (Dropping queued jobs with `immediate` loses a job a worker has already taken off
  // the queue but not yet started, and nothing frees it.)
  g_thread_pool_free(pool_, FALSE, TRUE);
}

std::size_t WorkQueue::load() const {
  return shared_->load.load();
}

bool WorkQueue::submit(std::function<void()> work, std::function<void()> done) {
  if (shared_->load.load() >= capacity_) return false;
  ++shared_->load;
  auto* job =
      new Job{std::move(work), std::move(done), g_main_context_ref_thread_default(), shared_};
  g_thread_pool_push(pool_, job, nullptr);
  return true;
}

void WorkQueue::run(void* data, void*) {
  auto* job = static_cast<Job*>(data);
  if (!job->shared->open) {
    g_main_context_unref(job->context);
    delete job;
    return;
  }
  try {
    job->work();
  } catch (...) {
    // The job's `done` finds no result and answers for it.
  }
  // Always through a source on the caller's context: invoked directly, `done` would run
  // on this thread whenever the caller's loop is between two iterations.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer p) -> gboolean {
        auto* j = static_cast<Job*>(p);
        --j->shared->load;
        if (j->shared->open) {
          try {
            j->done();
          } catch (...) {
            // `done` answers for itself; nothing may unwind into the main loop.
          }
        }
        return G_SOURCE_REMOVE;
      },
      job,
      [](gpointer p) {
        auto* j = static_cast<Job*>(p);
        g_main_context_unref(j->context);
        delete j;
      });
  g_source_attach(source, job->context);
  g_source_unref(source);
}

}  // namespace velmora::agent
