// Shared by the fuzz targets: a scratch data directory in memory (/dev/shm when there is one)
// and the splitting of one input into several files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hop::fuzz {

// The process's scratch directory, ending in "/"; created on first use, emptied at exit.
const std::string& ScratchDir();
void WriteScratchFile(const std::string& name, const std::string& bytes);
void RemoveScratchFile(const std::string& name);

// Splits the input at each occurrence of the separator line "\n====\n" into at most `parts`
// pieces (missing pieces are empty).
std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t parts);

}  // namespace hop::fuzz
