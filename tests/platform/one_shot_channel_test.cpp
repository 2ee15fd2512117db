/*
 * Checks a channel that carries one message from a sender to a receiver that polls. try_take gives
 * ChannelPending while the sender lives and has sent nothing, then the message once, then
 * ChannelClosed; a sender destroyed without sending also leads to ChannelClosed. poll_one_shot
 * does the same on an optional receiver, which it empties after a message or a close, so the end
 * is reported once and later polls say pending.
 */
#include "platform/one_shot_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace platform {
namespace {

TEST(OneShotChannel, PendingUntilSentThenDeliversOnce) {
  auto [sender, receiver] = make_one_shot_channel<std::string>();
  EXPECT_TRUE(std::holds_alternative<ChannelPending>(receiver.try_take()));
  sender.send("done");
  auto first = receiver.try_take();
  ASSERT_TRUE(std::holds_alternative<std::string>(first));
  EXPECT_EQ(std::get<std::string>(first), "done");
  EXPECT_TRUE(std::holds_alternative<ChannelClosed>(receiver.try_take()));
}

TEST(OneShotChannel, SenderDroppedWithoutMessageIsClosed) {
  auto channel = make_one_shot_channel<int>();
  // The two ends are moved out separately so that the sender can be destroyed in the inner block
  // while the receiver lives on.
  auto receiver = std::move(channel.second);
  { auto sender = std::move(channel.first); }
  EXPECT_TRUE(std::holds_alternative<ChannelClosed>(receiver.try_take()));
}

TEST(OneShotChannel, MessageCrossesThreadsAndSurvivesSenderExit) {
  auto [sender, receiver] = make_one_shot_channel<int>();
  std::thread worker([s = std::move(sender)]() mutable { s.send(42); });
  // After the join the sender is no longer in use and the message is stored, so a single poll is
  // enough.
  worker.join();
  auto got = receiver.try_take();
  ASSERT_TRUE(std::holds_alternative<int>(got));
  EXPECT_EQ(std::get<int>(got), 42);
}

TEST(PollOneShot, KeepsTheReceiverWhileNothingHasCome) {
  // The sender stays in scope to the end of the test; if it were gone, the poll would report a
  // closed channel.
  auto [sender, receiver] = make_one_shot_channel<int>();
  std::optional<OneShotReceiver<int>> kept(std::move(receiver));
  EXPECT_TRUE(std::holds_alternative<ChannelPending>(poll_one_shot(kept)));
  EXPECT_TRUE(kept.has_value());
}

TEST(PollOneShot, HandsOverTheMessageAndLetsGoOfTheReceiver) {
  auto [sender, receiver] = make_one_shot_channel<int>();
  std::optional<OneShotReceiver<int>> kept(std::move(receiver));
  sender.send(7);
  auto got = poll_one_shot(kept);
  ASSERT_TRUE(std::holds_alternative<int>(got));
  EXPECT_EQ(std::get<int>(got), 7);
  EXPECT_FALSE(kept.has_value());
  // Nothing more to take: the next look finds no receiver.
  EXPECT_TRUE(std::holds_alternative<ChannelPending>(poll_one_shot(kept)));
}

TEST(PollOneShot, ReportsAWorkerGoneWithoutAMessageOnce) {
  auto channel = make_one_shot_channel<int>();
  std::optional<OneShotReceiver<int>> kept(std::move(channel.second));
  { auto sender = std::move(channel.first); }
  EXPECT_TRUE(std::holds_alternative<ChannelClosed>(poll_one_shot(kept)));
  EXPECT_FALSE(kept.has_value());
}

}  // namespace
}  // namespace platform
