#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace images {

// One match of the inline picture pattern <image:([^>]+)> in a text.
struct TagMatch {
    std::size_t begin = 0;  // offset of '<'
    std::size_t end = 0;    // one past '>'
    std::string_view url;   // the captured text between "<image:" and '>'
};

// The matches from left to right, each search starting where the previous one ended.
std::vector<TagMatch> find_tags(std::string_view text);

// The text with every tag removed (nothing else changed).
std::string remove_tags(std::string_view text);

// A downloaded picture: its bytes, size and pixels (defined in image_decode.hpp; uses
// Qt Gui).
class Picture;
// A handle made from a downloaded body; an undecodable body gives a handle that
// draws as nothing.
using ImageHandle = std::shared_ptr<const Picture>;
// Handles by url exactly as written in the tag.
using ImageCache = std::unordered_map<std::string, ImageHandle>;

// The urls of `content`'s tags that have no handle in `cache`, in tag order,
// once per occurrence.
std::vector<std::string> urls_to_fetch(std::string_view content, const ImageCache& cache);

}  // namespace images
