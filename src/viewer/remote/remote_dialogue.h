// The remote session and its menu dialogue: the greeting and load at session start, and the
// handling of each line a remote user sends, with the three menus and seven input states.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "viewer/core/viewer.h"

namespace hop {

enum class MenuState {
  MainMenu,
  InfoMenu,
  RouteMenu,
  AwaitCall,
  AwaitFrequency,
  AwaitLocator,
  AwaitPrefix,
  AwaitStart,
  AwaitDestination,
  AwaitNotVia,
};

inline constexpr int kWordsPerLine = 6;

// The dialogue state, one per program. SessionEndFlag is the host interface's flag, which the
// dialogue sets and the entry stubs return.
struct RemoteDialogue {
  explicit RemoteDialogue(uint8_t& sessionEndFlag) : SessionEndFlag(sessionEndFlag) {}
  uint8_t& SessionEndFlag;
  MenuState State = MenuState::MainMenu;
  // Where the report of a failed query goes besides the user (the resident viewer: its standard
  // error); none when null.
  OutputSink* errorLog = nullptr;
  // Where each session start goes with the load's result, one line with `logPrefix` in front
  // ("hopwatch: extension 2: session start: OK, 67 stations, 190 links"); none when null.
  OutputSink* sessionLog = nullptr;
  std::string logPrefix;
  // Tells the host why a session ends that the user did not end (a load that failed, a
  // "Runtime error"), in English for its log; none when empty.
  std::function<void(const std::string&)> endReason;
};

// A condition that ends the program on the console (a "Runtime error") ends only the session
// here: the user is told in one line why the query could not be answered, the report goes to
// errorLog, SessionEndFlag becomes 1, and the next session starts afresh.
void StartRemoteSession(Viewer& v, RemoteDialogue& d);
void HandleRemoteLine(Viewer& v, RemoteDialogue& d, std::string_view line);

}  // namespace hop
