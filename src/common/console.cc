/*
 * Converts between code page 437, the encoding the sinks take, and the character set of the
 * console, and writes the result to file descriptors. Unless the bytes stay raw, Named builds a
 * table for the 256 byte values, so that output needs only lookups; the way back searches the code
 * points of the same table. ConsoleWriter collects converted bytes and writes them in larger
 * pieces, while ErrorWriter writes at once. After a failed write ConsoleWriter hands its text to
 * its own ErrorWriter.
 */
#include "common/console.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/program_exit.h"
#include "common/utf8_line.h"

namespace hop {
namespace {

// Drops case and punctuation so that spellings compare equal: "ibm-437" gives "IBM437".
std::string Normalized(std::string_view charset) {
  std::string result;
  for (char c : charset) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) result += c;
  }
  return result;
}

bool IsCp437(std::string_view charset) {
  std::string n = Normalized(charset);
  return n == "CP437" || n == "IBM437" || n == "437";
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converts text with an open converter; every character that cannot be converted becomes "?".
std::string Convert(iconv_t cd, std::string_view text) {
  if (cd == kNoConverter) return std::string(text);
  // Puts the converter back into its initial state, since an earlier text may have left it in a
  // shifted one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string result;
  std::vector<char> in(text.begin(), text.end());
  char* inp = in.data();
  size_t inleft = in.size();
  char out[256];
  while (inleft > 0) {
    char* outp = out;
    size_t outleft = sizeof out;
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    result.append(out, static_cast<size_t>(outp - out));
    if (r == static_cast<size_t>(-1)) {
      // Only out is full: what it held is already in result, and iconv has moved inp past what it
      // used, so the next round goes on with an empty buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one byte of input and put "?" in its place.
      ++inp;
      --inleft;
      result += '?';
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return result;
}

// Decodes text into code points with an open converter to UTF-32LE; every byte that does not
// begin a convertible character becomes one "?".
std::u32string DecodeToCodePoints(iconv_t cd, std::string_view text) {
  std::u32string result;
  if (cd == kNoConverter) {
    for (char c : text) result += static_cast<unsigned char>(c) < 128 ? char32_t(c) : U'?';
    return result;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> in(text.begin(), text.end());
  char* inp = in.data();
  size_t inleft = in.size();
  char out[1024];
  while (inleft > 0) {
    char* outp = out;
    size_t outleft = sizeof out;
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    size_t produced = static_cast<size_t>(outp - out);
    // UTF-32LE gives four bytes per character, low byte first: E4 00 00 00 is U+00E4. The buffer
    // size is a multiple of four, so no character is split between rounds.
    for (size_t i = 0; i + 4 <= produced; i += 4) {
      auto b = [&](size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(out[i + k]));
      };
      result += b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
    }
    // errno counts only when iconv returned -1; a full buffer just takes another round.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ++inp;
      --inleft;
      result += U'?';
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return result;
}

// Owns one converter for the span of a conversion table's construction.
struct Converter {
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != kNoConverter) iconv_close(cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t cd;
};

bool IconvKnows(const std::string& charset) {
  iconv_t cd = iconv_open(charset.c_str(), "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

}  // namespace

ConsoleCharset ConsoleCharset::Named(std::string_view charset) {
  ConsoleCharset result;
  if (IsCp437(charset)) {
    result.raw_ = true;
    result.name_ = "CP437";
    return result;
  }
  // name keeps the caller's spelling for iconv, while n serves only for comparing.
  std::string name(charset);
  std::string n = Normalized(charset);
  // Plain ASCII names count as UTF-8, of which ASCII is a subset. The iconv trial comes last, so
  // the names listed here never open a converter.
  if (n.empty() || n == "UTF8" || n == "ANSIX341968" || n == "ASCII" || n == "USASCII" ||
      !IconvKnows(name))
    name = "UTF-8";
  result.name_ = name;
  auto tables = std::make_shared<Tables>();
  if (name == "UTF-8") {
    result.utf8_ = true;
    for (int c = 0; c < 256; ++c) {
      tables->codePoints[c] = Cp437CodePoint(static_cast<unsigned char>(c));
      AppendUtf8(tables->codePoints[c], tables->text[c]);
    }
  } else {
    Converter toCharset(name.c_str(), "CP437");
    Converter toCodePoints("UTF-32LE", "CP437");
    for (int c = 0; c < 256; ++c) {
      char byte = static_cast<char>(c);
      tables->text[c] = Convert(toCharset.cd, std::string_view(&byte, 1));
      std::u32string cp = DecodeToCodePoints(toCodePoints.cd, std::string_view(&byte, 1));
      // A table slot holds one code point, so any other result counts as unknown.
      tables->codePoints[c] = cp.size() == 1 ? cp[0] : U'?';
    }
  }
  for (int c = 0; c < 256; ++c)
    tables->same[c] = tables->text[c].size() == 1 && tables->text[c][0] == static_cast<char>(c);
  // Lets AppendFromCp437 test only the high bits; a charset that moves even one ASCII byte, such
  // as an EBCDIC one, must take the bytewise path.
  tables->asciiSame =
      std::all_of(tables->same.begin(), tables->same.begin() + 128, [](bool same) { return same; });
  result.tables_ = std::move(tables);
  return result;
}

ConsoleCharset ConsoleCharset::FromEnvironment() {
  const char* locale = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      locale = v;
      break;
    }
  }
  std::string_view name = locale ? locale : "";
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return Named("UTF-8");
  std::string_view charset = name.substr(dot + 1);
  // Cuts a modifier: "UTF-8@euro" leaves "UTF-8". Without "@" find gives npos and the whole rest
  // stays.
  charset = charset.substr(0, charset.find('@'));
  return Named(charset);
}

std::string ConsoleCharset::FromCp437(std::string_view text) const {
  std::string result;
  AppendFromCp437(text, result);
  return result;
}

void ConsoleCharset::AppendFromCp437(std::string_view text, std::string& out) const {
  if (raw_) {
    out += text;
    return;
  }
  if (!tables_) return;
  // Runs of bytes that stay as they are (ASCII, in most charsets) go in at once: a report of
  // many thousand lines is mostly such runs.
  out.reserve(out.size() + text.size() + text.size() / 8);
  const Tables& t = *tables_;
  size_t at = 0;
  while (at < text.size()) {
    size_t run = at;
    if (t.asciiSame) {
      // Eight bytes at a time while none has its high bit set.
      for (uint64_t w; run + 8 <= text.size(); run += 8) {
        // memcpy reads eight bytes from any address, without the alignment a cast pointer would
        // need.
        std::memcpy(&w, text.data() + run, 8);
        // Leaves run at the start of this group; the loop below then finds the exact byte, three
        // further on when the group begins with "abc" and 0x84.
        if (w & 0x8080808080808080ull) break;
      }
    }
    while (run < text.size() && t.same[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text.data() + at, run - at);
    // run is at the end when the text closes with unchanged bytes; otherwise this converts the one
    // byte that stopped the run and steps over it.
    if (run < text.size()) out += t.text[static_cast<unsigned char>(text[run++])];
    at = run;
  }
}

std::string ConsoleCharset::ToCp437(std::string_view text) const {
  if (raw_) return std::string(text);
  // Character by character, so that one character that code page 437 lacks gives one "?",
  // however many bytes it took.
  std::string result;
  if (!tables_) return result;
  // Searches from 0 up, so the lowest byte wins if two share a code point, and "?" stays when none
  // has it.
  auto add = [&](char32_t cp) {
    char byte = '?';
    for (int c = 0; c < 256; ++c) {
      if (tables_->codePoints[c] == cp) {
        byte = static_cast<char>(c);
        break;
      }
    }
    result += byte;
  };
  if (utf8_) {
    // A byte that begins no valid sequence gives one "?", as iconv's converter would.
    for (size_t at = 0; at < text.size();) {
      char32_t cp;
      size_t length = DecodeUtf8(text, at, cp);
      add(length == 0 ? U'?' : cp);
      at += length == 0 ? 1 : length;
    }
    return result;
  }
  Converter toCodePoints("UTF-32LE", name_.c_str());
  for (char32_t cp : DecodeToCodePoints(toCodePoints.cd, text)) add(cp);
  return result;
}

ErrorWriter::ErrorWriter(ConsoleCharset charset, int fd) : fd_(fd), charset_(std::move(charset)) {}

void ErrorWriter::Write(std::string_view text) {
  std::string bytes = charset_.FromCp437(text);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// charset_ is declared before errors_ and so is copied before the parameter is moved from;
// swapping the two members would leave charset_ with a moved-from value.
ConsoleWriter::ConsoleWriter(int fd, ConsoleCharset charset, int errorFd)
    : fd_(fd), charset_(charset), errors_(std::move(charset), errorFd) {}

ConsoleWriter::~ConsoleWriter() {
  // Flush can throw, and an exception leaving a destructor would end the program through
  // std::terminate.
  try {
    Flush();
  } catch (...) {
  }
}

void ConsoleWriter::Write(std::string_view text) {
  if (failed_) return errors_.Write(text);
  charset_.AppendFromCp437(text, pending_);
  // The limit counts converted bytes, and one long text can take pending_ far beyond it, as a text
  // is not split.
  if (pending_.size() >= 8192) Flush();
}

void ConsoleWriter::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before other calls can change it. pending_ is emptied and failed_ set
      // before the throw, so that the destructor's Flush does not try the same bytes again and the
      // report of the failure goes to errors_.
      int err = errno;
      pending_.clear();
      failed_ = true;
      ThrowRuntimeError(err, "write", "standard output");
    }
    // write may take only part of the bytes; the next round sends the rest.
    done += static_cast<size_t>(n);
  }
  pending_.clear();
}

}  // namespace hop
