// What the receive thread and the renderer thread share for one connection:
// how many message tasks are posted and not yet finished, and whether the
// page still takes messages. Bounding the posted tasks keeps a Core that
// floods the page from filling the renderer thread's queue, which would grow
// without limit and keep the page's timers waiting behind it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

class DeliveryGate {
 public:
  // Tasks posted and not yet finished, at most.
  static constexpr size_t kDefaultLimit = 256;

  explicit DeliveryGate(size_t limit = kDefaultLimit);

  // Receive thread: waits while `limit` tasks are outstanding, then counts one
  // more. False, counting nothing, once the gate is closed.
  bool admit();
  // Any thread: an admitted task has run, or was released without running.
  void finished();
  // Renderer thread: the page takes no more messages (disconnect, or its
  // context went); a waiting admit returns false at once.
  void close();
  bool isOpen() const;

 private:
  const size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable roomOrClosed_;
  size_t outstanding_ = 0;
  bool open_ = true;
};

// Held by one posted task; reports the task finished when it goes, so a task
// that never runs still gives its place back.
class DeliveryTicket {
 public:
  explicit DeliveryTicket(std::shared_ptr<DeliveryGate> gate) : gate_(std::move(gate)) {}
  DeliveryTicket(DeliveryTicket&& other) = default;
  DeliveryTicket& operator=(DeliveryTicket&&) = delete;
  DeliveryTicket(const DeliveryTicket&) = delete;
  ~DeliveryTicket() {
    if (gate_) gate_->finished();
  }

  bool open() const { return gate_ && gate_->isOpen(); }

 private:
  std::shared_ptr<DeliveryGate> gate_;
};
