#include "images/downloader.hpp"

#include <sys/resource.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <map>

#include "http/curl_common.hpp"
#include "images/download_options.hpp"
#include "images/request_url.hpp"

namespace images {
namespace {

using Clock = std::chrono::steady_clock;

// The transfers at once shared among hosts, and the most one host may have.
constexpr std::size_t shared_transfers = 64;
constexpr std::size_t most_per_host = 8;
// A paused transfer goes on once this much is free of holds and decodes.
constexpr std::size_t room_to_go_on = std::size_t{256} << 10;
// With every body paused this long, the largest goes on past the budget.
constexpr auto stuck_after = std::chrono::milliseconds(300);

// The host a url names, as the text from its start to the end of the authority
// (scheme, user, host and port): transfers are shared among these. A url without
// "://" is a host of its own; it fails at once.
std::string host_of(const std::string& url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos) {
        return url;
    }
    const std::size_t end = url.find_first_of("/?#", scheme_end + 3);
    std::string host = url.substr(0, end);
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

// Every host waiting has a connection of its own, so the most transfers at once follow
// the descriptors the process may open, half of them left to the rest of the program.
std::size_t most_transfers() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 512;
    }
    return std::max<std::size_t>(shared_transfers, static_cast<std::size_t>(limit.rlim_cur) / 2);
}

}  // namespace

// The multi handle and the thread that alone drives it; other threads only queue
// requests and wake it.
class Downloader::Loop {
  public:
    Loop(DownloadLimits limits, std::shared_ptr<PictureBudget> budget, curl_common::Multi multi)
        : limits_(limits),
          budget_(std::move(budget)),
          multi_(std::move(multi)),
          most_transfers_(most_transfers()) {
        CURLM* m = multi_.get();
        // The per-host limit is libcurl's as well; the total is shared out here.
        curl_multi_setopt(m, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(most_per_host));
        curl_multi_setopt(m, CURLMOPT_MAXCONNECTS, static_cast<long>(shared_transfers));
        curl_multi_setopt(m, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
        thread_ = std::thread([this] { run(); });
    }

    // Joining first makes it safe to touch transfers_ here. A callback must not destroy the
    // Downloader, as the thread would then join itself.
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
        // A wake-up sent before the loop reaches its poll is not lost: that poll returns at once
        // instead of waiting up to 1000 ms.
        curl_multi_wakeup(multi_.get());
    }

  private:
    struct Transfer {
        curl_common::Easy easy;
        Body body;
        Done done;
        std::string host;
        char error[CURL_ERROR_SIZE] = {};
    };
    struct Host {
        std::deque<Request> waiting;
        std::size_t running = 0;
    };

