/*
 * Checks that frames survive encoding and decoding with every property-list type and edge value,
 * and that malformed bodies are refused with their exact reasons. SocketPair then runs a phone and
 * a watch session on two socket ends in one process. The end-to-end test covers the socket's
 * owner-only mode, a transfer queued until the phone activates, a message with a reply, an
 * application context, and loss of reachability when the watch's end closes. The last test speaks
 * the wire format over a raw socket to show a bad frame closing the connection, and a second phone
 * being refused.
 */
#include "platform/watchconnectivity/WCSocketLink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "platform/watchconnectivity/WCFrame.h"
#include "platform/watchconnectivity/WCSessionTestSupport.h"

using namespace WatchConnectivity;
using Foundation::Array;
using Foundation::Dictionary;
using Foundation::Value;
using Testing::RecordingDelegate;

namespace {

// Every property-list type, with the edges of each.
Dictionary everyType() {
    // The "" key, the embedded NUL in text and the negative zero are edge cases the codec must
    // preserve.
    return {
        {"null", nullptr},
        {"yes", true},
        {"no", false},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"real", 0.1},
        {"negativeZero", -0.0},
        {"infinite", -std::numeric_limits<double>::infinity()},
        {"tiny", 4.9e-324},
        {"text", std::string("caf\xC3\xA9 \0 end", 11)},
        {"", "empty key"},
        {"data", Foundation::Data{0, 255, 7}},
        {"date", Foundation::Date{1750000000.25}},
        {"array", Array{1, Array{}, Dictionary{{"deep", Array{"x"}}}}},
        {"dictionary", Dictionary{{"a", Dictionary{}}}},
    };
}

WCFrame roundTrip(const WCFrame& frame) { return decodeFrame(encodeFrame(frame)); }

// Builds a byte vector from int literals, so test bodies can be written as plain numbers.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

}  // namespace

TEST(WCFrame, EveryKindOfPayloadCrossesIntact) {
    WCFrame payload;
    payload.type = WCFrame::Type::payload;
    // The largest id checks that all 64 bits cross.
    payload.id = 0xFFFF'FFFF'FFFF'FFFFu;
    payload.payload.kind = WCPayload::Kind::message;
    payload.payload.expectsReply = true;
    payload.payload.body = everyType();
    // NaN is checked on its own and then removed, because NaN never compares equal to itself.
    payload.payload.body["nan"] = std::nan("");
    auto back = roundTrip(payload);
    EXPECT_EQ(back.id, payload.id);
    EXPECT_TRUE(back.payload.expectsReply);
    EXPECT_TRUE(std::isnan(*back.payload.body.at("nan").asNumber()));
    back.payload.body.erase("nan");
    EXPECT_EQ(back.payload.body, everyType());
    // -0.0 equals 0.0, so only signbit shows that the sign survived.
    EXPECT_TRUE(std::signbit(*back.payload.body.at("negativeZero").asNumber()));

    WCFrame file;
    file.type = WCFrame::Type::payload;
    file.payload.kind = WCPayload::Kind::file;
    file.payload.file = WCSessionFile{Foundation::URL::fileURLWithPath("/tmp/a b.m4a"), everyType()};
    back = roundTrip(file);
    ASSERT_TRUE(back.payload.file);
    EXPECT_EQ(back.payload.file->fileURL, file.payload.file->fileURL);
    EXPECT_EQ(back.payload.file->metadata, everyType());
    // A file without metadata must come back without it, not with an empty dictionary.
    file.payload.file->metadata.reset();
    EXPECT_EQ(roundTrip(file).payload.file->metadata, std::nullopt);

    WCFrame ack;
    ack.type = WCFrame::Type::ack;
    ack.id = 7;
    ack.error = WCError::notReachable;
    EXPECT_EQ(roundTrip(ack).error, WCError::notReachable);
    WCFrame reply;
    reply.type = WCFrame::Type::reply;
    reply.reply = everyType();
    EXPECT_EQ(roundTrip(reply).reply, everyType());
    WCFrame hello;
    hello.device = WCDevice::watch;
    hello.sessionActivated = true;
    EXPECT_EQ(roundTrip(hello).device, WCDevice::watch);
    EXPECT_TRUE(roundTrip(hello).sessionActivated);
}

