// Reads DOS text files line by line: a carriage return, a carriage return and line feed, or a
// lone line feed end a line; Ctrl-Z ends the file; at most 255 characters of a line are kept and
// the rest of a longer line is skipped. A line of valid UTF-8 with multi-byte characters is
// converted to code page 437 first (common/utf8_line.h). A UTF-8 byte order mark (EF BB BF) at the
// very start of the file is dropped, as editors write it for "UTF-8 with BOM".
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace hop {

inline constexpr size_t kMaxLineLength = 255;

// What the reading of a line met, for the list checker.
struct LineFacts {
  bool cut = false;        // more than 255 characters: the rest was skipped
  bool utf8 = false;       // read as UTF-8 and converted
  int unmapped = 0;        // UTF-8 characters without a code page 437 form, read as "?"
  bool mixedUtf8 = false;  // UTF-8 characters beside bytes that are no UTF-8: read as code page 437
  bool byteOrderMark = false;  // the first line of the file, whose byte order mark was dropped
};

// A text file opened once to be read from its beginning as often as needed: always the file as it
// was when opened, whatever takes its name later. A failed open keeps its errno for the readers.
// A copy holds the same open file (a duplicate descriptor).
class HeldTextFile {
 public:
  HeldTextFile() = default;
  HeldTextFile(const HeldTextFile& other) { *this = other; }
  HeldTextFile& operator=(const HeldTextFile& other);
  ~HeldTextFile() { Close(); }

  // Opens the file with the checks of TextFileReader::Open; returns 0 or the errno value.
  int Open(const std::string& path);
  // Reads the held file from its beginning (the descriptor stays the held file's); returns 0 or
  // the errno value of the held file's failed open.
  int Open(const HeldTextFile& file);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int error() const { return error_; }  // of the last Open; 0 when none failed
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

class TextFileReader {
 public:
  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  ~TextFileReader();

  // Opens the file; returns 0 or the errno value. A directory cannot be opened (EISDIR); a
  // pipe, socket or device counts as no file (ENOENT), since it may block or never end.
  int Open(const std::string& path);
  // Reads the held file from its beginning (the descriptor stays the held file's); returns 0 or
  // the errno value of the held file's failed open.
  int Open(const HeldTextFile& file);
  // True when no character is left, or the next one is Ctrl-Z.
  bool AtEnd();
  // The next line without its line end (empty at the end of the file). A failed read throws the
  // "Runtime error" report.
  std::string ReadLine();
  // The same into line, whose memory is used again.
  void ReadLine(std::string& line);
  // The same without a copy: the line stays valid until the next call of ReadLine, ReadLineView
  // or AtEnd (it may lie in the reader's buffer).
  std::string_view ReadLineView();
  // What the reading of the last line met.
  const LineFacts& lastLine() const { return facts_; }
  // The offset in the file of the next byte to be read (of the Ctrl-Z when AtEnd stopped there).
  off_t position() {
    SkipLineFeedAfterCr();
    return offset_ - static_cast<off_t>(len_ - pos_);
  }
  void Close();

 private:
  void Start(int fd, bool owned, const std::string& path);
  int Peek();  // next byte or -1 at the end
  void Fill();
  // A line feed right after a carriage return belongs to that line's end. After a carriage
  // return that ends the buffer it is looked for only when the next byte is needed, so that the
  // line in the buffer stays where it is until then.
  void SkipLineFeedAfterCr();
  // The one place where the bytes of a line are final, every line given out passes here: the
  // UTF-8 step and the cut to 255 characters. `raw`: the line's first bytes (up to
  // kMaxLineBytes), `bytes` the length of the whole line; `high` false when no byte of it is
  // 0x80 or more.
  std::string_view FinishLine(std::string_view raw, size_t bytes, bool high);

  int fd_ = -1;
  bool owned_ = false;
  off_t offset_ = 0;  // of the next read
  std::string path_;
  char buffer_[65536];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
  bool crEnded_ = false;      // the last line ended with a carriage return at the buffer's end
  bool markDropped_ = false;  // a byte order mark was dropped and no line has been given out yet
  std::string line_;          // a line that went on beyond the buffer, or that was converted
  LineFacts facts_;
};

}  // namespace hop
