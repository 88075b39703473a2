/*
 * Gives fuzz runs a private directory of data files and runs the builder over it. The directory is
 * made once per process and shared by all the helpers, so files from one input stay there for the
 * next unless they are overwritten or removed. Writing a file renews its time stamp, so the
 * helpers that need a fixed age set it after the last write. Checks fail by aborting, which a
 * fuzzer records as a crash.
 */
#include "fuzz_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "builder/builder_run.h"
#include "common/console.h"
#include "common/memory_budget.h"

namespace hop::fuzz {
namespace {

struct Scratch {
  Scratch() {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/hopfuzz.XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable copy that ends in a zero byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) std::abort();
    dir = std::string(name.data()) + "/";
  }
  // Runs at normal process exit; abort() skips it, so the directory of a failing input stays on
  // disk. The error_code overload keeps a failed removal from throwing out of the destructor.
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
  // The stream is flushed and closed on return, so a time stamp set afterwards is not overwritten
  // by a late write.
  std::ofstream f(ScratchDir() + name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, the same as an empty file.
std::string ReadScratchFile(const std::string& name) {
  std::ifstream f(ScratchDir() + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void RemoveScratchFile(const std::string& name) { ::unlink((ScratchDir() + name).c_str()); }

std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t parts) {
  std::string input(reinterpret_cast<const char*>(data), size);
  const std::string separator = "\n====\n";
  std::vector<std::string> result;
  size_t pos = 0;
  // Stops one piece short, so the last piece keeps any further separators: with parts = 2,
  // "a\n====\nb\n====\nc" gives "a" and "b\n====\nc".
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

// QQ0DD has two lines, so six lines name five calls.
std::string NetworkStations() {
  return "QQ0AA    ,0,OK,9301,DI,FN,RM,  438.200,  1200,QQ1AA ,JO40AA,Aheim,Digi am Berg\r\n"
         "QQ0BB    ,0,TE,9302,MB,DB,PC,         ,  9600,QQ1BB ,JO41BB,Bdorf,Box\r\n"
         "QQ0CC    ,7,DF,9303,LN,TN,TN,  144.800,  1200,QQ1CC ,JO42CC,Cstadt,Knoten\r\n"
         "QQ0DD    ,1,OK,9304,GW,IP,UX,  430.000, 19200,QQ1DD ,JO43DD,Dweiler,Gateway\r\n"
         "QQ0DD    ,2,OK,9304,GW,IP,UX,  439.000,  9600,QQ2DD ,JO43DD,Dweiler,Zweiter\r\n"
         "QQ0EE    ,0,OK,9305,DI,FN,RM,  438.200,  1200,QQ1EE ,JN59EE,Eheim,Digi\r\n";
}

// The links form a ring QQ0AA, QQ0BB, QQ0DD, QQ0CC with QQ0EE attached to QQ0DD, so QQ0AA reaches
// QQ0DD by two ways.
std::string NetworkLinks() {
  return "QQ0AA    ,QQ0BB    ,OK,9301,  9600\r\n"
         "QQ0AA    ,QQ0CC    ,TE,9302,  1200\r\n"
         "QQ0BB    ,QQ0DD    ,WI,9303,  9600\r\n"
         "QQ0CC    ,QQ0DD    ,PL,9304, 19200\r\n"
         "QQ0DD    ,QQ0EE    ,OK,9305,  1200\r\n";
}

void SetScratchMtime(const std::string& name, long seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, (ScratchDir() + name).c_str(), times, 0);
}

void WriteNetworkLists() {
  WriteScratchFile("Hopwatch.STN", NetworkStations());
  WriteScratchFile("Hopwatch.LNK", NetworkLinks());
  SetScratchMtime("Hopwatch.STN", 1000);
  SetScratchMtime("Hopwatch.LNK", 1000);
}

void BuildNetwork() {
  WriteNetworkLists();
  DataDirPlaces places;
  places.digidata = ScratchDir();
  MemoryBudget budget(1 << 20);
  StringSink out;
  // The lists are fixed, so a failed build here cannot be the fuzzed input's doing.
  if (BuilderMain({}, places, budget, out) != 0) std::abort();
  SetScratchMtime("Hopwatch.FST", 2000);
}

DataFiles ScratchFiles() {
  DataFiles f;
  f.DataDir = ScratchDir();
  f.StationFileName = f.DataDir + "Hopwatch.STN";
  f.LinkFileName = f.DataDir + "Hopwatch.LNK";
  return f;
}

void WriteViewerData(const std::string& fast, const std::string& stations) {
  WriteScratchFile("Hopwatch.FST", fast);
  WriteScratchFile("Hopwatch.STN", stations);
  WriteScratchFile("Hopwatch.LNK", "");
  SetScratchMtime("Hopwatch.STN", 1000);
  SetScratchMtime("Hopwatch.LNK", 1000);
  SetScratchMtime("Hopwatch.FST", 2000);
}

// The caller must have put the lists in place; only the update file is written here.
int RunUpdate(const std::string& updateText) {
  WriteScratchFile("update.txt", updateText);
  std::string name = ScratchDir() + "update.txt";
  DataDirPlaces places;
  places.digidata = ScratchDir();
  MemoryBudget budget(40000);
  StringSink out;
  int status = BuilderMain({{name}, {name}}, places, budget, out);
  // Checked before the status is returned, so failed runs must clean up too.
  RequireNoTemporaryFiles();
  return status;
}

void RequireNoTemporaryFiles() {
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir())) {
    // Matches ".tmp" anywhere in a name, so no scratch file of a target may contain it.
    if (entry.path().filename().string().find(".tmp") != std::string::npos) std::abort();
  }
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // Without a final line feed the rest is the last word; empty lines in between are kept, so
    // "a\n\nb\n" gives "a", "" and "b".
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

}  // namespace hop::fuzz
