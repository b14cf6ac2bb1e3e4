#include "dialog/LauncherDialog.h"

#include "base/FileSystem.h"
#include "core/Logger.h"
#include "dialog/ImageButton.h"
#include "dialog/KickoffExDlg.h"
#include "dialog/SkinPackage.h"
#include "paths/PathVariables.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>

namespace kickoff {

namespace {

// The skin check's message box text: a buffer of 200 characters.
constexpr std::size_t kSkinErrorChars = 200;

std::wstring ReadDialogString(const std::wstring& configPath, const std::wstring& section, const wchar_t* key)
{
    wchar_t value[kDialogKeyChars] = {};
    GetPrivateProfileStringW(section.c_str(), key, L"", value, kDialogKeyChars, configPath.c_str());
    return value;
}

std::int32_t ReadDialogInt(const std::wstring& configPath, const std::wstring& section, const wchar_t* key,
                           std::int32_t fallback)
{
    return static_cast<std::int32_t>(GetPrivateProfileIntW(section.c_str(), key, fallback, configPath.c_str()));
}

std::wstring ButtonKey(const wchar_t* format, std::int32_t number)
{
    wchar_t key[32] = {};
    _snwprintf_s(key, _countof(key), _TRUNCATE, format, number);
    return key;
}

// to be replaced by StartProcess/ShellRun when the launch helpers land
void ShellOpen(const std::wstring& file, const wchar_t* parameters, const wchar_t* folder)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // A target that cannot be opened shows nothing: the button simply does not start it. The
    // run may end right after the last button, so the shell must finish starting it first.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.lpDirectory = folder;
    info.nShow = SW_SHOWNORMAL;
    (void)ShellExecuteExW(&info);
}

}  // namespace

DialogConfig ReadDialogConfig(const std::wstring& configPath, const std::wstring& section)
{
    DialogConfig config;
    config.title = ReadDialogString(configPath, section, L"dlgCaption");
    std::int32_t count = ReadDialogInt(configPath, section, L"btnCount", 0);
    if (count > kMaxDialogButtons) {
        Logger::Instance().Print(Warning, L"%s btnCount %d Exceeds %d, Later Buttons Skipped", section.c_str(), count,
                                 kMaxDialogButtons);
        count = kMaxDialogButtons;
    }
    for (std::int32_t n = 1; n <= count; ++n) {
        ButtonConfig button;
        button.caption = ReadDialogString(configPath, section, ButtonKey(L"btn%dCaption", n).c_str());
        button.exe = ReadDialogString(configPath, section, ButtonKey(L"btn%dExe", n).c_str());
        button.param = ReadDialogString(configPath, section, ButtonKey(L"btn%dParam", n).c_str());
        button.closeDlg = ReadDialogInt(configPath, section, ButtonKey(L"btn%dCloseDlg", n).c_str(), 1);
        config.buttons.push_back(std::move(button));
    }
    return config;
}

std::int32_t ButtonsThatFit(int backgroundHeight, int frameHeight) noexcept
{
    if (backgroundHeight <= 0 || frameHeight < 0) {
        return 0;
    }
    // n buttons take n * (frameHeight + gap) - gap pixels; the column starts gap/2 above the
    // centre, so n * (frameHeight + gap) must not exceed the height.
    return backgroundHeight / (frameHeight + kButtonGap);
}

bool IsWebAddress(const std::wstring& exe) noexcept
{
    return exe.compare(0, 4, L"http") == 0;
}

void OpenButtonTarget(const ButtonConfig& button)
{
    if (IsWebAddress(button.exe)) {
        ShellOpen(button.exe, nullptr, nullptr);
        return;
    }
    std::wstring path = button.exe;
    // A path whose variable cannot be expanded is still tried as it stands.
    (void)GetPath(path);
    const std::wstring folder = GetPathFolder(path);
    ShellOpen(path, button.param.c_str(), folder.empty() ? nullptr : folder.c_str());
}

int ShowLauncherDialog(const std::wstring& configPath, const std::wstring& section)
{
    if (!PathFileExistsW(configPath.c_str())) {
        return 0;
    }
    DialogConfig config = ReadDialogConfig(configPath, section);
    if (!OpenSkinPackage()) {
        return 0;
    }
    std::unique_ptr<SkinImage> strip = LoadSkinImage(kButtonStripImage);
    std::unique_ptr<SkinImage> background = LoadSkinImage(kBackgroundImage);
    if (!strip || !background) {
        const DWORD error = GetLastError();
        wchar_t text[kSkinErrorChars] = {};
        _snwprintf_s(text, _countof(text), _TRUNCATE, L"加载皮肤文件失败 %d，请确认！", static_cast<int>(error));
        MessageBoxW(GetActiveWindow(), text, L"Error", MB_ICONERROR);
        return 0;
    }
    const std::int32_t fit = ButtonsThatFit(background->height(), StripFrameHeight(strip->height()));
    if (static_cast<std::int32_t>(config.buttons.size()) > fit) {
        Logger::Instance().Print(Warning, L"%s Only %d Of %d Buttons Fit The Skin", section.c_str(), fit,
                                 static_cast<int>(config.buttons.size()));
        config.buttons.resize(static_cast<std::size_t>(fit));
    }
    CKickoffExDlg dialog(config);
    return static_cast<int>(dialog.DoModal(GetActiveWindow()));
}

}  // namespace kickoff
