/*
 * Gives the line style, colour and symbol for a status or type code, from tables indexed by code.
 * The index functions send codes beyond a table to its last entry, so the lookups stay within
 * bounds.
 */
#include "map/map_styles.h"

namespace hop {

const LinkStyle kLinkStyles[] = {
    {"in Betrieb", "#1a7f37", 2, ""},   {"geplant", "#8c8c8c", 1.5, "7 5"},
    {"im Test", "#e08a00", 2, "2 3"},   {"defekt", "#cc2222", 1.5, "7 5"},
    {"per Draht", "#6a3d9a", 3.5, ""},  {"instabil", "#a0522d", 2, "2 3"},
    {"unbekannt", "#bbbbbb", 1, "1 2"},
};

// Must keep the same order as kSymbolShapes, since StationStyleIndex serves both tables.
const StationStyle kStationStyles[] = {
    {"Digipeater", "#1f5fbf"},    {"Mailbox", "#c0392b"},      {"Link-Digi", "#16a085"},
    {"Gateway", "#8e44ad"},       {"Cluster-Node", "#d35400"}, {"Wetter-Stn", "#b7950b"},
    {"TCP/IP-Server", "#2c3e50"}, {"Unbekannt", "#7f8c8d"},
};

// Codes 0 to 5 are their own index; 6 and above, such as 9, give 6, "unbekannt".
int LinkStyleIndex(uint8_t status) { return status <= 5 ? status : 6; }
int StationStyleIndex(uint8_t type) { return type <= 7 ? type : 7; }

// Symbols centred on 0,0, one per station type.
const char* const kSymbolShapes[] = {
    "<circle r=\"6\"/>",
    "<rect x=\"-5.5\" y=\"-5.5\" width=\"11\" height=\"11\"/>",
    "<path d=\"M0-7L7 0L0 7L-7 0Z\"/>",
    "<path d=\"M0-7L6.5 5L-6.5 5Z\"/>",
    "<path d=\"M0 7L6.5-5L-6.5-5Z\"/>",
    "<path d=\"M-2.5-7h5v4.5h4.5v5h-4.5v4.5h-5v-4.5h-4.5v-5h4.5Z\"/>",
    "<rect x=\"-7\" y=\"-4.5\" width=\"14\" height=\"9\" rx=\"2\"/>",
    "<circle r=\"4.5\"/>",
};

const LinkStyle& LinkStyleFor(uint8_t status) { return kLinkStyles[LinkStyleIndex(status)]; }
const StationStyle& StationStyleFor(uint8_t type) {
  return kStationStyles[StationStyleIndex(type)];
}

const char* StationSymbolShape(uint8_t type) { return kSymbolShapes[StationStyleIndex(type)]; }

}  // namespace hop
