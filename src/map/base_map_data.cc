// The compact base map, compiled in by the assembler from the file that the build converted
// (HOP_BASE_MAP_FILE); without it hopmap draws no base map.
#include <string_view>

namespace hop {

#ifdef HOP_BASE_MAP_FILE
__asm__(
    ".pushsection .rodata\n"
    ".balign 16\n"
    ".globl hop_base_map_begin\n"
    "hop_base_map_begin:\n"
    ".incbin \"" HOP_BASE_MAP_FILE
    "\"\n"
    ".globl hop_base_map_end\n"
    "hop_base_map_end:\n"
    ".popsection\n");
extern "C" const char hop_base_map_begin[];
extern "C" const char hop_base_map_end[];

std::string_view BuiltInBaseMapBytes() {
  return std::string_view(hop_base_map_begin,
                          static_cast<size_t>(hop_base_map_end - hop_base_map_begin));
}
#else
std::string_view BuiltInBaseMapBytes() { return {}; }
#endif

}  // namespace hop
