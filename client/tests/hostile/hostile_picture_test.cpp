// The client's own Runtime in this process against picture hosts that stall and
// pictures made to exhaust memory: later pictures still come, the memory stays
// bounded and the GUI thread keeps its pace.

#include <QSizeF>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hostile/live_session.hpp"
#include "hostile/peak_memory.hpp"
#include "hostile/picture_bombs.hpp"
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

// Ten pictures of 200 × 160000 (275 KB each on the wire, 128 MB each decoded) and
// three compressed SVGs that inflate to half a gigabyte each: the pictures within the
// budget are shown, the bombs are refused, the memory stays bounded and the GUI thread
// keeps its pace, for the pixels are made and rounded on workers.
TEST(HostilePictures, TallPicturesAndCompressedBombsStayWithinTheBudget) {
    hostile::PictureHost tall(hostile::tall_png(200, 160000), 0ms);
    hostile::PictureHost bombs(hostile::svgz_bomb(std::size_t{512} << 20), 0ms);
    std::string content;
    for (int i = 0; i < 10; ++i) {
        content += "<image:" + tall.url("/tall/" + std::to_string(i) + ".png") + ">";
    }
    for (int i = 0; i < 3; ++i) {
        content += "<image:" + bombs.url("/bomb/" + std::to_string(i) + ".svgz") + ">";
    }
    LiveSession session;
    session.run(
        [&] {
            session.server().send_line(hostile::new_message_line(1, 1, content));
            // Every download has come back: the tall slots have their height, the
            // bombs' slots draw nothing.
            EXPECT_TRUE(session.client().wait_on_gui(
                [] {
                    const auto block = hostile::first_painted_block();
                    if (!block || block->geometry.picture_slots.size() != 13) {
                        return false;
                    }
                    const auto& placed = block->geometry.picture_slots;
                    for (int i = 0; i < 10; ++i) {
                        if (placed[i].drawn.size() != QSizeF(200, 160000)) {
                            return false;
                        }
                    }
                    for (int i = 10; i < 13; ++i) {
                        if (placed[i].slot.size() != QSizeF(200, 0) || !placed[i].drawn.isNull()) {
                            return false;
                        }
                    }
                    return true;
                },
                60s));
            // The window goes on painting while what was dropped is made again.
            for (int i = 0; i < 20; ++i) {
                EXPECT_TRUE(session.client().on_gui([] { hostile::history_view().repaint(); }));
                std::this_thread::sleep_for(20ms);
            }
        },
        hostile::pace_bound(100ms));
    EXPECT_EQ(tall.requests(), 10);
    EXPECT_EQ(bombs.requests(), 3);
    EXPECT_LT(hostile::own_peak_mib(), hostile::peak_bound_mib(400));
    RecordProperty("peak_mib", static_cast<int>(hostile::own_peak_mib()));
    RecordProperty("longest_stall_ms", static_cast<int>(session.client().longest_stall().count()));
}

}  // namespace
