// The floor of a build run, for bench/hopbuild_bench.sh: what any builder of the fast-load file
// has to do at least. It reads both lists whole, writes a file of the given size beside them to
// a temporary name, flushes it to disk, closes it and renames it into place.
// Usage: hopbuild_floor STATION_LIST LINK_LIST OUTPUT SIZE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

size_t ReadWhole(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path);
    std::exit(1);
  }
  static char buffer[65536];
  size_t total = 0;
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(n);
  ::close(fd);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s STATIONS LINKS OUTPUT SIZE\n", argv[0]);
    return 2;
  }
  size_t read = ReadWhole(argv[1]) + ReadWhole(argv[2]);
  std::vector<char> bytes(std::strtoul(argv[4], nullptr, 10), static_cast<char>(read & 0x7F));
  std::string temp = std::string(argv[3]) + ".floorXXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    std::perror(temp.c_str());
    return 1;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      std::perror("write");
      return 1;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), argv[3]) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
