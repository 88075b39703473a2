// The web page's styles and script, kept as source files of their own (html_page.css,
// html_page.js) and compiled into hopmap, so that the page it writes needs nothing beside it.
#pragma once
#include <string_view>

namespace hop {

std::string_view HtmlPageStyle();
std::string_view HtmlPageScript();

}  // namespace hop
