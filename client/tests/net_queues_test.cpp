/*
 * Checks the two queues of the connection code: the packet channel that carries outgoing packets
 * from senders to one receiver, and the event queue that hands runs of connection events to a
 * consumer. Both are driven from a single thread, with counters in the callbacks, so the number of
 * wake-ups can be checked exactly. Numbered packets and events make order and loss visible. The
 * tests in between fix the texts for send results and exit reasons.
 */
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

// The number appears in both fields, so two packets compare equal only if they were made from the
// same n.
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
    // The refused packet 100 was not kept: after 1 to 99 comes 101, the one that took the freed
    // place.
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
    // A packet still in the queue does not keep the channel open once the receiver is destroyed.
    ASSERT_EQ(copy.try_send(message(1)), SendResult::Sent);
    { net::PacketReceiver gone = std::move(channel.receiver); }
    EXPECT_EQ(channel.sender.try_send(message(2)), SendResult::Closed);
    EXPECT_EQ(copy.try_send(message(3)), SendResult::Closed);
}

TEST(PacketChannel, ReceiverSeesTheEndOnlyAfterTheLastSenderAndTheLastPacket) {
    // Uses the queue itself instead of make_packet_channel, to reach arm and ready, and holds the
    // senders by pointer so that each can be destroyed at a chosen moment.
    auto queue = std::make_shared<net::PacketQueue>();
    auto first = std::make_unique<net::PacketSender>(queue);
    auto second = std::make_unique<net::PacketSender>(*first);
    ASSERT_EQ(second->try_send(message(1)), SendResult::Sent);

    int notified = 0;
    first.reset();
    // One sender is left, so it is the queued packet that makes the queue ready, not the end.
    EXPECT_TRUE(queue->ready());
    ASSERT_TRUE(queue->try_pop());
    // arm accepts a listener while there is nothing to report: the queue is empty and the second
    // sender still lives.
    ASSERT_TRUE(queue->arm([&] { ++notified; }));
    // The last sender going away fires the listener without any packet, so a waiting receiver
    // learns of the end.
    second.reset();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(queue->drained_and_abandoned());
    // The end is already visible, so arm refuses; the caller has to look at the queue instead of
    // waiting for a call.
    EXPECT_FALSE(queue->arm([&] { ++notified; }));
}

TEST(PacketChannel, ArmedListenerFiresOnceForAPush) {
    auto queue_owner = std::make_shared<net::PacketQueue>();
    net::PacketSender s(queue_owner);
    int notified = 0;
    ASSERT_TRUE(queue_owner->arm([&] { ++notified; }));
    s.try_send(message(1));
    s.try_send(message(2));
    // The first push uses up the listener; the second finds none until arm is called again.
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
    // Quotes, the backslash and the line feed in the reason are each written as an escape, so the
    // result stays on one line.
    EXPECT_EQ(net::debug_form(net::ExitType{net::UndefinedError{"say \"hi\"\\\n"}}),
              "UndefinedError(\"say \\\"hi\\\"\\\\\\n\")");
}

// Carries the number as the error text, which lets a test read back which event it got.
net::ConnEvent error_event(int n) {
    return net::Disconnected{net::UndefinedError{std::to_string(n)}};
}

// The range is half open: events(0, 5) gives 0 to 4, and equal bounds give an empty run.
std::vector<net::ConnEvent> events(int from, int to) {
    std::vector<net::ConnEvent> run;
    for (int n = from; n < to; ++n) {
        run.push_back(error_event(n));
    }
    return run;
}

// Yields "none" for an empty result and for an event of another kind, so neither can match
// described(n).
std::string description_of(const std::optional<net::ConnEvent>& event) {
    if (!event || !std::holds_alternative<net::Disconnected>(*event)) {
        return "none";
    }
    return net::debug_form(std::get<net::Disconnected>(*event).reason);
}

std::string described(int n) {
    return "UndefinedError(\"" + std::to_string(n) + "\")";
}

