// The memory yardstick of the viewer benchmark: a minimal C++ program that reads Hopwatch.FST
// whole into memory and prints its size.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  std::ifstream in(argc > 1 ? argv[1] : "Hopwatch.FST", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("%zu\n", bytes.size());
  return bytes.empty() ? 1 : 0;
}
