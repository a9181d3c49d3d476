#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/packet_sender.hpp"
#include "protocol/packets.hpp"
#include "state/state.hpp"

// What the tests of State and of update() share: both drive a State whose packet
// sender is a real channel, and compare what came out at its receiving end.
namespace state_testing {

using protocol::ClientPacket;
using protocol::ServerPacket;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

inline ClientPacket history_request(std::int64_t channel_id) {
    return {ClientPacket::GetChannelMessages{.channel_id = channel_id, .before = std::nullopt}};
}

// A state wired to a real packet channel whose receiving end the test reads.
struct WiredState : testing::Test {
    net::PacketChannel channel = net::make_packet_channel();
    state::State state;
    void SetUp() override { state.packet_sender = channel.sender; }
    // The packets sent since the last call, oldest first.
    std::vector<ClientPacket> sent() {
        std::vector<ClientPacket> packets;
        while (auto packet = channel.receiver.try_receive()) {
            packets.push_back(std::move(*packet));
        }
        return packets;
    }
};

}  // namespace state_testing
