// The code tables of station and link records: the letters the list readers recognise, the
// two-letter forms the list writers write, and the words the viewer shows.
#pragma once
#include <cstdint>
#include <string_view>

namespace hop {

// Readers get the remaining text of a line, whose first one or two characters decide the code.
uint8_t StationStatusFromLetters(std::string_view text);  // O P T D I, else 6
uint8_t LinkStatusFromLetters(std::string_view text);     // O P T D W I, else 0
uint8_t TypeFromLetters(std::string_view text);           // DI M L G DX W T U, else 15
uint8_t SoftwareFromLetters(std::string_view text);       // else 17
uint8_t HardwareFromLetters(std::string_view text);       // else 8

// Two-letter written forms; a code outside the table gives two blanks.
std::string_view StatusWritten(uint8_t code);
std::string_view TypeWritten(uint8_t code);
std::string_view SoftwareWritten(uint8_t code);
std::string_view HardwareWritten(uint8_t code);

// Words of the station report. The software word differs between console and remote form.
std::string_view StationStatusWord(uint8_t code);  // "(in Betrieb)" ... or empty
std::string_view TypeWord(uint8_t code);           // "Digipeater" ... "Unbekannt"
std::string_view SoftwareWord(uint8_t code, bool remote);
std::string_view HardwareWord(uint8_t code);
// Status words of a link line ("  in Betrieb " ...), empty for any other code.
std::string_view LinkStatusWord(uint8_t code);

}  // namespace hop