    void run() {
        while (true) {
            std::vector<Request> requests;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    return;
                }
                requests.swap(incoming_);
            }
            for (Request& request : requests) {
                std::string host = host_of(request.url);
                hosts_[host].waiting.push_back(std::move(request));
            }
            start_waiting();
            int running = 0;
            curl_multi_perform(multi_.get(), &running);
            const bool finished = finish_done();
            const bool any_paused = go_on_with_paused();
            if (finished) {
                // Their places go to the downloads waiting, at once.
                continue;
            }
            // Wakes for socket activity, for libcurl's own timers and for new requests;
            // paused bodies look for room as other threads free it.
            curl_multi_poll(multi_.get(), nullptr, 0, any_paused ? 50 : 1000, nullptr);
        }
    }

    // Shares the transfers among the hosts with downloads waiting or running, taking
    // the hosts in turn from where the last pass ended.
    void start_waiting() {
        if (hosts_.empty()) {
            return;
        }
        const std::size_t share =
            std::clamp<std::size_t>(shared_transfers / hosts_.size(), 1, most_per_host);
        auto it = hosts_.upper_bound(last_host_);
        for (std::size_t visited = 0, count = hosts_.size();
             visited < count && transfers_.size() < most_transfers_; ++visited) {
            if (it == hosts_.end()) {
                it = hosts_.begin();
            }
            Host& host = it->second;
            while (!host.waiting.empty() && host.running < share &&
                   transfers_.size() < most_transfers_) {
                Request request = std::move(host.waiting.front());
                host.waiting.pop_front();
                start(it->first, std::move(request));
            }
            last_host_ = it->first;
            it = host.waiting.empty() && host.running == 0 ? hosts_.erase(it) : std::next(it);
        }
    }

    void start(const std::string& host, Request request) {
        auto transfer = std::make_unique<Transfer>();
        transfer->easy =
            curl_common::make_easy(request_url(request.url), request.ca_file, transfer->error);
        if (!transfer->easy) {
            request.done(std::nullopt, {});
            return;
        }
        CURL* handle = transfer->easy.get();
        if (budget_) {
            transfer->body.hold = budget_->hold(0);
        }
        set_download_options(handle, limits_, transfer->body);
        transfer->done = std::move(request.done);
        transfer->host = host;
        if (curl_multi_add_handle(multi_.get(), handle) != CURLM_OK) {
            transfer->done(std::nullopt, {});
            return;
        }
        ++hosts_[host].running;
        transfers_.emplace(handle, std::move(transfer));
    }

    // True when some transfer finished.
    bool finish_done() {
        bool finished = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* handle = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi_.get(), handle);
            auto found = transfers_.find(handle);
            if (found == transfers_.end()) {
                continue;
            }
            std::unique_ptr<Transfer> transfer = std::move(found->second);
            transfers_.erase(found);
            finished = true;
            if (auto host = hosts_.find(transfer->host); host != hosts_.end()) {
                --host->second.running;
            }
            if (result == CURLE_OK) {
                transfer->done(std::move(transfer->body.bytes), std::move(transfer->body.hold));
            } else {
                transfer->done(std::nullopt, {});
            }
        }
        return finished;
    }

    // Lets paused transfers go on while there is room; true when some stay paused.
    bool go_on_with_paused() {
        std::vector<Transfer*> paused;
        bool overdrawn = false;
        for (auto& [handle, transfer] : transfers_) {
            if (transfer->body.paused) {
                paused.push_back(transfer.get());
            }
            overdrawn = overdrawn || transfer->body.overdraft;
        }
        if (paused.empty()) {
            stuck_since_.reset();
            return false;
        }
        const auto now = Clock::now();
        bool went_on = false;
        for (Transfer* transfer : paused) {
            if (budget_->committed() + room_to_go_on > budget_->capacity()) {
                break;
            }
            went_on = go_on(*transfer) || went_on;
        }
        if (went_on || overdrawn) {
            stuck_since_.reset();
        } else if (!stuck_since_) {
            stuck_since_ = now;
        } else if (now - *stuck_since_ >= stuck_after) {
            // Holds fill the budget and none frees: the body nearest its end, as far as
            // can be told, goes on alone.
            Transfer* largest = *std::max_element(
                paused.begin(), paused.end(), [](const Transfer* a, const Transfer* b) {
                    return a->body.bytes.size() < b->body.bytes.size();
                });
            largest->body.overdraft = true;
            go_on(*largest);
            stuck_since_.reset();
        }
        return std::any_of(transfers_.begin(), transfers_.end(),
                           [](const auto& item) { return item.second->body.paused; });
    }

    // Unpauses `transfer`; libcurl hands it what it kept at once, which may pause it
    // again. True when it stayed going.
    static bool go_on(Transfer& transfer) {
        transfer.body.paused = false;
        curl_easy_pause(transfer.easy.get(), CURLPAUSE_CONT);
        return !transfer.body.paused;
    }

    const DownloadLimits limits_;
    const std::shared_ptr<PictureBudget> budget_;
    curl_common::Multi multi_;
    const std::size_t most_transfers_;
    std::mutex mutex_;
    std::vector<Request> incoming_;
    bool stopping_ = false;
    // Only the loop's thread touches these.
    std::map<CURL*, std::unique_ptr<Transfer>> transfers_;
    std::map<std::string, Host> hosts_;
    std::string last_host_;
    std::optional<Clock::time_point> stuck_since_;
    std::thread thread_;
};

Downloader::Downloader(DownloadLimits limits, std::shared_ptr<PictureBudget> budget)
    : limits_(limits), budget_(std::move(budget)) {}

Downloader::~Downloader() = default;

void Downloader::fetch(std::string url, std::string ca_file, Done done) {
    Request request{std::move(url), std::move(ca_file), std::move(done)};
    std::lock_guard lock(mutex_);
    if (!loop_) {
        curl_common::Multi multi = curl_common::make_multi();
        if (!multi) {
            // Without libcurl no download can succeed.
            request.done(std::nullopt, {});
            return;
        }
        loop_ = std::make_unique<Loop>(limits_, budget_, std::move(multi));
    }
    loop_->push(std::move(request));
}

}  // namespace images
