#pragma once

#include <cstddef>
#include <variant>

namespace ui {
// What the chat input reports beyond its edits: the arrow keys, Escape, the cursor after
// an edit and a click in the list of names.
namespace chat_input {
// Up: an older sent line, or the entry above in the list of names.
struct Older {};
// Down: back towards the typed line, or the entry below in the list of names.
struct Newer {};
// Sent after each edit: where the cursor stands, as a byte offset into the text.
struct Edited {
    std::size_t cursor = 0;
};
// Escape: the list of names closes.
struct Dismiss {};
// A click on an entry of the list of names.
struct TakeName {
    std::size_t index = 0;
};
using Message = std::variant<Older, Newer, Edited, Dismiss, TakeName>;
}  // namespace chat_input

}  // namespace ui
