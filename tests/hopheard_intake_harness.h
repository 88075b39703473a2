// Helpers of hopheard's intake tests: frames written out byte by byte in hexadecimal, KISS
// framing done here by hand (not by the program's own code), and the database read with SQL.
#pragma once
#include <sqlite3.h>

#include <sstream>
#include <string>

#include "host_harness.h"

namespace hop::test {

// "a2 a2 62" -> the bytes.
inline std::string Hex(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string b; in >> b;) out += static_cast<char>(std::stoi(b, nullptr, 16));
  return out;
}

// A KISS data frame: FEND, the command byte (port << 4), FEND and FESC escaped, FEND.
inline std::string Kiss(const std::string& ax25, int port = 0, int command = 0) {
  std::string out = "\xC0";
  out += static_cast<char>(port << 4 | command);
  for (char c : ax25) {
    if (c == '\xC0')
      out += "\xDB\xDC";
    else if (c == '\xDB')
      out += "\xDB\xDD";
    else
      out += c;
  }
  return out + "\xC0";
}

// The rows of a query, each "a|b|c" and a line feed; NULL is "-". Errors as "error: ...".
inline std::string Sql(const std::string& db, const std::string& query) {
  sqlite3* h = nullptr;
  std::string out;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    out = std::string("error: ") + sqlite3_errmsg(h);
    sqlite3_close(h);
    return out;
  }
  sqlite3_busy_timeout(h, 5000);
  char* message = nullptr;
  auto row = [](void* o, int n, char** values, char**) {
    std::string& s = *static_cast<std::string*>(o);
    for (int i = 0; i < n; ++i) s += std::string(i ? "|" : "") + (values[i] ? values[i] : "-");
    s += "\n";
    return 0;
  };
  if (sqlite3_exec(h, query.c_str(), row, &out, &message) != SQLITE_OK) {
    out = std::string("error: ") + (message ? message : "?");
    sqlite3_free(message);
  }
  sqlite3_close(h);
  return out;
}

// Everything the database holds but the capture table, in a fixed order: what two runs that
// heard the same must agree on.
inline std::string DumpHeard(const std::string& db) {
  return Sql(db,
             "SELECT 'station', * FROM station ORDER BY call;"
             "SELECT 'link', * FROM link ORDER BY call_a, call_b;"
             "SELECT 'tally', * FROM tally ORDER BY kind;");
}

// "" when both texts are equal, else their first line that differs, each side's.
inline std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::istringstream g(got), w(want);
  std::string a, b;
  for (int line = 1;; ++line) {
    bool moreG = static_cast<bool>(std::getline(g, a)),
         moreW = static_cast<bool>(std::getline(w, b));
    if (!moreG) a = "(end)";
    if (!moreW) b = "(end)";
    if (a != b || (!moreG && !moreW))
      return "line " + std::to_string(line) + ": got " + a + ", want " + b;
  }
}

}  // namespace hop::test
