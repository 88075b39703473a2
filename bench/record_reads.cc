// The cost the frequency search cannot avoid: one open, read and close of Hopwatch.FST for each
// of its station records, and nothing else. Prints the time in microseconds.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "Hopwatch.FST";
  int records = argc > 2 ? std::atoi(argv[2]) : 2500;
  unsigned char record[48];
  auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < records; ++n) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    if (::pread(fd, record, sizeof record, 4 + 48 * n) != sizeof record) return 1;
    ::close(fd);
  }
  auto end = std::chrono::steady_clock::now();
  std::printf("%.0f\n", std::chrono::duration<double, std::micro>(end - start).count());
  return 0;
}
