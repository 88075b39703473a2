// Reads DOS text files line by line: a carriage return, a carriage return and line feed, or a
// lone line feed end a line; Ctrl-Z ends the file; at most 255 characters of a line are kept and
// the rest of a longer line is skipped.
#pragma once
#include <string>

namespace hop {

inline constexpr size_t kMaxLineLength = 255;

class TextFileReader {
 public:
  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  ~TextFileReader();

  // Opens the file; returns 0 or the errno value. A directory cannot be opened (EISDIR); a
  // pipe, socket or device counts as no file (ENOENT), since it may block or never end.
  int Open(const std::string& path);
  // True when no character is left, or the next one is Ctrl-Z.
  bool AtEnd();
  // The next line without its line end (empty at the end of the file). A failed read throws the
  // "Runtime error" report.
  std::string ReadLine();
  // The same into line, whose memory is used again.
  void ReadLine(std::string& line);
  void Close();

 private:
  int Peek();  // next byte or -1 at the end
  void Fill();

  int fd_ = -1;
  std::string path_;
  char buffer_[65536];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
};

}  // namespace hop
