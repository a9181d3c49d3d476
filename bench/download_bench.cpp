// The pictures of one message, 200 of 20 KB from one HTTPS host on 127.0.0.1, all
// asked for at once: the time until the last one is downloaded and decoded, as the
// last ImageFetched would reach the window.
//
// BM_BlockingHandles is how downloads ran before: a fresh blocking libcurl handle per
// picture on a pool of 8 workers, each a new connection with its own TLS handshake.
// BM_MultiHandle is the download thread's multi handle, which keeps its 8 connections
// to the host and their TLS sessions, with decoding on workers of its own.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "images/downloader.hpp"
#include "images/image_decode.hpp"
#include "images/image_fetch.hpp"
#include "ratio_report.hpp"
#include "test_certificates.hpp"

namespace {

constexpr int kPictures = 200;

// A PNG of about 20 KB: noise does not compress.
std::string picture_of_20_kb() {
    QImage image(80, 64, QImage::Format_ARGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, seed | 0xFF000000u);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// An HTTPS picture host with keep-alive, as a real one is.
class Host {
  public:
    Host() : server_(pki_.cert_file().c_str(), pki_.key_file().c_str()) {
        server_.Get(R"(/p/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(picture_, "image/png");
        });
        // Head and body go out in two writes; without this every answer waits for the
        // delayed acknowledgement of the first.
        server_.set_tcp_nodelay(true);
        // cpp-httplib closes a connection after 5 requests unless told otherwise; a
        // picture host keeps it open.
        server_.set_keep_alive_max_count(1000);
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound and listening already: connections wait in the backlog until it serves.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Host() {
        server_.stop();
        thread_.join();
    }

    std::string url(int i) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/p/" + std::to_string(i) + ".png";
    }
    const std::string& ca_file() const { return ca_file_; }

  private:
    test_support::TestCertificates pki_;
    std::string ca_file_ = pki_.ca_file();
    std::string picture_ = picture_of_20_kb();
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
};

Host& host() {
    static Host instance;
    return instance;
}

// Counts the pictures in; the last one fulfils the promise.
struct Finish {
    std::atomic<int> done{0};
    std::atomic<int> decoded{0};
    std::promise<void> all;

    void one(const images::ImageHandle& handle) {
        if (handle && !handle->pixels().isNull()) {
            ++decoded;
        }
        if (++done == kPictures) {
            all.set_value();
        }
    }
};

void BM_BlockingHandles(benchmark::State& state) {
    Host& h = host();
    QThreadPool workers;
    workers.setMaxThreadCount(8);
    int decoded = 0;
    for (auto _ : state) {
        Finish finish;
        for (int i = 0; i < kPictures; ++i) {
            workers.start([&finish, &h, i] {
                const auto bytes = images::fetch(h.url(i), h.ca_file());
                finish.one(bytes ? images::make_handle(*bytes) : nullptr);
            });
        }
        finish.all.get_future().wait();
        decoded = finish.decoded;
    }
    state.counters["decoded"] = decoded;
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_MultiHandle(benchmark::State& state) {
    Host& h = host();
    QThreadPool decoders;
    decoders.setMaxThreadCount(4);
    // One downloader for the whole run, as the client has one for its life: what it
    // keeps from an earlier message (connections, TLS sessions) is part of its design.
    images::Downloader downloader;
    int decoded = 0;
    for (auto _ : state) {
        Finish finish;
        for (int i = 0; i < kPictures; ++i) {
            downloader.fetch(h.url(i), h.ca_file(),
                             [&](std::optional<std::string> body, images::PictureBudget::Hold) {
                                 if (!body) {
                                     finish.one(nullptr);
                                     return;
                                 }
                                 decoders.start([&finish, bytes = std::move(*body)] {
                                     finish.one(images::make_handle(bytes));
                                 });
                             });
        }
        finish.all.get_future().wait();
        decoded = finish.decoded;
    }
    state.counters["decoded"] = decoded;
    state.SetItemsProcessed(state.iterations() * kPictures);
}

BENCHMARK(BM_BlockingHandles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MultiHandle)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench_ratio::run(argc, argv, {{"BM_MultiHandle", "BM_BlockingHandles", 1.0 / 3.0}}, {},
                            {.repetitions = 5});
}
