/*
 * Pads each field with zeros to a minimum width and checks no ranges, so a month of 0 prints as
 * "00".
 */
#include "ui/history_view/full_time.hpp"

namespace history_view {

QString format_full_time(const protocol::Timestamp& t) {
    return QString::asprintf("%04d.%02d.%02d kl %02d:%02d:%02d", static_cast<int>(t.year),
                             static_cast<int>(t.month), static_cast<int>(t.day),
                             static_cast<int>(t.hour), static_cast<int>(t.minute),
                             static_cast<int>(t.second));
}

}  // namespace history_view