TEST(WCFrame, AMalformedFrameIsRefusedWithItsReason) {
    Array deep;
    // Nests arrays maximumDepth times inside the reply dictionary; encoding must refuse it rather
    // than send it.
    for (int i = 0; i < WCFrame::maximumDepth; ++i) deep = Array{Value(deep)};
    WCFrame tooDeep;
    tooDeep.type = WCFrame::Type::reply;
    tooDeep.reply = {{"a", deep}};
    EXPECT_THROW(encodeFrame(tooDeep), WCFrameError);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> body;
        const char* reason;
    };
    // Each body is decoded alone, without the length prefix, and must fail with exactly the listed
    // reason.
    const std::vector<Case> cases = {
        {"empty", {}, "it ends inside the frame type"},
        {"unknown type", bytes({9}), "its type 9 is unknown"},
        {"trailing bytes", bytes({2, 1, 0}), "1 bytes follow its end"},
        {"bad flag", bytes({2, 2}), "the session state is neither 0 nor 1"},
        {"before hello is fine here, device", bytes({1, 5, 0}), "the device is neither phone nor watch"},
        {"count past the end", bytes({5, 0, 0, 0, 0, 0, 0, 0, 1, 0x7F}), "the length of a dictionary runs past the frame"},
        {"overlong count", bytes({5, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1}),
         "the length of a dictionary is too long"},
        {"unknown value", bytes({5, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 42}), "a value has an unknown type"},
        {"key twice", bytes({5, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1}), "a dictionary holds a key twice"},
        {"not a URL", bytes({3, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0}), "the file's URL \"\" is no URL"},
        {"reply on a transfer", bytes({3, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}), "only a message expects a reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeFrame(c.body);
            ADD_FAILURE() << "accepted";
        } catch (const WCFrameError& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
    // Nesting past the limit is refused before it is followed.
    std::vector<std::uint8_t> nested = bytes({5, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    for (int i = 0; i < 100000; ++i) nested.insert(nested.end(), {8, 1});
    nested.insert(nested.end(), {0});
    EXPECT_THROW(decodeFrame(nested), WCFrameError);
}

namespace {

// A phone and a watch session, each on its own end of one socket, as two processes would hold them.
struct SocketPair {
    // The path includes the process id and test name so concurrent tests do not collide. The watch
    // retries its connection, so the order of the two opens does not matter.
    SocketPair() {
        path = (std::filesystem::temp_directory_path() /
                ("wc-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        phoneEnd = WCSocketLinkEnd::open(WCDevice::phone, path);
        watchEnd = WCSocketLinkEnd::open(WCDevice::watch, path);
        phone = WCSession::create(phoneEnd);
        watch = WCSession::create(watchEnd);
        phone->setDelegate(phoneDelegate);
        watch->setDelegate(watchDelegate);
    }
    ~SocketPair() {
        watchEnd->close();
        phoneEnd->close();
    }
    // Waits (generously) until `done` holds.
    template <typename F>
    bool waitFor(F done) {
        // At most 3000 sleeps of 10 ms, about 30 seconds, then one final check.
        for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    static bool has(const RecordingDelegate& d, const std::string& name) {
        auto names = d.names();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    std::string path;
    std::shared_ptr<WCSocketLinkEnd> phoneEnd;
    std::shared_ptr<WCSocketLinkEnd> watchEnd;
    std::shared_ptr<WCSession> phone;
    std::shared_ptr<WCSession> watch;
    std::shared_ptr<RecordingDelegate> phoneDelegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<RecordingDelegate> watchDelegate = std::make_shared<RecordingDelegate>();
};

}  // namespace

TEST(WCSocketLink, SessionsInTwoEndsTalkAsOverTheInProcessLink) {
    SocketPair pair;
    struct stat status {};
    ASSERT_EQ(::lstat(pair.path.c_str(), &status), 0);
    // open makes the phone's socket owner-only.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The watch queues while the phone's session is not up; the transfer is finished only once delivered.
    pair.watch->activate();
    ASSERT_TRUE(pair.waitFor([&] { return pair.watch->activationState() == WCSessionActivationState::activated; }));
    EXPECT_FALSE(pair.watch->isReachable());
    auto queued = pair.watch->transferUserInfo({{"type", "SOS_REQUESTED"}});
    pair.phone->activate();
    ASSERT_TRUE(pair.waitFor([&] { return pair.watch->isReachable() && pair.phone->isReachable(); }));
    ASSERT_TRUE(pair.waitFor([&] { return !queued->isTransferring(); }));

    pair.phoneDelegate->setReply({{"ok", true}});
    std::promise<Dictionary> replied;
    // Completes only after the phone's delegate has answered through the reply handler.
    pair.watch->sendMessage({{"q", 1}}, [&](Dictionary answer) { replied.set_value(answer); }, nullptr);
    ASSERT_EQ(replied.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto context = everyType();
    context.erase("null");  // no property-list type
    pair.phone->updateApplicationContext(context);
    ASSERT_TRUE(pair.waitFor([&] { return SocketPair::has(*pair.watchDelegate, "didReceiveApplicationContext"); }));
    EXPECT_EQ(pair.watch->receivedApplicationContext(), context);

    // In order; whether the phone's activation came before the watch's hello (a reachability change) varies.
    auto received = pair.phoneDelegate->names();
    std::erase_if(received, [](auto& n) { return n == "activationDidComplete" || n == "sessionReachabilityDidChange"; });
    // The user info must arrive before the message, because it was sent first.
    EXPECT_EQ(received, (std::vector<std::string>{"didReceiveUserInfo", "didReceiveMessageWithReply"}));

    // The watch's app ends: the phone hears it is out of reach, and a message now fails at once.
    pair.watchEnd->close();
    ASSERT_TRUE(pair.waitFor([&] { return !pair.phone->isReachable(); }));
    EXPECT_TRUE(pair.waitFor([&] { return SocketPair::has(*pair.phoneDelegate, "sessionReachabilityDidChange"); }));
    std::promise<long> failed;
    // With the watch gone, the phone's message fails with notReachable at once.
    pair.phone->sendMessage({{"a", 1}}, nullptr, [&](const Foundation::Error& e) { failed.set_value(e.code()); });
    EXPECT_EQ(failed.get_future().get(), WCError::notReachable);
}

TEST(WCSocketLink, AMalformedFrameClosesTheConnectionAndASecondPhoneIsRefused) {
    auto path = (std::filesystem::temp_directory_path() / ("wc-malformed-" + std::to_string(::getpid()))).string();
    auto phoneEnd = WCSocketLinkEnd::open(WCDevice::phone, path);

    int raw = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::testing::internal::CaptureStderr();
    // Length 1, then type 9. Decoding refuses the unknown type before handle can object that no
    // hello came first.
    const unsigned char frame[] = {0, 0, 0, 1, 9};  // a frame of an unknown type
    ASSERT_EQ(::write(raw, frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
    char byte;
    // The phone answers with its hello, then closes.
    while (::read(raw, &byte, 1) > 0) {
    }
    auto message = ::testing::internal::GetCapturedStderr();
    ::close(raw);
    // The first phone still listens at the path, so a second open there throws.
    EXPECT_THROW(WCSocketLinkEnd::open(WCDevice::phone, path), Foundation::Error);
    phoneEnd->close();
    // The message names the watch because that is the phone's counterpart, even though the raw
    // peer never sent a hello.
    EXPECT_NE(message.find("refused a frame from the watch: its type 9 is unknown"), std::string::npos) << message;
}
