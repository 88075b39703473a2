// hophost's command line.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/user_text.h"

namespace hop {

inline constexpr int kMaxUsersLimit = 1000;  // the largest --max-users

struct HostOptions {
  std::string socketPath;   // the extension socket
  std::optional<int> port;  // TCP users; 0 picks a free port
  std::string listenAddress = "127.0.0.1";
  std::optional<std::string> stdioCall;  // --stdio CALL: one user on stdin/stdout
  std::string hostCall = "HOPHOST";      // %y in prompts
  UserCodec tcp{ConsoleCharset::Named("UTF-8"), "\r\n"};
  UserCodec stdio{ConsoleCharset::Named("CP437"), "\r"};
  bool telnet = false;       // --telnet: TCP users are offered character mode at connect
  bool stdioTelnet = false;  // --stdio-telnet: the stdio user speaks telnet (inetd)
  // --agw HOST:PORT --agw-call CALL: radio users through a software TNC.
  std::string agwHost, agwPort, agwCall;
  UserCodec agw{ConsoleCharset::Named("CP437"), "\r"};
  size_t paclen = 128;
  int waitSeconds = 0;              // how long a user may wait for an extension to register
  int entryTimeoutSeconds = 30;     // an entry call that takes longer: the extension is gone
  int registerTimeoutSeconds = 10;  // a connection not registered by then is closed
  int loginTimeoutSeconds = 60;     // a TCP user without a valid call sign by then is closed
  int idleTimeoutSeconds = 600;     // the user inside who typed nothing that long leaves; 0: never
  int maxUsers = 16;                // users connected or waiting, at most
  std::string portFile;             // written with the TCP port once listening
  bool verbose = false;
  bool help = false;
};

struct ParsedHostOptions {
  HostOptions options;
  std::string error;  // not empty: a usage error, to be printed with the usage line
};

// `args` without the program name; `defaultSocket` is the path from the environment.
ParsedHostOptions ParseHostOptions(const std::vector<std::string>& args,
                                   const std::string& defaultSocket);

std::string HostHelpText();

}  // namespace hop
