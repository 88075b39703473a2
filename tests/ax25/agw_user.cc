// A radio user for the air test and the air benchmark: a station on a software TNC's AGW port
// that connects to a call, waits for each prompt, types its lines and expects to be
// disconnected after the last one. Everything the station received goes to the transcript
// file; the times go to standard output, one "name milliseconds" a line:
//   connect_ms      from the connect request to the link being up
//   first_byte_ms   for each line: from sending it to the first byte of the answer
//   dialogue_ms     from the connect request to the disconnect after the last line
// Usage: agw_user --agw PORT --call CALL --to CALL --prompt TEXT --transcript FILE
//                 [--timeout SECONDS] LINE...
// Exit status 0 when the whole dialogue ran, 1 otherwise (the reason on standard error).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/agw_frame.h"

namespace {

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

class Station {
 public:
  Station(int port, std::string call, std::string to, int64_t deadline)
      : call_(std::move(call)), to_(std::move(to)), deadline_(deadline) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail("no TNC on the port");
  }
  [[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "agw_user: %s\n", why.c_str());
    std::exit(1);
  }
  void Send(char kind, const std::string& data = "") {
    hop::AgwFrame f{0,
                    kind,
                    static_cast<uint8_t>(kind == 'D' ? hop::kAgwPidText : 0),
                    call_,
                    kind == 'X' ? "" : to_,
                    data};
    std::string bytes = hop::EncodeAgwFrame(f);
    if (send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
      Fail("the TNC went away");
  }
  // The next frame, or the end of the run at the deadline.
  hop::AgwFrame Next() {
    while (true) {
      hop::DecodedAgwFrame d = hop::DecodeAgwFrame(rx_);
      if (d.status == hop::AgwStatus::kBad) Fail("a frame from the TNC that cannot be");
      if (d.status == hop::AgwStatus::kFrame) {
        rx_.erase(0, d.used);
        return d.frame;
      }
      int left = static_cast<int>(deadline_ - NowMs());
      if (left <= 0) Fail("time is up; received so far: " + got);
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[8192];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) Fail("the TNC closed the connection");
      rx_.append(buf, static_cast<size_t>(n));
    }
  }
  std::string got;

 private:
  int fd_ = -1;
  std::string call_, to_, rx_;
  int64_t deadline_;
};

}  // namespace

int main(int argc, char** argv) {
  int port = 0, timeout = 120;
  std::string call, to, prompt, transcript;
  std::vector<std::string> lines;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--agw")
      port = std::atoi(value().c_str());
    else if (a == "--call")
      call = value();
    else if (a == "--to")
      to = value();
    else if (a == "--prompt")
      prompt = value();
    else if (a == "--transcript")
      transcript = value();
    else if (a == "--timeout")
      timeout = std::atoi(value().c_str());
    else
      lines.push_back(a);
  }
  if (port <= 0 || call.empty() || to.empty() || prompt.empty() || transcript.empty()) {
    std::fprintf(stderr,
                 "usage: agw_user --agw PORT --call CALL --to CALL --prompt TEXT "
                 "--transcript FILE [--timeout SECONDS] LINE...\n");
    return 2;
  }
  Station s(port, call, to, NowMs() + int64_t{timeout} * 1000);
  s.Send('X');
  hop::AgwFrame f = s.Next();
  while (f.Kind != 'X') f = s.Next();
  if (f.Data[0] != 1) s.Fail("the TNC refuses the call " + call);

  int64_t start = NowMs();
  s.Send('C');
  bool up = false, down = false;
  int64_t sentAt = 0;
  bool waitingFirst = false;
  size_t next = 0;
  // Each frame moves the dialogue on: link up, data (a prompt: the next line), disconnect.
  while (!down) {
    f = s.Next();
    if (f.Kind == 'C') {
      if (up) s.Fail("the link was set up again");
      up = true;
      std::printf("connect_ms %lld\n", static_cast<long long>(NowMs() - start));
    } else if (f.Kind == 'D' && up) {
      if (waitingFirst) {
        std::printf("first_byte_ms %lld\n", static_cast<long long>(NowMs() - sentAt));
        waitingFirst = false;
      }
      s.got += f.Data;
      if (s.got.ends_with(prompt) && next < lines.size()) {
        s.Send('D', lines[next++] + "\r");
        sentAt = NowMs();
        waitingFirst = true;
      }
    } else if (f.Kind == 'd') {
      down = true;
    }
  }
  std::ofstream(transcript, std::ios::binary) << s.got;
  if (!up) s.Fail("no link: " + f.Data);
  if (next < lines.size() || waitingFirst) s.Fail("disconnected in the middle of the dialogue");
  std::printf("dialogue_ms %lld\n", static_cast<long long>(NowMs() - start));
  return 0;
}
