#pragma once
// The dlg task's dialog: its keys read into a DialogConfig, the skin checked, the dialog run
// modally, and what a configured button does.

#include "paths/GameFolder.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kickoff {

// The dialog's string keys are read into buffers of 260 characters.
constexpr std::size_t kDialogKeyChars = 260;
// The most configured buttons a dialog can show: the column of the tallest background an
// image may be (kMaxSkinImageSide) with the thinnest strip (one-pixel frames, 10 pixels apart).
constexpr std::int32_t kMaxDialogButtons = 4096 / 11;
// The first command id of the configured buttons.
constexpr std::int32_t kFirstButtonCommand = 1000;

struct ButtonConfig {
    std::wstring caption;
    std::wstring exe;
    std::wstring param;
    std::int32_t closeDlg = 1;
};

struct DialogConfig {
    std::wstring title;
    std::vector<ButtonConfig> buttons;
    GameFolder game;  // the buttons' relative targets are taken below it
};

// The dialog's keys of `section`; btnCount above kMaxDialogButtons is refused with a Warning
// line and only that many buttons are read.
[[nodiscard]] DialogConfig ReadDialogConfig(const std::wstring& configPath, const std::wstring& section);
class SectionReader;
[[nodiscard]] DialogConfig ReadDialogConfig(const SectionReader& keys);

// How many buttons of `frameHeight` pixels fit the column of a background `backgroundHeight`
// pixels high (10 pixels apart, as the dialog lays them out).
[[nodiscard]] std::int32_t ButtonsThatFit(int backgroundHeight, int frameHeight) noexcept;

// Shows the dialog of `section` with the skin package of `game`: 8 when it was closed, 1 when
// a button closed it, -1 when it could not be created, 0 when it was not shown (no
// configuration, no skin package, or the skin lacks its button strip or background, which one
// message box reports).
int ShowLauncherDialog(const std::wstring& configPath, const std::wstring& section, const GameFolder& game);

// The configuration checker's view of a dlg section: its keys, the skin package and images
// the dialog needs, how many buttons fit, and where each button leads.
class TaskCheck;
void CheckLauncherDialog(TaskCheck& check);

// True when a button's target is a web address: it begins with "http", exactly so.
[[nodiscard]] bool IsWebAddress(const std::wstring& exe) noexcept;

// Opens a configured button's target: a web address through the shell without parameters, a
// path resolved with GetPath against the game's folder, in its own folder with the button's
// parameters.
void OpenButtonTarget(const ButtonConfig& button, const GameFolder& game);

}  // namespace kickoff
