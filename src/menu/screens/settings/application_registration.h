// The registration of an application: the six-field form that registers a
// new entry or edits a registered one.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// The text shown for a launch kind: 1 "ＺＯＬ起動・ノーマル", 2
// "バッチファイル起動", 3 "ダミー・タイトル（非起動）", 5 "ＺＯＬ起動・別システム",
// empty for any other value.
std::string launch_kind_name(int launch_kind);

// The form for entry n (1-100). 1 = the record was written (the shortcut_map
// follows it, the device selection is 0), 0 = cancelled with ESC (nothing
// changed). Before writing it may run the editors on the start-up files.
int register_application(MenuState& state, int n);

}  // namespace zolt
