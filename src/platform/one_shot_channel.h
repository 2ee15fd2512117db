// A channel that carries exactly one message from one thread to another.
//
// The sending end may be dropped without sending (a fault in the worker); the
// receiving end then sees `Closed` instead of waiting forever. Sending after
// the receiver is gone is silently ignored, so a worker never needs to know
// whether anybody still listens.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace platform {

template <class T>
class OneShotReceiver;
template <class T>
class OneShotSender;

namespace detail {
template <class T>
struct OneShotState {
  std::mutex mutex;
  std::optional<T> message;
  bool sender_gone = false;
};
}  // namespace detail

struct ChannelPending {};
struct ChannelClosed {};

template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&&) noexcept = delete;
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() { close(); }

  // Delivers the message; only the first send counts.
  void send(T message) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->message && !state_->sender_gone) state_->message = std::move(message);
      state_->sender_gone = true;
    }
    state_.reset();
  }

 private:
  void close() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
  }
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}

  // Never blocks: the message if it has arrived, Closed when the sender is gone
  // without sending, Pending otherwise.
  std::variant<T, ChannelPending, ChannelClosed> try_take() {
    std::lock_guard lock(state_->mutex);
    if (state_->message) {
      T message = std::move(*state_->message);
      state_->message.reset();
      return message;
    }
    if (state_->sender_gone) return ChannelClosed{};
    return ChannelPending{};
  }

 private:
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_one_shot_channel() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

// One look at the receiving end of a running worker, kept in an optional
// until the worker has answered: Pending while nothing has come (or there is
// no receiver); otherwise the message, or Closed for a worker gone without
// one, and `receiver` is emptied, since a channel answers only once.
template <class T>
std::variant<T, ChannelPending, ChannelClosed> poll_one_shot(std::optional<OneShotReceiver<T>>& receiver) {
  if (!receiver) return ChannelPending{};
  auto taken = receiver->try_take();
  if (!std::holds_alternative<ChannelPending>(taken)) receiver.reset();
  return taken;
}

}  // namespace platform
