#pragma once
// Registry keys of tests: read back in a chosen view, compared as whole trees, and removed
// again also when a test fails (ScopedTestKey).

#include "base/Handles.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kickoff::test {

// A string value, or nothing when the key or the value is missing or not a string.
inline std::optional<std::wstring> ReadStringValue(HKEY root, const std::wstring& path, const std::wstring& name,
                                                   REGSAM view)
{
    UniqueKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') {
        value.pop_back();
    }
    return value;
}

inline bool KeyExists(HKEY root, const std::wstring& path, REGSAM view)
{
    UniqueKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

// Every subkey and value below a key, one entry each: "sub\key\" for a key, "sub\key:name" for
// a value with its type and data in hex. Empty when the key is missing.
inline std::map<std::wstring, std::wstring> KeyTree(HKEY root, const std::wstring& path, REGSAM view,
                                                    const std::wstring& prefix = L"")
{
    std::map<std::wstring, std::wstring> tree;
    UniqueKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) {
        return tree;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameChars = 16384;
        BYTE data[4096];
        DWORD dataBytes = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key.get(), index, name, &nameChars, nullptr, &type, data, &dataBytes) != ERROR_SUCCESS) {
            break;
        }
        std::wstring text = std::to_wstring(type) + L":";
        for (DWORD i = 0; i < dataBytes; ++i) {
            wchar_t hex[3];
            std::swprintf(hex, 3, L"%02x", data[i]);
            text += hex;
        }
        tree[prefix + L":" + name] = text;
    }
    std::vector<std::wstring> subkeys;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameChars = 256;
        if (RegEnumKeyExW(key.get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        subkeys.push_back(name);
    }
    for (const std::wstring& subkey : subkeys) {
        tree[prefix + subkey + L"\\"] = L"";
        for (auto& entry : KeyTree(root, path + L"\\" + subkey, view, prefix + subkey + L"\\")) {
            tree.insert(entry);
        }
    }
    return tree;
}

// A key path of the test's own below HKEY_LOCAL_MACHINE\SOFTWARE and HKEY_CURRENT_USER\Software,
// removed from both registry views before and after the test.
class ScopedTestKey {
public:
    explicit ScopedTestKey(const std::wstring& name)
        : path_(L"SOFTWARE\\KickoffTest-" + name + L"-" + std::to_wstring(GetCurrentProcessId()))
    {
        Remove();
    }
    ~ScopedTestKey() { Remove(); }
    ScopedTestKey(const ScopedTestKey&) = delete;
    ScopedTestKey& operator=(const ScopedTestKey&) = delete;

    // "SOFTWARE\KickoffTest-<name>-<pid>", the same below both roots.
    [[nodiscard]] const std::wstring& path() const { return path_; }

private:
    void Remove() const
    {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
                UniqueKey parent;
                if (RegOpenKeyExW(root, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, parent.put()) == ERROR_SUCCESS) {
                    const std::wstring name = path_.substr(path_.find(L'\\') + 1);
                    RegDeleteTreeW(parent.get(), name.c_str());
                    RegDeleteKeyExW(parent.get(), name.c_str(), view, 0);
                }
            }
        }
    }

    std::wstring path_;
};

}  // namespace kickoff::test
