/*
 * Fills a chat store with demo members, channels and messages dated back from one fixed moment.
 * The members come first, since every message needs an author; their password hashes are computed
 * in parallel and stored one by one. Messages then go through one helper that rotates the authors,
 * and within each channel they are posted oldest first.
 */
#include "seed.hpp"

#include <future>
#include <string_view>
#include <utility>
#include <vector>

#include "local_time.hpp"
#include "secrets.hpp"

namespace devserver {

namespace {

using namespace std::chrono_literals;

// Shared by all channels, so the rotation runs on from one to the next: with authors alice, bob,
// carol and dave, the five messages in general end with alice again and random starts with bob.
// The list must never be empty, as the turn is taken modulo its size.
struct Seeder {
    ChatStore& store;
    const SeedSettings& settings;
    std::vector<protocol::UserDetails> authors;
    std::size_t turn = 0;

    void say(std::int64_t channel, std::chrono::minutes ago, const std::string& content) {
        const auto& author = authors[turn++ % authors.size()];
        // Derived from the text, so a message built with image() is marked without its caller
        // having to say so.
        const auto ref = content.find(picture_host_placeholder) != std::string::npos
                             ? PictureHostRef::Placeholder
                             : PictureHostRef::None;
        store.post(channel, author, local_timestamp(settings.now - ago), content, ref);
    }
};

std::string image(std::string_view name) {
    return "<image:" + std::string(picture_host_placeholder) + "/images/" + std::string(name) + ">";
}

constexpr std::chrono::minutes days(int n) {
    return std::chrono::hours(24 * n);
}

}  // namespace

void seed_demo(ChatStore& store, Accounts& accounts, const SeedSettings& settings) {
    Seeder s{store, settings, {settings.demo_user}};
    // Each hash takes a good part of a second: they are made side by side.
    std::vector<std::pair<std::string, std::future<PasswordHash>>> others;
    for (std::string_view name : {"bob", "carol", "dave"}) {
        // A demo user with one of these names already has an account; going on would give it a
        // random password and list it twice as an author.
        if (name != settings.demo_user.username) {
            // The async policy forces a thread for each hash; the default one could put the work
            // off until get() and run them in turn. Hashing must therefore be callable from
            // several threads at once.
            others.emplace_back(name, std::async(std::launch::async, [&accounts] {
                                    return accounts.hash(new_password());
                                }));
        }
    }
    // Stored on this thread in list order, so the rotation does not depend on which hash is ready
    // first. A failed hash throws here, from get().
    for (auto& [name, hash] : others) {
        const std::int64_t id = accounts.set_password_hash(name, hash.get());
        s.authors.push_back({.user_id = id, .username = name, .admin = false});
    }

    auto general = store.create_channel("general").id;
    s.say(general, days(3) + 5h, "Welcome to n00bs demo! This is the general channel.");
    s.say(general, days(3) + 4h, "Hi everyone 👋");
    s.say(general, days(2) + 2h, "Alt+j and Alt+k step through the channels.");
    s.say(general, days(1) + 30min, "Pictures are in #pictures, a long scroll in #long-history.");
    s.say(general, 2h, "Anyone around today?");

    auto random = store.create_channel("random").id;
    s.say(random, days(2) + 7h, "Random thought: tabs or spaces?");
    s.say(random, days(2) + 6h, "Spaces. Four of them.");
    s.say(random, 45min, "Line one\nLine two\n\tand an indented third");

    auto pictures = store.create_channel("pictures").id;
    s.say(pictures, days(2) + 3h, "Look " + image("cat.png") + " nice");
    s.say(pictures, days(2) + 1h,
          "Two at once: " + image("icon.png") + " and " + image("banner.png"));
    s.say(pictures, days(1) + 8h, "This one is gone: " + image("missing.png"));
    s.say(pictures, days(1) + 2h, "A big one " + image("landscape.png"));
    s.say(pictures, 3h,
          "A long message that wraps: the picture host draws its pictures when it starts, so "
          "every run serves the same four images, and the client downloads each one the first "
          "time a message names it. A picture its host answers with an error page, as the one "
          "that is gone, is kept like any other and drawn as an empty slot; only one that "
          "cannot be downloaded at all keeps its loading image. " +
              image("cat.png") + " The text goes on after the picture for a few more words.");

    auto svenska = store.create_channel("svenska").id;
    s.say(svenska, days(1) + 4h, "Hej! Hur är läget?");
    s.say(svenska, days(1) + 3h, "Bra, tack. Åäö och ÅÄÖ fungerar fint.");

    store.create_channel("empty");

    if (settings.many == 0) {
        return;
    }
    auto long_history = store.create_channel("long-history").id;
    // Counts down so that the oldest is posted first: with 5000, "Message 1 of 5000" is 5000
    // minutes old and the last one 1 minute.
    for (std::size_t i = settings.many; i > 0; --i) {
        s.say(long_history, std::chrono::minutes(i),
              "Message " + std::to_string(settings.many - i + 1) + " of " +
                  std::to_string(settings.many));
    }
}

}  // namespace devserver
