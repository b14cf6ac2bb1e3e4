#include "tasks/model/TaskCheck.h"

#include "base/FileSystem.h"
#include "paths/PathVariables.h"

#include <windows.h>

namespace kickoff {

namespace {

// Whether `path` is `folder` or below it, by their text: both come from GetPath (absolute,
// single separators) and need not exist yet. Letter case is ignored, as the file system does.
bool PathWithin(const std::wstring& folder, const std::wstring& path)
{
    std::wstring base = folder;
    while (!base.empty() && base.back() == L'\\') {
        base.pop_back();
    }
    if (path.size() < base.size() || _wcsnicmp(path.c_str(), base.c_str(), base.size()) != 0) {
        return false;
    }
    return path.size() == base.size() || path[base.size()] == L'\\';
}

}  // namespace

CheckScope::CheckScope(Findings& findings, std::wstring section, std::wstring key)
    : findings_(findings), section_(std::move(section)), key_(std::move(key))
{
    previous_ = Logger::Instance().SetSink([this](std::int32_t level, const std::wstring& text) {
        findings_.push_back(Finding{section_, key_,
                                    level >= Error     ? Severity::Error
                                    : level == Warning ? Severity::Warning
                                                       : Severity::Note,
                                    text, true});
    });
}

CheckScope::~CheckScope()
{
    (void)Logger::Instance().SetSink(std::move(previous_));
}

void CheckScope::Add(Severity severity, std::wstring message)
{
    findings_.push_back(Finding{section_, key_, severity, std::move(message)});
}

bool TaskCheck::Path(const wchar_t* key, const std::wstring& value, std::wstring& path)
{
    OnKey(key);
    if (!ResolvePath(section(), value, path, game_)) {
        return false;
    }
    Note(L"-> " + path);
    return true;
}

const MadePath* TaskCheck::MadeEarlier(const std::wstring& path) const
{
    // The latest first: what a later task makes is what is there.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
        if (!PathWithin(made->path, path)) {
            continue;
        }
        if (path.size() <= made->path.size() + 1) {
            return &*made;  // the path itself
        }
        // Below it: only what is below the source now comes there.
        if (!made->source.empty() &&
            PathExists(made->source + L"\\" + path.substr(made->path.size() + 1))) {
            return &*made;
        }
    }
    return nullptr;
}

bool TaskCheck::Exists(const wchar_t* key, const std::wstring& path)
{
    OnKey(key);
    if (PathExists(path)) {
        return true;
    }
    if (const MadePath* made = MadeEarlier(path)) {
        Note(L"Not there now: " + made->section + L" makes it before this task runs");
        return true;
    }
    return RequireExisting(section(), path);  // the launcher's own line says it is missing
}

bool TaskCheck::ExistingPath(const wchar_t* key, const std::wstring& value, std::wstring& path)
{
    OnKey(key);
    if (!ResolvePath(section(), value, path, game_)) {
        return false;
    }
    if (PathExists(path)) {
        Note(L"-> " + path);
        return true;
    }
    if (const MadePath* made = MadeEarlier(path)) {
        Note(L"-> " + path + L" (not there now: " + made->section + L" makes it before this task runs)");
        return true;
    }
    return RequireExisting(section(), path);  // the launcher's own line says it is missing
}

void TaskCheck::Makes(const std::wstring& path, const std::wstring& source)
{
    made_.push_back(MadePath{path, source, section()});
}

}  // namespace kickoff
