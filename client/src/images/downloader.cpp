#include "images/downloader.hpp"

#include <map>

#include "http/curl_common.hpp"
#include "images/download_options.hpp"
#include "images/request_url.hpp"

namespace images {

// The multi handle and the thread that alone drives it; other threads only queue
// requests and wake it.
class Downloader::Loop {
  public:
    Loop(DownloadLimits limits, curl_common::Multi multi)
        : limits_(limits), multi_(std::move(multi)) {
        CURLM* m = multi_.get();
        curl_multi_setopt(m, CURLMOPT_MAX_HOST_CONNECTIONS, 8L);
        curl_multi_setopt(m, CURLMOPT_MAX_TOTAL_CONNECTIONS, 64L);
        curl_multi_setopt(m, CURLMOPT_MAXCONNECTS, 64L);
        curl_multi_setopt(m, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
        thread_ = std::thread([this] { run(); });
    }

    ~Loop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_.get());
        thread_.join();
        for (auto& [handle, transfer] : transfers_) {
            curl_multi_remove_handle(multi_.get(), handle);
        }
    }

    void push(Request request) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(request));
        }
        curl_multi_wakeup(multi_.get());
    }

  private:
    struct Transfer {
        curl_common::Easy easy;
        Body body;
        Done done;
        char error[CURL_ERROR_SIZE] = {};
    };

    void run() {
        while (true) {
            std::vector<Request> requests;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
                requests.swap(incoming_);
            }
            for (Request& request : requests) {
                start(std::move(request));
            }
            int running = 0;
            curl_multi_perform(multi_.get(), &running);
            finish_done();
            // Wakes for socket activity, for libcurl's own timers and for new requests.
            curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
        }
    }

    void start(Request request) {
        auto transfer = std::make_unique<Transfer>();
        transfer->easy =
            curl_common::make_easy(request_url(request.url), request.ca_file, transfer->error);
        if (!transfer->easy) {
            request.done(std::nullopt);
            return;
        }
        CURL* handle = transfer->easy.get();
        set_download_options(handle, limits_, transfer->body);
        transfer->done = std::move(request.done);
        if (curl_multi_add_handle(multi_.get(), handle) != CURLM_OK) {
            transfer->done(std::nullopt);
            return;
        }
        transfers_.emplace(handle, std::move(transfer));
    }

    void finish_done() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* handle = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi_.get(), handle);
            auto found = transfers_.find(handle);
            if (found == transfers_.end())
                continue;
            std::unique_ptr<Transfer> transfer = std::move(found->second);
            transfers_.erase(found);
            if (result == CURLE_OK) {
                transfer->done(std::move(transfer->body.bytes));
            } else {
                transfer->done(std::nullopt);
            }
        }
    }

    const DownloadLimits limits_;
    curl_common::Multi multi_;
    std::mutex mutex_;
    std::vector<Request> incoming_;
    bool stopping_ = false;
    // Only the loop's thread touches these.
    std::map<CURL*, std::unique_ptr<Transfer>> transfers_;
    std::thread thread_;
};

Downloader::Downloader(DownloadLimits limits) : limits_(limits) {}

Downloader::~Downloader() = default;

void Downloader::fetch(std::string url, std::string ca_file, Done done) {
    Request request{std::move(url), std::move(ca_file), std::move(done)};
    std::lock_guard lock(mutex_);
    if (!loop_) {
        curl_common::Multi multi = curl_common::make_multi();
        if (!multi) {
            // Without libcurl no download can succeed.
            request.done(std::nullopt);
            return;
        }
        loop_ = std::make_unique<Loop>(limits_, std::move(multi));
    }
    loop_->push(std::move(request));
}

}  // namespace images
