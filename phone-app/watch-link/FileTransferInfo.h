#pragma once

#include <string>
#include <tuple>

#include "platform/module-framework/Convert.h"

// One file transfer that this phone started, as the script sees it. The key is "process", not progress: the
// script reads it under that name.
struct FileTransferInfo {
    std::string uri;
    double process = 0;
    bool transferring = false;
    bool paused = false;

    static constexpr auto recordFields() {
        return std::make_tuple(Modules::field("uri", &FileTransferInfo::uri),
                               Modules::field("process", &FileTransferInfo::process),
                               Modules::field("transferring", &FileTransferInfo::transferring),
                               Modules::field("paused", &FileTransferInfo::paused));
    }
};
