/*
 * Walks the argument vector once and copies the values of two options into the caller's fixed
 * buffers. Each match, made without regard to case, passes the option and the argument after it to
 * a store function. That function measures the whole text before writing, so a refused value
 * changes nothing.
 */
#include "base/LaunchContext.h"

#include "base/Base64.h"
#include "base/Logger.h"

#include <windows.h>

#include <cstring>

namespace kickoff {

namespace {

std::wstring OptionName(const char* option)
{
    const int chars = MultiByteToWideChar(CP_ACP, 0, option, -1, nullptr, 0);
    if (chars <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_ACP, 0, option, -1, wide.data(), chars);
    // The count for a length of -1 includes the terminator, which must not stay inside the string.
    wide.resize(static_cast<std::size_t>(chars - 1));
    return wide;
}

void StoreBrightadPos(const char* option, const char* value, LaunchContext& context)
{
    const std::size_t length = std::strlen(option) + 1 + std::strlen(value);
    // The length leaves out the terminator, so equality is already too long: after "--bapos" and
    // the blank (8), a value of 251 gives 259 and fits, 252 is refused.
    if (length >= LaunchContext::kBrightadPosChars) {
        Logger::Instance().Print(Warning, L"Option %s Too Long, Ignored", OptionName(option).c_str());
        return;
    }
    std::memcpy(context.brightadPosText, option, std::strlen(option));
    char* out = context.brightadPosText + std::strlen(option);
    *out++ = ' ';
    std::memcpy(out, value, std::strlen(value) + 1);
}

void StoreTransmit(const char* option, const char* value, LaunchContext& context)
{
    const std::string decoded = DecodeBase64(value, static_cast<std::int32_t>(std::strlen(value)));
    const std::size_t length = std::strlen(decoded.c_str());  // up to the first zero byte
    if (length >= LaunchContext::kTransmitChars) {
        Logger::Instance().Print(Warning, L"Option %s Too Long, Ignored", OptionName(option).c_str());
        return;
    }
    // An empty decoding still copies its terminator and so clears an earlier text.
    std::memcpy(context.transmitText, decoded.c_str(), length + 1);
}

}  // namespace

void ReadCommandLine(int argc, char** argv, LaunchContext& context)
{
    if (argv == nullptr) {
        return;
    }
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr) {
            continue;
        }
        const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
        if (!hasValue) {
            continue;
        }
        if (lstrcmpiA(argument, "--bapos") == 0) {
            StoreBrightadPos(argument, argv[i + 1], context);
            // Steps over the value, so that one spelled like an option is not read as an option
            // next.
            ++i;
        } else if (lstrcmpiA(argument, "--transmit") == 0) {
            StoreTransmit(argument, argv[i + 1], context);
            ++i;
        }
    }
}

}  // namespace kickoff
