// The link list reader alone, over the stations of a fixed station list, followed by the link
// sort. Input: the link list.
#define HOP_FUZZ_LINK_LIST 1
#include "station_list_fuzz.cc"