TEST(EventQueue, ARunTakesWhatFitsAndTheRestWaitsForRoom) {
    int wakes = 0;
    net::EventQueue queue([&] { ++wakes; }, 3);
    int room = 0;
    auto on_room = [&] { ++room; };

    std::vector<net::ConnEvent> run = events(0, 5);
    // With a capacity of 3, events 0 to 2 are taken and removed from the run; 3 and 4 stay in it
    // for the caller to offer again.
    net::EventQueue::Handover handover = queue.try_push(run, on_room);
    EXPECT_EQ(handover.outcome, net::EventQueue::Push::Full);
    EXPECT_EQ(handover.room, 0u);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(description_of(run.front()), described(3));
    EXPECT_TRUE(queue.full());
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(room, 0);

    // One take empties the queue and calls back once.
    EXPECT_EQ(description_of(queue.try_next()), described(0));
    // The consumer now holds all three events, of which 1 and 2 are still unread, so the queue has
    // its full capacity back.
    EXPECT_EQ(room, 1);
    EXPECT_FALSE(queue.full());
    handover = queue.try_push(run, on_room);
    EXPECT_EQ(handover.outcome, net::EventQueue::Push::Pushed);
    // Two events went into three places, which leaves one.
    EXPECT_EQ(handover.room, 1u);
    EXPECT_TRUE(run.empty());

    EXPECT_FALSE(queue.finished());
    queue.close();
    for (int n = 1; n < 5; ++n) {
        // A closed queue is finished only after its last event has been read, so closing loses
        // nothing.
        EXPECT_FALSE(queue.finished());
        EXPECT_EQ(description_of(queue.try_next()), described(n));
    }
    EXPECT_TRUE(queue.finished());
    // Woken for the first run and for the end; the consumer was busy in between.
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(room, 1);
}

TEST(EventQueue, ConsumerIsWokenOnceUntilItFindsTheQueueEmptyAndEventsKeepTheirOrder) {
    int wakes = 0;
    net::EventQueue queue([&] { ++wakes; });
    // The run is local, so events that did not fit would be lost; the callers therefore assert
    // Pushed.
    auto push = [&](int from, int to) {
        std::vector<net::ConnEvent> run = events(from, to);
        return queue.try_push(run, [] {}).outcome;
    };

    ASSERT_EQ(push(0, 1), net::EventQueue::Push::Pushed);
    EXPECT_EQ(wakes, 1);
    ASSERT_EQ(push(1, 2), net::EventQueue::Push::Pushed);
    EXPECT_EQ(wakes, 1);

    // The consumer holds a taken run while more arrive; they follow it in order, and
    // the consumer, busy already, is not woken for them.
    EXPECT_EQ(description_of(queue.try_next()), described(0));
    // Twelve runs of five, starting at 2, 7 and so on up to 57, bring the events up to 61. The
    // loop below reads 1 to 61 to match.
    for (int n = 2; n < 60; n += 5) {
        ASSERT_EQ(push(n, n + 5), net::EventQueue::Push::Pushed);
    }
    EXPECT_EQ(wakes, 1);
    for (int n = 1; n < 62; ++n) {
        ASSERT_EQ(description_of(queue.try_next()), described(n));
    }
    // This empty result is what lets the next push wake the consumer again.
    EXPECT_FALSE(queue.try_next());

    // Found empty: the next run wakes it again, an empty one does not.
    ASSERT_EQ(push(0, 0), net::EventQueue::Push::Pushed);
    EXPECT_EQ(wakes, 1);
    ASSERT_EQ(push(62, 63), net::EventQueue::Push::Pushed);
    EXPECT_EQ(wakes, 2);
}

TEST(EventQueue, WithoutAConsumerEventsAreDroppedAndNobodyIsWoken) {
    int wakes = 0;
    net::EventQueue queue([&] { ++wakes; }, 1);
    int room = 0;
    std::vector<net::ConnEvent> run = events(0, 2);
    // One event fits and one stays in the run, so the callback is kept for when there is room.
    ASSERT_EQ(queue.try_push(run, [&] { ++room; }).outcome, net::EventQueue::Push::Full);

    queue.detach_consumer();
    // A producer that was waiting for room is told to look again.
    EXPECT_EQ(room, 1);
    EXPECT_EQ(queue.try_push(run, [] {}).outcome, net::EventQueue::Push::Discarded);
    // A discarded run is emptied as well, so the producer is not left with events to offer again.
    EXPECT_TRUE(run.empty());
    queue.close();
    // The one wake is from the first push; neither the discarded run nor the close adds another.
    EXPECT_EQ(wakes, 1);
}

}  // namespace
