/*
 * Turns the command line into a set of options and at most one error message, and holds the help
 * text for those options. The parser walks the words from left to right; small lambdas fetch and
 * check an option's value, and the first error ends the walk. Rules that involve several options
 * are applied after the loop, so the order in which options were given does not matter to them.
 * Nothing is opened or printed here; that is left to the caller. The help text is written by hand,
 * so a new option or a changed range has to be entered in both places.
 */
#include "host/host_options.h"

#include <charconv>

#include "host/agw_link.h"

namespace hop {
namespace {

// The whole string must be the number. For "80x" parsing stops at the x, short of the end, and the
// result is nullopt; an empty string, a leading "+" or blank, and a value too large for int fail
// as well. "-1" parses and is then turned away by the lower bound, where that is 0 or more.
std::optional<int> NumberIn(const std::string& s, int low, int high) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < low || v > high) return std::nullopt;
  return v;
}

std::optional<ConsoleCharset> CharsetNamed(const std::string& name) {
  ConsoleCharset c = ConsoleCharset::Named(name);
  // Named() falls back to UTF-8 for names iconv does not know; only accept what was asked for.
  if (c.raw() || name == "utf-8" || name == "UTF-8" || c.name() == name) return c;
  return std::nullopt;
}

}  // namespace

// Expects the arguments without the program name, since the first word is already read as an
// option. The caller must look at the error before using the options: after a failure they hold
// whatever had been parsed up to then. When an option such as --port is repeated, the last one
// counts.
ParsedHostOptions ParseHostOptions(const std::vector<std::string>& args,
                                   const std::string& defaultSocket) {
  ParsedHostOptions r;
  HostOptions& o = r.options;
  // Set before the loop, so that --socket simply overwrites it.
  o.socketPath = defaultSocket;
  // Kept apart from hostCall, which has a default: its value alone cannot tell whether --call was
  // given. It is needed after the loop, where the radio call may stand in for a missing --call.
  bool callGiven = false;
  // Stopping at the first error keeps a later one from overwriting its message.
  for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
    const std::string& a = args[i];
    // Takes the next word and moves i onto it, so that the loop goes on behind the value. With
    // --port 8000 -v, i goes from 0 to 1 here, and the loop's own step brings it to -v at 2. The
    // next word is taken as it is, even when it looks like an option: --listen -v makes "-v" the
    // address.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return std::nullopt;
      }
      // The reference a was bound before this step and still names the option, so an error message
      // names the option and not its value.
      return args[++i];
    };
    auto bad = [&](const std::string& v) { r.error = "bad value for " + a + ": " + v; };
    // For the plain int options. A missing or bad value sets the error and leaves the field at its
    // default.
    auto number = [&](int& field, int low, int high) {
      if (auto v = value()) {
        if (auto n = NumberIn(*v, low, high))
          field = *n;
        else
          bad(*v);
      }
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "-v" || a == "--verbose") {
      o.verbose = true;
    } else if (a == "--port") {
      if (auto v = value()) {
        // An optional, because 0 is a valid port here (any free one) and cannot also mean "not
        // given". "65536" leaves it empty and is reported.
        o.port = NumberIn(*v, 0, 65535);
        if (!o.port) bad(*v);
      }
    } else if (a == "--telnet") {
      o.telnet = true;
    } else if (a == "--stdio-telnet") {
      o.stdioTelnet = true;
    } else if (a == "--listen") {
      if (auto v = value()) o.listenAddress = *v;
    } else if (a == "--stdio") {
      if (auto v = value()) {
        // Whether this holds a call is also what later tells that --stdio was given.
        o.stdioCall = CheckCallWord(*v);
        if (!o.stdioCall) bad(*v);
      }
    } else if (a == "--call") {
      if (auto v = value()) {
        if (auto c = CheckCallWord(*v))
          o.hostCall = *c;
        else
          bad(*v);
        callGiven = true;
      }
    } else if (a == "--agw") {
      if (auto v = value())
        if (!SplitTncAddress(*v, o.agwHost, o.agwPort)) bad(*v);
    } else if (a == "--agw-call") {
      if (auto v = value()) {
        // The call is stored in the form the check returns, not as typed: "qq9hop-0" becomes
        // "QQ9HOP", while "QQ9HOP-2" keeps its SSID.
        if (auto c = CheckAgwCall(*v))
          o.agwCall = *c;
        else
          bad(*v);
      }
    } else if (a == "--paclen") {
      if (auto v = value()) {
        // Does by hand what the number lambda does, because paclen is a size_t and cannot bind to
        // an int reference.
        if (auto n = NumberIn(*v, 1, 256))
          o.paclen = static_cast<size_t>(*n);
        else
          bad(*v);
      }
    } else if (a == "--socket") {
      // Taken unchecked. An empty path is caught after the loop, one that is too long only when
      // the socket is opened.
      if (auto v = value()) o.socketPath = *v;
    } else if (a == "--tcp-charset" || a == "--stdio-charset" || a == "--agw-charset") {
      // One branch serves three kinds of users. The choice further down falls through to the stdio
      // user, so a further option of this sort must be added to the condition and to the choice,
      // or it would change the stdio settings. The line end options below work the same way.
      if (auto v = value()) {
        auto c = CharsetNamed(*v);
        if (!c)
          bad(*v);
        else
          (a == "--tcp-charset" ? o.tcp : a == "--agw-charset" ? o.agw : o.stdio).charset = *c;
      }
    } else if (a == "--tcp-eol" || a == "--stdio-eol" || a == "--agw-eol") {
      if (auto v = value()) {
        auto e = LineEndNamed(*v);
        if (!e)
          bad(*v);
        else
          (a == "--tcp-eol" ? o.tcp : a == "--agw-eol" ? o.agw : o.stdio).eol = *e;
      }
    } else if (a == "--wait") {
      // 0 is allowed only where it has a meaning of its own: here it is not waiting at all, for
      // --idle-timeout it is no limit. The other timeouts start at 1.
      number(o.waitSeconds, 0, 86400);
    } else if (a == "--entry-timeout") {
      number(o.entryTimeoutSeconds, 1, 86400);
    } else if (a == "--register-timeout") {
      number(o.registerTimeoutSeconds, 1, 86400);
    } else if (a == "--login-timeout") {
      number(o.loginTimeoutSeconds, 1, 86400);
    } else if (a == "--idle-timeout") {
      // Up to seven days, 604800 seconds; the other times end at one day.
      number(o.idleTimeoutSeconds, 0, 86400 * 7);
    } else if (a == "--max-users") {
      number(o.maxUsers, 1, kMaxUsersLimit);
    } else if (a == "--port-file") {
      if (auto v = value()) o.portFile = *v;
    } else {
      // Bare words end up here too, as there are no arguments without an option name.
      r.error = "unknown option: " + a;
    }
  }
  // True when exactly one of the two is empty. With --agw alone the host is set and the call is
  // not, so false != true gives the error; with both or neither the sides are equal.
  if (r.error.empty() && o.agwHost.empty() != o.agwCall.empty())
    r.error = "--agw and --agw-call go together";
  // At least one source of users is needed, unless only the help is wanted. Testing the TNC host
  // alone is enough, because the check above has made sure that its call came with it.
  if (r.error.empty() && !o.help && !o.port && !o.stdioCall && o.agwHost.empty())
    r.error = "give --port PORT or --stdio CALL";  // or --agw: see --help
  // On the air the host is known by the call it registered.
  if (!callGiven && !o.agwCall.empty()) o.hostCall = o.agwCall;
  // Reached with an empty default and no --socket, or with an empty value given to --socket.
  if (r.error.empty() && o.socketPath.empty()) r.error = "no socket path";
  return r;
}

