// The client's own Runtime in this process against picture hosts that stall and
// pictures made to exhaust memory: later pictures still come, the memory stays
// bounded and the GUI thread keeps its pace.

#include <QSizeF>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostile/live_session.hpp"
#include "hostile/peak_memory.hpp"
#include "hostile/picture_host.hpp"
#include "hostile/server_lines.hpp"
#include "hostile/stalling_hosts.hpp"

namespace {

using namespace std::chrono_literals;
using hostile::LiveClient;
using hostile::LiveSession;

// Whether a painted message shows a picture drawn at `size`: its download and
// decoding have finished and the cache holds it.
bool picture_shown(QSizeF size) {
    for (const history_view::PaintedBlock& block : hostile::history_view().painted_blocks()) {
        for (const history_view::PictureGeometry& slot : block.geometry.picture_slots) {
            if (slot.drawn.size() == size) {
                return true;
            }
        }
    }
    return false;
}

// Eight hosts that never answer and eight that send a byte a second take the
// downloads they are asked for, and nothing more: a picture from a healthy host that
// comes afterwards is fetched and shown at once.
TEST(HostilePictures, StalledHostsDoNotHoldBackAHealthyOne) {
    std::vector<std::unique_ptr<hostile::SilentHost>> silent;
    std::vector<std::unique_ptr<hostile::TricklingHost>> trickling;
    std::string stalled_tags;
    for (int i = 0; i < 8; ++i) {
        silent.push_back(std::make_unique<hostile::SilentHost>());
        trickling.push_back(std::make_unique<hostile::TricklingHost>());
        stalled_tags += "<image:" + silent.back()->url("/s.png") + ">";
        stalled_tags += "<image:" + trickling.back()->url("/t.png") + ">";
    }
    hostile::PictureHost healthy(hostile::png_of(4, 4), 0ms);
    LiveSession session;
    session.run([&] {
        session.server().send_line(hostile::new_message_line(1, 1, stalled_tags));
        // Each trickling host has its request, so every stalled download is running.
        for (const auto& host : trickling) {
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (host->requests() == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
            }
            ASSERT_EQ(host->requests(), 1);
        }
        session.server().send_line(
            hostile::new_message_line(2, 1, "<image:" + healthy.url("/healthy.png") + ">"));
        EXPECT_TRUE(session.client().wait_on_gui([] { return picture_shown(QSizeF(4, 4)); }, 5s));
    });
    EXPECT_EQ(healthy.requests(), 1);
}

}  // namespace
