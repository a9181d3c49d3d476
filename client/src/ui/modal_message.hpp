#pragma once

#include <string>
#include <variant>

namespace ui {

namespace create_channel_modal {
struct ChannelNameChanged {
    std::string text;
};
struct Create {};
struct Cancel {};
// Messages of the create-channel form.
using Message = std::variant<ChannelNameChanged, Create, Cancel>;
}  // namespace create_channel_modal

}  // namespace ui
