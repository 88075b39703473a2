// The bytes of html_page.css and html_page.js, taken in by the assembler from the files the build
// names (HOP_PAGE_STYLE_FILE, HOP_PAGE_SCRIPT_FILE; src/map/html_page.cmake).
#include "map/html_page_assets.h"

namespace hop {

__asm__(
    ".pushsection .rodata\n"
    ".globl hop_page_style_begin\n"
    "hop_page_style_begin:\n"
    ".incbin \"" HOP_PAGE_STYLE_FILE
    "\"\n"
    ".globl hop_page_style_end\n"
    "hop_page_style_end:\n"
    ".globl hop_page_script_begin\n"
    "hop_page_script_begin:\n"
    ".incbin \"" HOP_PAGE_SCRIPT_FILE
    "\"\n"
    ".globl hop_page_script_end\n"
    "hop_page_script_end:\n"
    ".popsection\n");
extern "C" const char hop_page_style_begin[];
extern "C" const char hop_page_style_end[];
extern "C" const char hop_page_script_begin[];
extern "C" const char hop_page_script_end[];

std::string_view HtmlPageStyle() {
  return std::string_view(hop_page_style_begin,
                          static_cast<size_t>(hop_page_style_end - hop_page_style_begin));
}

std::string_view HtmlPageScript() {
  return std::string_view(hop_page_script_begin,
                          static_cast<size_t>(hop_page_script_end - hop_page_script_begin));
}

}  // namespace hop
