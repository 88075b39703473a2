// Writes a capture of KISS frames as a TNC on a busy packet-radio channel would record it: a
// network of nodes whose NODES broadcasts come in several frames of up to 11 entries, now and
// then a nodes poll, ID and APRS-like beacons (some through digipeaters), and connected-mode
// traffic between users and nodes (SABM, UA, I frames with text, RR, DISC). The frames are
// encoded here from the layouts, independently of hopheard's decoder. Deterministic for a seed.
//
// Usage: heard_capture FRAMES [SEED [NODES]] > capture.kiss
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

uint64_t state = 88172645463325252ULL;
uint32_t Next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<uint32_t>(state >> 16);
}
uint32_t Below(uint32_t n) { return Next() % n; }

std::string CallBytes(const std::string& call, int ssid, bool last, bool bit7) {
  std::string b;
  for (size_t i = 0; i < 6; ++i) b += static_cast<char>((i < call.size() ? call[i] : ' ') << 1);
  b += static_cast<char>((bit7 ? 0x80 : 0) | 0x60 | ssid << 1 | (last ? 1 : 0));
  return b;
}

struct Station {
  std::string call;
  int ssid = 0;
  std::string alias;
};

std::string Address(const Station& to, const Station& from, const std::vector<Station>& via) {
  std::string a = CallBytes(to.call, to.ssid, false, true);
  a += CallBytes(from.call, from.ssid, via.empty(), false);
  for (size_t i = 0; i < via.size(); ++i)
    a += CallBytes(via[i].call, via[i].ssid, i + 1 == via.size(), i == 0);
  return a;
}

void Kiss(std::string& out, const std::string& frame) {
  out += '\xC0';
  out += '\0';
  for (char c : frame) {
    if (c == '\xC0')
      out += "\xDB\xDC";
    else if (c == '\xDB')
      out += "\xDB\xDD";
    else
      out += c;
  }
  out += '\xC0';
}

std::string Alias(uint32_t n) {
  static const char* const words[] = {"BERG", "TAL", "NORD", "SUED", "OST", "WEST", "DIGI", "KNOT"};
  std::string a = std::string(words[n % 8]) + std::to_string(n % 97);
  return a.substr(0, 6);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: heard_capture FRAMES [SEED [NODES]]\n");
    return 2;
  }
  long frames = std::atol(argv[1]);
  if (argc > 2) state ^= static_cast<uint64_t>(std::atoll(argv[2])) * 0x9E3779B97F4A7C15ULL;
  int nodeCount = argc > 3 ? std::atoi(argv[3]) : 300;
  if (nodeCount < 3) nodeCount = 3;
  std::vector<Station> nodes, users;
  for (int i = 0; i < nodeCount; ++i)
    nodes.push_back({"QQ" + std::to_string(i % 10) + std::string(1, 'A' + i / 260 % 26) +
                         std::string(1, 'A' + i / 10 % 26) + "N",
                     0, Alias(static_cast<uint32_t>(i))});
  for (int i = 0; i < nodeCount * 4; ++i)
    users.push_back({"QQ" + std::to_string(i % 10) + std::string(1, 'A' + i / 10 % 26) +
                         std::string(1, 'A' + i / 260 % 26) + std::string(1, 'A' + i % 7),
                     static_cast<int>(Below(16)), ""});
  // Each node hears a few neighbours directly.
  std::vector<std::vector<int>> heard(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    heard[i].push_back(static_cast<int>((i + 1) % nodes.size()));
    heard[i].push_back(static_cast<int>((i + nodes.size() - 1) % nodes.size()));
    for (int k = 0; k < 2; ++k) heard[i].push_back(static_cast<int>(Below(nodeCount)));
  }
  const Station nodesCall{"NODES", 0, ""}, id{"ID", 0, ""}, beacon{"BEACON", 0, ""};
  std::string out;
  out.reserve(1 << 22);
  long written = 0;
  auto emit = [&](const std::string& frame) {
    Kiss(out, frame);
    ++written;
    if (out.size() > (1 << 21)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  while (written < frames) {
    uint32_t kind = Below(100);
    if (kind < 8) {
      // A node's table: its neighbours directly, other nodes through them, 11 entries a frame.
      size_t n = Below(nodeCount);
      const Station& s = nodes[n];
      std::vector<std::string> entries;
      for (int h : heard[n])
        entries.push_back(CallBytes(nodes[h].call, 0, false, false) +
                          (nodes[h].alias + "      ").substr(0, 6) +
                          CallBytes(nodes[h].call, 0, false, false) +
                          static_cast<char>(150 + Below(100)));
      size_t far = 10 + Below(30);
      for (size_t k = 0; k < far; ++k) {
        const Station& d = nodes[Below(nodeCount)];
        const Station& via = nodes[heard[n][Below(static_cast<uint32_t>(heard[n].size()))]];
        entries.push_back(CallBytes(d.call, 0, false, false) + (d.alias + "      ").substr(0, 6) +
                          CallBytes(via.call, 0, false, false) + static_cast<char>(Below(150)));
      }
      for (size_t at = 0; at < entries.size() && written < frames; at += 11) {
        std::string f = Address(nodesCall, s, {}) + "\x03\xCF\xFF" + (s.alias + "      ").substr(0, 6);
        for (size_t k = at; k < entries.size() && k < at + 11; ++k) f += entries[k];
        emit(f);
      }
    } else if (kind < 9) {
      emit(Address(nodesCall, nodes[Below(nodeCount)], {}) + "\x03\xCF\xFE" + "POLL  ");
    } else if (kind < 20) {
      // Beacons, a third of them through one or two digipeaters.
      const Station& from = Below(2) ? nodes[Below(nodeCount)] : users[Below(nodeCount * 4)];
      std::vector<Station> via;
      for (uint32_t k = Below(3) == 0 ? 1 + Below(2) : 0; k > 0; --k)
        via.push_back(nodes[Below(nodeCount)]);
      std::string text = "=4810.00N/01130.00E# " + from.call + " Digipeater und Mailbox, QRV 438.300";
      emit(Address(Below(2) ? id : beacon, from, via) + "\x03\xF0" + text.substr(0, 20 + Below(40)));
    } else {
      // A user's session with a node: connect, I frames both ways with RR, disconnect.
      const Station& u = users[Below(nodeCount * 4)];
      const Station& n = nodes[Below(nodeCount)];
      uint32_t step = Below(10);
      if (step == 0) {
        emit(Address(n, u, {}) + "\x3F");  // SABM, poll
      } else if (step == 1) {
        emit(Address(u, n, {}) + "\x73");  // UA, final
      } else if (step < 7) {
        std::string text = "Hallo, hier ist " + u.call + ", bitte die Liste der Links\r";
        for (uint32_t k = Below(4); k > 0; --k) text += "Zeile mit etwas Text fuer den Benutzer\r";
        bool up = Below(2);
        emit(Address(up ? n : u, up ? u : n, {}) +
             static_cast<char>((Below(8) << 5) | (Below(8) << 1)) + "\xF0" + text.substr(0, 20 + Below(100)));
      } else if (step < 9) {
        emit(Address(u, n, {}) + static_cast<char>((Below(8) << 5) | 0x01));  // RR
      } else {
        emit(Address(n, u, {}) + "\x53");  // DISC, poll
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::ferror(stdout) ? 1 : 0;
}
