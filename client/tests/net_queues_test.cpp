#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/conn_event.hpp"
#include "net/event_queue.hpp"
#include "net/packet_queue.hpp"
#include "net/packet_sender.hpp"

namespace {

using net::SendResult;
using protocol::ClientPacket;

ClientPacket message(std::int64_t n) {
    return ClientPacket{ClientPacket::Message{n, "m" + std::to_string(n)}};
}

TEST(PacketChannel, HoldsHundredPacketsInOrderThenRefusesWithFull) {
    auto [sender, receiver] = net::make_packet_channel();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(sender.try_send(message(i)), SendResult::Sent) << i;
    }
    EXPECT_EQ(sender.try_send(message(100)), SendResult::Full);

    EXPECT_EQ(receiver.try_receive(), message(0));
    // One taken, one place free again.
    EXPECT_EQ(sender.try_send(message(101)), SendResult::Sent);
    EXPECT_EQ(sender.try_send(message(102)), SendResult::Full);
    for (int i = 1; i < 100; ++i) {
        ASSERT_EQ(receiver.try_receive(), message(i));
    }
    EXPECT_EQ(receiver.try_receive(), message(101));
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

TEST(PacketChannel, ClosedOnceTheReceiverIsGone) {
    auto channel = net::make_packet_channel();
    net::PacketSender copy = channel.sender;
    EXPECT_TRUE(copy.same_channel(channel.sender));
    ASSERT_EQ(copy.try_send(message(1)), SendResult::Sent);
    { net::PacketReceiver gone = std::move(channel.receiver); }
    EXPECT_EQ(channel.sender.try_send(message(2)), SendResult::Closed);
    EXPECT_EQ(copy.try_send(message(3)), SendResult::Closed);
}

TEST(PacketChannel, ReceiverSeesTheEndOnlyAfterTheLastSenderAndTheLastPacket) {
    auto queue = std::make_shared<net::PacketQueue>();
    auto first = std::make_unique<net::PacketSender>(queue);
    auto second = std::make_unique<net::PacketSender>(*first);
    ASSERT_EQ(second->try_send(message(1)), SendResult::Sent);

    int notified = 0;
    first.reset();
    EXPECT_TRUE(queue->ready());
    ASSERT_TRUE(queue->try_pop());
    ASSERT_TRUE(queue->arm([&] { ++notified; }));
    second.reset();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(queue->drained_and_abandoned());
    EXPECT_FALSE(queue->arm([&] { ++notified; }));
}

TEST(PacketChannel, ArmedListenerFiresOnceForAPush) {
    auto queue_owner = std::make_shared<net::PacketQueue>();
    net::PacketSender s(queue_owner);
    int notified = 0;
    ASSERT_TRUE(queue_owner->arm([&] { ++notified; }));
    s.try_send(message(1));
    s.try_send(message(2));
    EXPECT_EQ(notified, 1);
}

TEST(PacketChannel, TextForms) {
    EXPECT_EQ(net::description(SendResult::Full), "no available capacity");
    EXPECT_EQ(net::description(SendResult::Closed), "channel closed");
    EXPECT_EQ(net::debug_form(SendResult::Full), "Full(..)");
    EXPECT_EQ(net::debug_form(SendResult::Closed), "Closed(..)");
}

TEST(ExitType, DebugForm) {
    EXPECT_EQ(net::debug_form(net::ExitType{net::SocketClosed{}}), "SocketClosed");
    EXPECT_EQ(net::debug_form(net::ExitType{net::UndefinedError{"Connection refused"}}),
              "UndefinedError(\"Connection refused\")");
    EXPECT_EQ(net::debug_form(net::ExitType{net::UndefinedError{"say \"hi\"\\\n"}}),
              "UndefinedError(\"say \\\"hi\\\"\\\\\\n\")");
}

net::ConnEvent closed_event() {
    return net::Disconnected{net::SocketClosed{}};
}

TEST(EventQueue, FullQueueCallsBackWhenAnEventIsTaken) {
    int wakes = 0;
    net::EventQueue queue([&] { ++wakes; }, 2);
    int room = 0;
    auto on_room = [&] { ++room; };

    net::ConnEvent a = closed_event(), b = closed_event(), c = closed_event();
    EXPECT_EQ(queue.try_push(a, on_room), net::EventQueue::Push::Pushed);
    EXPECT_EQ(queue.try_push(b, on_room), net::EventQueue::Push::Pushed);
    EXPECT_EQ(queue.try_push(c, on_room), net::EventQueue::Push::Full);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(room, 0);

    ASSERT_TRUE(queue.try_next());
    EXPECT_EQ(room, 1);
    EXPECT_EQ(queue.try_push(c, on_room), net::EventQueue::Push::Pushed);

    EXPECT_FALSE(queue.finished());
    queue.close();
    EXPECT_EQ(wakes, 4);
    ASSERT_TRUE(queue.try_next());
    EXPECT_FALSE(queue.finished());
    ASSERT_TRUE(queue.try_next());
    EXPECT_TRUE(queue.finished());
}

net::ConnEvent error_event(int n) {
    return net::Disconnected{net::UndefinedError{std::to_string(n)}};
}

std::string description_of(const std::optional<net::ConnEvent>& event) {
    if (!event || !std::holds_alternative<net::Disconnected>(*event)) {
        return "none";
    }
    return net::debug_form(std::get<net::Disconnected>(*event).reason);
}

TEST(EventQueue, DeferredEventsWakeTheConsumerOncePerRunAndKeepTheirOrder) {
    int wakes = 0;
    const std::size_t capacity = 2 * net::EventQueue::max_unannounced + 10;
    net::EventQueue queue([&] { ++wakes; }, capacity);
    auto push_later = [&](int n) {
        net::ConnEvent event = error_event(n);
        return queue.try_push(
            event, [] {}, net::EventQueue::Wake::Later);
    };

    ASSERT_EQ(push_later(0), net::EventQueue::Push::Pushed);
    ASSERT_EQ(push_later(1), net::EventQueue::Push::Pushed);
    EXPECT_EQ(wakes, 0);
    queue.wake_consumer();
    EXPECT_EQ(wakes, 1);
    queue.wake_consumer();  // nothing new to announce
    EXPECT_EQ(wakes, 1);

    // The consumer holds a taken run while more arrive; they follow it in order.
    EXPECT_EQ(description_of(queue.try_next()), "UndefinedError(\"0\")");
    int next = 2;
    for (std::size_t i = 0; i < net::EventQueue::max_unannounced; ++i) {
        ASSERT_EQ(push_later(next++), net::EventQueue::Push::Pushed);
    }
    // A long run is announced before it ends.
    EXPECT_EQ(wakes, 2);
    for (int n = 1; n < next; ++n) {
        EXPECT_EQ(description_of(queue.try_next()),
                  "UndefinedError(\"" + std::to_string(n) + "\")");
    }
    EXPECT_FALSE(queue.try_next());
}

TEST(EventQueue, WithoutAConsumerEventsAreDroppedAndNobodyIsWoken) {
    int wakes = 0;
    net::EventQueue queue([&] { ++wakes; }, 1);
    int room = 0;
    net::ConnEvent a = closed_event(), b = closed_event();
    ASSERT_EQ(queue.try_push(a, [] {}), net::EventQueue::Push::Pushed);
    ASSERT_EQ(queue.try_push(b, [&] { ++room; }), net::EventQueue::Push::Full);

    queue.detach_consumer();
    // A producer that was waiting for room is told to look again.
    EXPECT_EQ(room, 1);
    EXPECT_EQ(queue.try_push(b, [] {}), net::EventQueue::Push::Discarded);
    queue.close();
    EXPECT_EQ(wakes, 1);
}

}  // namespace
