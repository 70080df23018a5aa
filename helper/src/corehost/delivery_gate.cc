#include "corehost/delivery_gate.h"

DeliveryGate::DeliveryGate(size_t limit) : limit_(limit > 0 ? limit : 1) {}

bool DeliveryGate::admit() {
  std::unique_lock<std::mutex> lock(mutex_);
  roomOrClosed_.wait(lock, [this] { return !open_ || outstanding_ < limit_; });
  if (!open_) return false;
  ++outstanding_;
  return true;
}

void DeliveryGate::finished() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (outstanding_ > 0) --outstanding_;
  }
  roomOrClosed_.notify_one();
}

void DeliveryGate::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  roomOrClosed_.notify_all();
}

bool DeliveryGate::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}
