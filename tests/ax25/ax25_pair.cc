// Two radio stations on one machine, for the air test and the air benchmark: two software TNCs
// (direwolf) whose transmit audio goes, through ALSA's `file` device, into a FIFO each; two
// relay threads here play each FIFO in real time (10 ms datagrams, silence between
// transmissions, as a cable from a sound card would) into the other TNC's UDP audio input.
//
// Usage: ax25_pair RUNDIR. Writes RUNDIR/kiss-ports (the KISS TCP ports of the two TNCs, "A B")
// and then RUNDIR/agw-ports ("HOSTPORT USERPORT") once both TNCs' AGW and KISS ports accept
// connections; runs until SIGTERM or SIGINT, until the process that started it
// ends, or until a TNC dies (status 1). The TNCs' own output is in RUNDIR/tnc-a.log and
// RUNDIR/tnc-b.log.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;                // ARATE of both TNCs
constexpr size_t kChunk = kRate / 100 * 2;  // 10 ms of 16-bit mono: 882 bytes
constexpr size_t kPrebuffer = 3 * kChunk;   // a transmission starts with 30 ms queued
std::atomic<bool> stopping{false};

// A port that is free now, below the range the system hands out for outgoing connections
// (the TNC takes port numbers up to 49151 only).
int FreePort(int type) {
  static unsigned seed = static_cast<unsigned>(getpid() ^ time(nullptr));
  for (int tries = 0; tries < 200; ++tries) {
    int port = 20000 + static_cast<int>(rand_r(&seed) % 12000);
    int s = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (free) return port;
  }
  return 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Fill(std::string text, const std::string& key, int value) {
  for (size_t at; (at = text.find(key)) != std::string::npos;)
    text.replace(at, key.size(), std::to_string(value));
  return text;
}

void Add(timespec& t, long ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
}

// One direction of the cable: the FIFO a TNC transmits into, played out to the other's port at
// a quarter of full scale (full scale is far too loud for the receiver).
void Relay(int fifo, int port) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string queued;
  size_t at = 0;
  bool playing = false;
  int waited = 0;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  char buf[65536];
  while (!stopping) {
    ssize_t n;
    while ((n = read(fifo, buf, sizeof buf)) > 0) queued.append(buf, static_cast<size_t>(n));
    size_t have = queued.size() - at;
    if (!playing && have >= 2 && (have >= kPrebuffer || ++waited >= 3)) playing = true;
    std::string packet(kChunk, '\0');
    if (playing) {
      size_t take = std::min(kChunk, have & ~size_t{1});  // whole samples only
      for (size_t i = 0; i + 1 < take; i += 2) {
        int16_t v = static_cast<int16_t>(static_cast<uint8_t>(queued[at + i]) |
                                         static_cast<uint8_t>(queued[at + i + 1]) << 8);
        v = static_cast<int16_t>(v / 4);
        packet[i] = static_cast<char>(v & 0xFF);
        packet[i + 1] = static_cast<char>(v >> 8 & 0xFF);
      }
      at += take;
      if (queued.size() - at < 2) {
        playing = false;
        waited = 0;
      }
      if (at > (1 << 20) || at == queued.size()) {
        queued.erase(0, at);
        at = 0;
      }
    }
    sendto(s, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    Add(next, 10000000L);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > next.tv_sec + 1) next = now;  // far behind (the machine stalled): start anew
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  close(s);
}

pid_t StartTnc(const std::string& run, const std::string& name) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int log = open((run + "/" + name + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  dup2(log, 1);
  dup2(log, 2);
  if (chdir(run.c_str()) != 0) _exit(126);
  std::string alsa = "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:" + run + "/asound.conf";
  putenv(alsa.data());
  std::string conf = run + "/" + name + ".conf";
  execlp("direwolf", "direwolf", "-t", "0", "-c", conf.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ax25_pair RUNDIR\n");
    return 2;
  }
  std::string run = argv[1];
  // A test that is killed takes the pair with it.
  pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 1;
  std::string source = HOP_SOURCE_DIR "/tests/ax25/";
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGCHLD);
  sigprocmask(SIG_BLOCK, &mask, nullptr);

  int audioA = FreePort(SOCK_DGRAM), audioB = FreePort(SOCK_DGRAM);
  int agwA = FreePort(SOCK_STREAM), agwB = FreePort(SOCK_STREAM);
  int kissA = FreePort(SOCK_STREAM), kissB = FreePort(SOCK_STREAM);
  std::string alsa;
  int fifos[2];
  const char* names[2] = {"a_tx.fifo", "b_tx.fifo"};
  const char* pcms[2] = {"toB", "toA"};
  for (int i = 0; i < 2; ++i) {
    std::string path = run + "/" + names[i];
    if (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
      std::perror(path.c_str());
      return 1;
    }
    // Held open for reading and writing: a TNC never blocks opening its audio output, and the
    // relay never sees an end.
    fifos[i] = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    fcntl(fifos[i], F_SETPIPE_SZ, 1 << 20);
    alsa += std::string("pcm.") + pcms[i] + " {\n  type file\n  slave.pcm \"null\"\n  file \"" +
            path + "\"\n  format \"raw\"\n}\n";
  }
  std::ofstream(run + "/asound.conf") << alsa;
  struct {
    const char* name;
    int audio, agw, kiss;
  } tncs[2] = {{"tnc-a", audioA, agwA, kissA}, {"tnc-b", audioB, agwB, kissB}};
  for (const auto& t : tncs) {
    std::string conf = ReadAll(source + t.name + ".conf");
    conf = Fill(Fill(Fill(conf, "@AUDIO@", t.audio), "@AGW@", t.agw), "@KISS@", t.kiss);
    std::ofstream(run + "/" + t.name + ".conf") << conf;
  }
  // A transmits into a_tx.fifo, which B hears; B into b_tx.fifo, which A hears.
  std::thread toB(Relay, fifos[0], audioB), toA(Relay, fifos[1], audioA);
  pid_t pids[2] = {StartTnc(run, "tnc-a"), StartTnc(run, "tnc-b")};

  int status = 0;
  bool listening = false;
  for (int i = 0; i < 100 && !listening; ++i) {
    usleep(100000);
    listening = Accepts(agwA) && Accepts(agwB) && Accepts(kissA) && Accepts(kissB);
  }
  if (listening) {
    std::ofstream(run + "/kiss-ports.tmp") << kissA << " " << kissB << "\n";
    rename((run + "/kiss-ports.tmp").c_str(), (run + "/kiss-ports").c_str());
    std::ofstream(run + "/agw-ports.tmp") << agwA << " " << agwB << "\n";
    rename((run + "/agw-ports.tmp").c_str(), (run + "/agw-ports").c_str());
  } else {
    std::fprintf(stderr, "ax25_pair: the TNCs' TCP ports do not answer; see %s/tnc-?.log\n",
                 run.c_str());
    status = 1;
  }
  while (status == 0) {
    siginfo_t info;
    int sig = sigwaitinfo(&mask, &info);
    if (sig == SIGCHLD) {
      bool died = false;
      for (pid_t& p : pids)
        if (p > 0 && waitpid(p, nullptr, WNOHANG) == p) {
          p = -1;
          died = true;
        }
      if (!died) continue;
      std::fprintf(stderr, "ax25_pair: a TNC ended; see %s/tnc-?.log\n", run.c_str());
      status = 1;
    } else if (sig == SIGTERM || sig == SIGINT) {
      break;
    }
  }
  // The TNCs first: a TNC whose FIFO has no reader dies at its next transmission.
  for (pid_t p : pids)
    if (p > 0) kill(p, SIGTERM);
  for (pid_t p : pids) {
    if (p <= 0) continue;
    for (int i = 0; i < 30 && waitpid(p, nullptr, WNOHANG) == 0; ++i) usleep(100000);
    if (kill(p, SIGKILL) == 0) waitpid(p, nullptr, 0);
  }
  stopping = true;
  toB.join();
  toA.join();
  return status;
}
