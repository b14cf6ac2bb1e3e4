#include "tasks/dialog/LauncherDialog.h"

#include "base/ComScope.h"
#include "base/FileSystem.h"
#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "tasks/dialog/ImageButton.h"
#include "tasks/dialog/KickoffExDlg.h"
#include "tasks/dialog/SkinPackage.h"
#include "paths/PathVariables.h"

#include <shellapi.h>

namespace kickoff {

namespace {

// Not ShellRun: the dialog writes no log, and a target that cannot be opened shows no error
// box either.
void ShellOpen(const std::wstring& file, const wchar_t* parameters, const wchar_t* folder)
{
    const ShellCallApartment apartment;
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

// Drops the buttons the skin's background has no room for (logged).
void FitButtons(const std::wstring& section, const SkinImage& strip, const SkinImage& background,
                DialogConfig& config)
{
    const std::int32_t fit = ButtonsThatFit(background.height(), StripFrameHeight(strip.height()));
    if (static_cast<std::int32_t>(config.buttons.size()) > fit) {
        Logger::Instance().Print(Warning, L"%s Only %d Of %d Buttons Fit The Skin", section.c_str(), fit,
                                 static_cast<int>(config.buttons.size()));
        config.buttons.resize(static_cast<std::size_t>(fit));
    }
}

// What a click on a button with a path does, told in the checker's words: the dialog writes
// no line of its own, and resolves the path only when the button is clicked.
void ExplainButtonTarget(TaskCheck& check, const ButtonConfig& button)
{
    std::wstring path = button.exe;
    Findings told;  // what resolving the path would log, to quote
    bool resolved = false;
    {
        CheckScope quiet(told, check.section());
        resolved = GetPath(path, check.game());
    }
    if (!resolved) {
        check.Warn(L"The path does not resolve" + (told.empty() ? std::wstring() : L" (" + told.front().message + L")") +
                   L": a click opens " + path + L" as it stands");
    } else if (PathExists(path)) {
        check.Note(L"-> " + path);
    } else if (const MadePath* made = check.MadeEarlier(path)) {
        check.Note(L"-> " + path + L" (not there now: " + made->section + L" makes it before this task runs)");
    } else {
        check.Warn(L"Nothing at " + path + L" now: a click on the button opens nothing");
    }
}

}  // namespace

DialogConfig ReadDialogConfig(const std::wstring& configPath, const std::wstring& section)
{
    return ReadDialogConfig(SectionReader(configPath, section));
}

DialogConfig ReadDialogConfig(const SectionReader& keys)
{
    DialogConfig config;
    config.title = keys.Raw(L"dlgCaption", kDialogKeyChars);
    std::int32_t count = keys.Int(L"btnCount", 0);
    if (count > kMaxDialogButtons) {
        Logger::Instance().Print(Warning, L"%s btnCount %d Exceeds %d, Later Buttons Skipped", keys.section().c_str(),
                                 count, kMaxDialogButtons);
        count = kMaxDialogButtons;
    }
    for (std::int32_t n = 1; n <= count; ++n) {
        ButtonConfig button;
        button.caption = keys.Raw(FormatText(L"btn%dCaption", n).c_str(), kDialogKeyChars);
        button.exe = keys.Raw(FormatText(L"btn%dExe", n).c_str(), kDialogKeyChars);
        button.param = keys.Raw(FormatText(L"btn%dParam", n).c_str(), kDialogKeyChars);
        button.closeDlg = keys.Int(FormatText(L"btn%dCloseDlg", n).c_str(), 1);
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

void OpenButtonTarget(const ButtonConfig& button, const GameFolder& game)
{
    if (IsWebAddress(button.exe)) {
        ShellOpen(button.exe, nullptr, nullptr);
        return;
    }
    std::wstring path = button.exe;
    // A path whose variable cannot be expanded is still tried as it stands.
    (void)GetPath(path, game);
    const std::wstring folder = GetPathFolder(path);
    ShellOpen(path, button.param.c_str(), folder.empty() ? nullptr : folder.c_str());
}

int ShowLauncherDialog(const std::wstring& configPath, const std::wstring& section, const GameFolder& game)
{
    if (!PathExists(configPath)) {
        return 0;
    }
    DialogConfig config = ReadDialogConfig(configPath, section);
    config.game = game;
    if (!OpenSkinPackage(game)) {
        return 0;
    }
    UnreadableEntry unreadableStrip;
    std::unique_ptr<SkinImage> strip = LoadSkinImage(kButtonStripImage, &unreadableStrip);
    const DWORD stripError = GetLastError();
    UnreadableEntry unreadableBackground;
    std::unique_ptr<SkinImage> background = LoadSkinImage(kBackgroundImage, &unreadableBackground);
    if (!strip || !background) {
        // The box's code is the reason of the failed load: 2 for an image that is not there,
        // 6002 for an encrypted one, 50 for one compressed with a method not read here.
        const DWORD error = background ? stripError : GetLastError();
        // An image that is there but cannot be read is named, with the reason, in the log.
        for (const UnreadableEntry* entry : {&unreadableStrip, &unreadableBackground}) {
            if (entry->found()) {
                Logger::Instance().Print(Error, L"%s Skin Image Not Read : %s, %s", section.c_str(),
                                         entry->name.c_str(), DescribeUnreadable(*entry).c_str());
            }
        }
        const std::wstring text = FormatText(L"加载皮肤文件失败 %d，请确认！", static_cast<int>(error));
        MessageBoxW(GetActiveWindow(), text.c_str(), L"Error", MB_ICONERROR);
        return 0;
    }
    FitButtons(section, *strip, *background, config);
    CKickoffExDlg dialog(config, DialogSkin{std::move(strip), std::move(background)});
    return static_cast<int>(dialog.DoModal(GetActiveWindow()));
}

void CheckLauncherDialog(TaskCheck& check)
{
    check.OnKey(L"btnCount");
    DialogConfig config = ReadDialogConfig(check.keys());
    if (config.buttons.empty()) {
        check.Warn(L"btnCount is 0 or missing: the dialog shows no button");
    }
    for (std::size_t i = 0; i < config.buttons.size(); ++i) {
        const ButtonConfig& button = config.buttons[i];
        const std::wstring key = FormatText(L"btn%dExe", static_cast<std::int32_t>(i + 1));
        check.OnKey(key);
        if (button.exe.empty()) {
            check.Warn(L"Empty: the button opens nothing");
        } else if (IsWebAddress(button.exe)) {
            check.Note(L"Web address, opened by the shell");
        } else {
            ExplainButtonTarget(check, button);
        }
    }

    check.OnKey(std::wstring());
    const std::wstring packagePath = check.game().SkinPackagePath();
    SkinPackage package;
    // The launcher runs in the game's folder: that is where it finds loose skin files.
    package.SetLooseFileFolder(check.game().Root());
    if (!package.Open(packagePath)) {
        check.Fail(FormatText(L"Skin package not usable: %s, Error=%u: the dialog is not shown", packagePath.c_str(),
                              GetLastError()));
        return;
    }
    // An image that is there but cannot be read is said to be so (encrypted, or compressed
    // with a method the launcher does not read), not missing; its effect is the same.
    const auto unreadable = [&check](const UnreadableEntry& entry, Severity severity, const wchar_t* effect) {
        check.Add(severity, FormatText(L"Skin image not readable: %s is %s: %s", entry.name.c_str(),
                                       DescribeUnreadable(entry).c_str(), effect));
    };
    const auto load = [&](const SkinImageNames& names, Severity missing, const wchar_t* effect) {
        UnreadableEntry entry;
        std::unique_ptr<SkinImage> image = package.LoadImage(names, &entry);
        if (!image && entry.found()) {
            unreadable(entry, missing, effect);
        } else if (!image) {
            check.Add(missing, FormatText(L"Skin image missing: %s (or %s): %s", names.second, names.first, effect));
        }
        return image;
    };
    const std::unique_ptr<SkinImage> strip = load(kButtonStripImage, Severity::Error, L"the dialog is not shown");
    const std::unique_ptr<SkinImage> background = load(kBackgroundImage, Severity::Error, L"the dialog is not shown");
    (void)load(kMinimiseImage, Severity::Warning, L"the dialog has no minimise button");
    (void)load(kMaximiseImage, Severity::Note, L"the dialog has no maximise button (which does nothing)");
    (void)load(kCloseImage, Severity::Warning, L"the dialog has no close button");
    for (const wchar_t* frame : kFrameImages) {
        UnreadableEntry entry;
        if (package.LoadImage(frame, &entry)) {
            continue;
        }
        if (entry.found()) {
            unreadable(entry, Severity::Warning, L"the dialog's frame has a gap");
        } else {
            check.Warn(FormatText(L"Skin image missing: %s: the dialog's frame has a gap", frame));
        }
    }
    if (strip && background) {
        FitButtons(check.section(), *strip, *background, config);
    }
}

}  // namespace kickoff
