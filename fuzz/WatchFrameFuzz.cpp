// Any frame body a counterpart process might write on the watch link's socket: reading it either refuses it with
// WCFrameError or gives a frame that writes back to bytes which read again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzSupport.h"
#include "platform/watchconnectivity/WCFrame.h"

using namespace WatchConnectivity;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WCFrame frame;
    try {
        frame = decodeFrame(std::span<const std::uint8_t>(data, size));
    } catch (const WCFrameError&) {
        return 0;
    }
    std::vector<std::uint8_t> written;
    try {
        written = encodeFrame(frame);
    } catch (const WCFrameError&) {
        FUZZ_CHECK(!"a frame that was read could not be written back");
    }
    FUZZ_CHECK(encodeFrame(decodeFrame(written)) == written);
    return 0;
}