std::string HostHelpText() {
  // The text starts right behind the opening parenthesis, so that no blank line comes first.
  // Quotes and parentheses may be used freely, but a closing parenthesis directly followed by a
  // double quote would end the literal. Limits are spelled out as plain numbers: the 1000 given
  // for --max-users does not follow kMaxUsersLimit by itself.
  return R"(Usage: hophost [options] (--port PORT | --stdio CALL)
       hophost [options] --agw HOST:PORT --agw-call CALL

A small host terminal program for hopwatch: resident hopwatch registers with it over a local
socket, and remote users reach hopwatch's menus through it. Several hopwatch may register; each
serves one user at a time, and users wait, first come first served, for the next free one.

Users:
  --port PORT          accept users over TCP on PORT (0: any free port). A TCP user is asked
                       for a call sign first: letters and digits, at least one of each, with
                       an SSID (-0 to -15) or a "/" suffix, at most 9 characters. Listens on
                       127.0.0.1 only, unless --listen says otherwise.
                       TCP users may speak telnet: hophost sends no protocol byte of its own,
                       but once a client sends a telnet command, every request is answered.
                       A client that asks for character mode (DO ECHO, DO SGA; telnet's "mode
                       character") gets it: hophost then echoes and edits the line itself.
                       Otherwise the client keeps its line mode and its own echo. In either
                       mode BS and DEL erase the character before them; Ctrl-C (IP) drops
                       the line being typed and the output not yet sent, AO the output.
  --telnet             offer character mode to every TCP user at connect (WILL ECHO, WILL
                       SGA), so that telnet clients start in it. Only with it does hophost
                       send protocol bytes first; for clients that do not speak telnet, leave
                       it out.
  --listen ADDRESS     the IPv4 address to listen on instead of 127.0.0.1 (0.0.0.0: all).
  --stdio CALL         serve one user on standard input and output (for ax25d or inetd) whose
                       call is CALL; hophost ends when that user's session ends.
  --stdio-telnet       the stdio user speaks telnet (inetd with telnet clients): taken as a
                       TCP user with --telnet. Without it the stdio user's bytes count as they
                       come.
  --tcp-charset CS     character set of TCP users: utf-8 (default) or cp437.
  --tcp-eol EOL        line end sent to TCP users: crlf (default), cr or lf.
  --stdio-charset CS   character set of the stdio user: cp437 (default) or utf-8.
  --stdio-eol EOL      line end sent to the stdio user: cr (default), crlf or lf.
                       Input lines may end in CR, LF or CR LF on either side; only the first
                       255 characters of a line count.
  --agw HOST:PORT      accept radio users through a software TNC's AGW port (e.g.
                       127.0.0.1:8000): every station that connects to the --agw-call is a
                       user with the call it connects from. A lost TNC is tried again after
                       1 s, then after twice the time before, up to 60 s.
  --agw-call CALL      the call to register on the TNC, CALL or CALL-SSID (also the --call,
                       unless that is given).
  --agw-charset CS     character set of radio users: cp437 (default) or utf-8.
  --agw-eol EOL        line end sent to radio users: cr (default), crlf or lf.
  --paclen N           bytes in one frame to a radio user, 1 to 256 (default 128).
  Any of --port, --stdio and --agw may be given together.

Host:
  --call CALL          the host's own call, shown where a prompt says %y (default HOPHOST).
  --socket PATH        the extension socket (default: $HOPHOST, else
                       $XDG_RUNTIME_DIR/hophost.sock, else /tmp/hophost-<uid>/hophost.sock in
                       a directory of mode 0700 that hophost creates, and uses only when it is
                       its user's and nobody else may write to it). The socket is created with
                       mode 0600. A socket left behind by a host that is gone is replaced; a
                       running host's socket and any other file are left alone.
  --wait SECONDS       how long a user may wait for an extension to register (default 0: a
                       user who comes in while none is registered is told so and leaves).
  --entry-timeout SEC  how long one entry call may take before the extension counts as gone
                       (default 30).
  --register-timeout SEC
                       how long a connection on the extension socket may take to complete its
                       registration (the five calls) before it is closed (default 10).
  --login-timeout SEC  how long a TCP user may take to give a valid call sign before they are
                       told so and closed (default 60).
  --idle-timeout SEC   the user inside an extension who types nothing for SEC seconds is told
                       so and leaves, and the next waiting user comes in (default 600; 0: no
                       limit). Waiting users are not idle.
  --max-users N        users connected or waiting at most, radio users included (default 16,
                       at most 1000); one more is told so and sent away.
  --port-file FILE     write the TCP port number to FILE once hophost is listening.
  -v, --verbose        log the details as well: users waiting and going into extensions,
                       extensions coming free, the telnet options clients ask for. Without it
                       the log on standard error has each connection (peer, call, how and
                       after how long it ended), extensions and the TNC coming and going, and
                       errors.
  -h, --help           this text.
  --version            the version.

Start hophost first, then hopwatch without parameters (with the same HOPHOST, if set): it
registers, returns at once and stays in the background until hophost ends. Start hopwatch N
times for N users at once.

Environment:
  HOPHOST              the extension socket, unless --socket is given.
  XDG_RUNTIME_DIR      the folder of the default socket when HOPHOST is not set (without it:
                       /tmp/hophost-<uid>/, see --socket).
  NOTIFY_SOCKET        set by systemd for a notify service: hophost reports there that it
                       is ready once its sockets listen.
  JOURNAL_STREAM       set by systemd when standard error is the journal: the log's lines then
                       carry no time stamp (they do on a terminal and in a file).

Exit status:
  0  ended by SIGTERM, SIGINT or SIGHUP, or the stdio user's session ended; --help, --version.
  1  a socket could not be opened (the extension socket, the TCP port) or the port file
     could not be written.
  2  the command line was not understood.
)";
}

}  // namespace hop
