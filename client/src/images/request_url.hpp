#pragma once

#include <string>
#include <string_view>

namespace images {

// The url a tag names, as a URL parser reads it: C0 controls and blanks at either
// end dropped, and tabs and line breaks inside removed. Tags are typed and pasted by
// people, who leave a blank before the closing bracket or a line break in a long
// url; libcurl takes the text as it is and refuses those. The cache keeps the text of
// the tag; only the request goes here. Anything else that is not a url stays as it
// is and fails as one.
std::string request_url(std::string_view tagged);

}  // namespace images
