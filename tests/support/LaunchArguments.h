#pragma once
// The launch arguments of the launcher's command line (--bapos, --transmit) and the run task
// ids of [main] that receive them, set in the process's launch context for one test.

#include "base/LaunchContext.h"

#include <cstring>
#include <memory>
#include <string>

namespace kickoff::test {

class ScopedLaunchArguments {
public:
    // Texts as the command line reading stores them: ANSI, "--bapos <value>" and the decoded
    // transmit bytes. They must fit the context's buffers.
    ScopedLaunchArguments(const std::string& brightadPos, IdList brightadPosIds, const std::string& transmit,
                          IdList transmitIds)
        : context_(GetLaunchContext()), saved_(Copy(context_))
    {
        Store(context_.brightadPosText, sizeof(context_.brightadPosText), brightadPos);
        Store(context_.transmitText, sizeof(context_.transmitText), transmit);
        context_.brightadPosIds = std::make_shared<IdList>(std::move(brightadPosIds));
        context_.transmitIds = std::make_shared<IdList>(std::move(transmitIds));
    }
    ~ScopedLaunchArguments()
    {
        std::memcpy(context_.brightadPosText, saved_->brightadPosText, sizeof(context_.brightadPosText));
        std::memcpy(context_.transmitText, saved_->transmitText, sizeof(context_.transmitText));
        context_.brightadPosIds = saved_->brightadPosIds;
        context_.transmitIds = saved_->transmitIds;
    }
    ScopedLaunchArguments(const ScopedLaunchArguments&) = delete;
    ScopedLaunchArguments& operator=(const ScopedLaunchArguments&) = delete;

private:
    static std::unique_ptr<LaunchContext> Copy(const LaunchContext& context)
    {
        auto copy = std::make_unique<LaunchContext>();
        std::memcpy(copy->brightadPosText, context.brightadPosText, sizeof(copy->brightadPosText));
        std::memcpy(copy->transmitText, context.transmitText, sizeof(copy->transmitText));
        copy->brightadPosIds = context.brightadPosIds;
        copy->transmitIds = context.transmitIds;
        return copy;
    }
    static void Store(char* buffer, std::size_t size, const std::string& text)
    {
        std::memset(buffer, 0, size);
        std::memcpy(buffer, text.data(), text.size() < size ? text.size() : size - 1);
    }

    LaunchContext& context_;
    std::unique_ptr<LaunchContext> saved_;
};

}  // namespace kickoff::test
