// Load for hophost (benchmark, not a test): USERS users at once on 127.0.0.1:PORT, each running
// SESSIONS whole dialogues one after the other (connect, call sign, the dialogue's lines, quit).
// One thread polls every connection, so the client itself adds no waiting of its own.
//
// The dialogue file holds one step a line, "LINE<TAB>END": the line the user types and the text
// that ends its answer. Prints the sessions per second and the 50th and 99th percentile of the
// time from a user's line to the end of its answer (the call-sign line, which may wait for a free
// viewer, is not counted).
//
// Usage: host_load PORT USERS SESSIONS DIALOGUE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Step {
  std::string line, end;
};

struct User {
  int fd = -1;
  int call = 0;
  int sessions = 0;  // done
  size_t step = 0;   // the step whose answer is awaited; 0: the call-sign prompt
  bool asked = false;
  std::string got;  // since the last line
  double sent = 0;
};

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void Send(User& u, const std::string& line) {
  std::string bytes = line + "\r\n";
  if (send(u.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    std::fprintf(stderr, "send failed\n");
    std::exit(1);
  }
  u.got.clear();
  u.sent = Now();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: host_load PORT USERS SESSIONS DIALOGUE\n");
    return 2;
  }
  int port = std::atoi(argv[1]), users = std::atoi(argv[2]), sessions = std::atoi(argv[3]);
  std::vector<Step> steps;
  std::ifstream f(argv[4]);
  for (std::string line; std::getline(f, line);) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) steps.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  if (steps.empty()) return 2;

  std::vector<double> answers;
  std::vector<User> u(static_cast<size_t>(users));
  double start = Now();
  for (int i = 0; i < users; ++i) {
    u[i].call = i;
    u[i].fd = Connect(port);
  }
  int running = users;
  while (running > 0) {
    std::vector<pollfd> fds;
    std::vector<int> who;
    for (int i = 0; i < users; ++i)
      if (u[i].fd >= 0) {
        fds.push_back({u[i].fd, POLLIN, 0});
        who.push_back(i);
      }
    if (poll(fds.data(), fds.size(), 30000) <= 0) {
      std::fprintf(stderr, "no answer for 30 seconds\n");
      return 1;
    }
    for (size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      User& x = u[who[k]];
      char buf[65536];
      ssize_t n = read(x.fd, buf, sizeof buf);
      if (n <= 0) {
        // The host closes after the farewell of the last step, and only then.
        if (x.step + 1 != steps.size()) {
          std::fprintf(stderr, "user %d: closed at step %zu: %s\n", x.call, x.step, x.got.c_str());
          return 1;
        }
        if (x.step > 0) answers.push_back(Now() - x.sent);
        close(x.fd);
        x.fd = -1;
        if (++x.sessions == sessions) {
          --running;
        } else {
          x.fd = Connect(port);
          x.step = 0;
          x.asked = false;
          x.got.clear();
        }
        continue;
      }
      x.got.append(buf, static_cast<size_t>(n));
      if (!x.asked) {
        if (x.got.find("Rufzeichen eingeben: ") == std::string::npos) continue;
        if (x.got.find("Zu viele") != std::string::npos) {
          std::fprintf(stderr, "user %d refused\n", x.call);
          return 1;
        }
        x.asked = true;
        char call[16];
        std::snprintf(call, sizeof call, "QQ8L%02d", x.call % 100);
        Send(x, call);
        continue;
      }
      if (x.step + 1 == steps.size()) continue;  // the farewell; the close follows
      if (x.got.find(steps[x.step].end) == std::string::npos) continue;
      if (x.step > 0) answers.push_back(Now() - x.sent);
      ++x.step;
      Send(x, steps[x.step].line);
    }
  }
  double seconds = Now() - start;
  std::sort(answers.begin(), answers.end());
  auto pct = [&](double p) {
    return answers[std::min(answers.size() - 1, static_cast<size_t>(p * answers.size()))] * 1e3;
  };
  std::printf("%d %.3f %.3f %.3f\n", users * sessions, users * sessions / seconds, pct(0.5),
              pct(0.99));
  return 0;
}
