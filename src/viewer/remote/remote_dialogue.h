// The remote session and its menu dialogue: the greeting and load at session start, and the
// handling of each line a remote user sends, with the three menus and seven input states.
#pragma once
#include <cstdint>
#include <string_view>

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
};

void StartRemoteSession(Viewer& v, RemoteDialogue& d);
void HandleRemoteLine(Viewer& v, RemoteDialogue& d, std::string_view line);

}  // namespace hop
