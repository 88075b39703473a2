// The one writer interface of all output, and the console writer that converts code page 437
// to the character set of the user's locale, in this one place.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace hop {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Text in code page 437.
  virtual void Write(std::string_view text) = 0;
  virtual void Flush() {}
};

// Collects what is written, unconverted; for tests and for building texts.
class StringSink : public OutputSink {
 public:
  void Write(std::string_view text) override { data += text; }
  std::string data;
};

// How console text is encoded: the raw code page 437 bytes, or a table to another charset.
class ConsoleCharset {
 public:
  // From LC_ALL / LC_CTYPE / LANG: CP437 or IBM437 gives raw bytes; the C and POSIX locales and
  // UTF-8 locales give UTF-8 (converted without iconv); another charset is used when iconv knows
  // it, else UTF-8.
  static ConsoleCharset FromEnvironment();
  static ConsoleCharset Named(std::string_view charset);  // "UTF-8", "CP437", "ISO-8859-1", ...

  bool raw() const { return raw_; }
  const std::string& name() const { return name_; }
  // Code page 437 text to this charset; unconvertible characters become "?".
  std::string FromCp437(std::string_view text) const;
  // The same, put at the end of out.
  void AppendFromCp437(std::string_view text, std::string& out) const;
  // Text in this charset to code page 437; unconvertible characters become "?".
  std::string ToCp437(std::string_view text) const;

 private:
  struct Tables {
    std::array<std::string, 256> text;       // code page 437 byte to this charset
    std::array<char32_t, 256> codePoints{};  // code page 437 byte to its code point
    std::array<bool, 256> same{};            // the byte is itself in this charset (text[c] == c)
    bool asciiSame = false;                  // so are all of 0 to 127
  };
  bool raw_ = false;
  bool utf8_ = false;  // UTF-8: converted here, without iconv
  std::string name_ = "UTF-8";
  // Shared by the copies (the console writer and its error writer hold one each); none when raw.
  std::shared_ptr<const Tables> tables_;
};

// Writes each text at once to a file descriptor (standard error) through the charset. A failed
// write is ignored: there is nowhere left to report it.
class ErrorWriter : public OutputSink {
 public:
  explicit ErrorWriter(ConsoleCharset charset, int fd = 2);
  void Write(std::string_view text) override;

 private:
  int fd_;
  ConsoleCharset charset_;
};

// Writes to a file descriptor (standard output) through the charset. A failed write throws the
// "Runtime error" report. From then on what is written (that report: the failure ends the
// program) goes to standard error, since the failed output cannot carry it.
class ConsoleWriter : public OutputSink {
 public:
  ConsoleWriter(int fd, ConsoleCharset charset, int errorFd = 2);
  ~ConsoleWriter() override;
  void Write(std::string_view text) override;
  void Flush() override;

 private:
  int fd_;
  ConsoleCharset charset_;
  std::string pending_;
  ErrorWriter errors_;
  bool failed_ = false;
};

}  // namespace hop
