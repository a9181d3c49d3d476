/*
 * Makes a selection's text only when a paste asks for it, finding the two ends in the channel
 * again at that moment, and offers it as plain text alone.
 */
#include "ui/history_view/selection_offer.hpp"

#include <QLatin1String>
#include <utility>

using namespace history;

namespace history_view {

namespace {

const QLatin1String plain_text("text/plain");

}  // namespace

SelectionOffer::SelectionOffer(const ChannelMessages& messages, Selection selection,
                               std::weak_ptr<const bool> alive)
    : messages_(&messages), selection_(selection), alive_(std::move(alive)) {}

QStringList SelectionOffer::formats() const {
    return {plain_text};
}

bool SelectionOffer::hasFormat(const QString& mime_type) const {
    return mime_type == plain_text;
}

QVariant SelectionOffer::retrieveData(const QString& mime_type, QMetaType /*type*/) const {
    // Checked before messages_ is read: once alive_ has expired the channel may be gone, and the
    // answer is an empty QVariant.
    const std::shared_ptr<const bool> alive = alive_.lock();
    if (!alive || mime_type != plain_text) {
        return {};
    }
    const std::optional<SelectionRange> range = selection_.resolve(*messages_);
    return range ? QVariant(selected_text(*messages_, *range)) : QVariant();
}

}  // namespace history_view
