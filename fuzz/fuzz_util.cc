#include "fuzz_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace hop::fuzz {
namespace {

struct Scratch {
  Scratch() {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/hopfuzz.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) std::abort();
    dir = std::string(name.data()) + "/";
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

}  // namespace

const std::string& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

void WriteScratchFile(const std::string& name, const std::string& bytes) {
  std::ofstream f(ScratchDir() + name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RemoveScratchFile(const std::string& name) { ::unlink((ScratchDir() + name).c_str()); }

std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t parts) {
  std::string input(reinterpret_cast<const char*>(data), size);
  const std::string separator = "\n====\n";
  std::vector<std::string> result;
  size_t pos = 0;
  while (result.size() + 1 < parts) {
    size_t next = input.find(separator, pos);
    if (next == std::string::npos) break;
    result.push_back(input.substr(pos, next - pos));
    pos = next + separator.size();
  }
  result.push_back(input.substr(pos));
  result.resize(parts);
  return result;
}

}  // namespace hop::fuzz
