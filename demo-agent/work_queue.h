#pragma once
// Work that must stay off the event loop (password hashes, backup keys) on a few threads of
// the agent's own, with a bounded queue. When the queue is full, submit refuses at once and
// the caller answers "busy": the work waiting can never grow with what clients send, and
// it never holds up GLib's shared worker threads (the TLS handshakes run there).

#include <cstddef>
#include <functional>
#include <memory>

typedef struct _GThreadPool GThreadPool;

namespace velmora::agent {

class WorkQueue {
 public:
  // `threads` workers; at most `capacity` jobs queued or running at a time.
  WorkQueue(unsigned threads, std::size_t capacity);
  // Waits for the jobs running; jobs not started are dropped, and no `done` runs any more.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Runs `work` on a worker, then `done` on the caller's thread-default main context.
  // False, and nothing run, when the queue is full. `work` must not touch the agent's
  // state; an exception it throws is dropped (`done` runs all the same).
  bool submit(std::function<void()> work, std::function<void()> done);
  // Jobs accepted whose `done` has not run yet.
  std::size_t load() const;
  std::size_t capacity() const { return capacity_; }

 private:
  struct Job;
  struct Shared;
  static void run(void* job, void* unused);

  GThreadPool* pool_ = nullptr;
  std::shared_ptr<Shared> shared_;
  std::size_t capacity_;
};

}  // namespace velmora::agent
