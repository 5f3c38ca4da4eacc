#pragma once
// The log relay: text handed over during a frame is written once per frame as one message at the configured
// level. Off unless the configuration enables it (AppDef::UseLogService); text given while off is lost.
// - Main thread only.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class LogService : public orn::Service {
public:
    enum class LogLevel : int { Msg = 0, Warning = 1, Error = 2 };

    std::string ID() const override { return "LogService"; }
    void OnStart() override;
    void Update() override;
    void OnDestroy() override;
    void ReceiveLog(const std::string& log);

    bool Enable = true;
    LogLevel Level = LogLevel::Msg;
    const std::string& Buffer() const { return strBuilder_; }

private:
    std::string strBuilder_;
};

} // namespace skarn
