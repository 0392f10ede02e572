/*
 * Implements the recording queue declared in AudioQueue.h, with one worker thread per queue.
 * AudioQueueNewInput checks the format, captures the capture source current at that moment and
 * starts a thread running OpaqueAudioQueue::run. The other AudioQueue calls change the queue's
 * shared state under its mutex and wake the thread through its condition variable. The thread
 * takes enqueued buffers in order and fills each from the source outside the lock, then hands it
 * to the callback. Each buffer's slot is marked so that Stop, Free and Dispose can tell a buffer
 * in the callback from one that is waiting. A process-wide installed source, when set, overrides
 * the one chosen from the launch arguments.
 */
#include "platform/audio/AudioQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <numbers>
#include <thread>

#include "platform/foundation/ProcessInfo.h"

namespace AudioToolbox {

namespace {

// Counts the queues made by AudioQueueNewInput and not yet disposed; it is atomic because queues
// are made and disposed from any thread.
std::atomic<int> liveQueues{0};

std::mutex sourceMutex;
// The installed source lives in a heap object that is never destroyed, so it stays usable for the
// whole life of the process, static destruction included; sourceMutex guards every read and write
// of it.
std::shared_ptr<const SyntheticSource>& installedSource() {
    static auto* source = new std::shared_ptr<const SyntheticSource>();
    return *source;
}

std::shared_ptr<const SyntheticSource> deviceSource() {
    auto arguments = Foundation::ProcessInfo::processInfo().arguments();
    // Checks only arguments after the program name that have a following one, so a trailing
    // --audio-source with no value is ignored; "--audio-source tone" gives a 440 Hz tone at half
    // scale, and anything else gives silence.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--audio-source" && arguments[i + 1] == "tone") {
            return SyntheticSource::tone(440, 0.5);
        }
    }
    return SyntheticSource::silence();
}

std::shared_ptr<const SyntheticSource> currentSource() {
    {
        std::lock_guard lock(sourceMutex);
        // Only the read of the installed source is under the lock; the fallback to the launch
        // arguments runs after the lock is released.
        if (installedSource()) return installedSource();
    }
    return deviceSource();
}

bool isSupported(const AudioStreamBasicDescription& f) {
    constexpr AudioFormatFlags unsupported =
        kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsNonInterleaved;
    // Refuses anything but packed, little-endian, interleaved integer linear PCM.
    if (f.mFormatID != kAudioFormatLinearPCM || (f.mFormatFlags & unsupported) != 0 ||
        (f.mFormatFlags & kAudioFormatFlagIsPacked) == 0) {
        return false;
    }
    // Written as a negated range test so that a NaN rate, which fails every comparison, is refused
    // too; the ends 8000 and 192000 pass.
    if (!(f.mSampleRate >= kMinimumInputSampleRate && f.mSampleRate <= kMaximumInputSampleRate)) return false;
    bool isSigned = (f.mFormatFlags & kAudioFormatFlagIsSignedInteger) != 0;
    // Widths other than 8, 16, 24 and 32 are refused, and 16, 24 and 32 bits also need the
    // signed-integer flag.
    switch (f.mBitsPerChannel) {
        case 8:
            break;
        case 16:
        case 24:
        case 32:
            if (!isSigned) return false;
            break;
        default:
            return false;
    }
    // Computed in 64 bits so the product cannot wrap around and match a bogus mBytesPerFrame; for
    // 16-bit stereo it is 2 × 2 = 4, and mBytesPerFrame and mBytesPerPacket must then both be 4,
    // with one frame per packet.
    auto bytesPerFrame = std::uint64_t{f.mChannelsPerFrame} * (f.mBitsPerChannel / 8);
    return f.mChannelsPerFrame > 0 && f.mChannelsPerFrame <= kMaximumInputChannels &&
           f.mFramesPerPacket == 1 && f.mBytesPerFrame == bytesPerFrame &&
           f.mBytesPerPacket == f.mBytesPerFrame;
}

// Little-endian integer of `bits` bits; unsigned samples are offset by half the range.
void writeSample(std::uint8_t* out, double x, UInt32 bits, bool isSigned) {
    // A NaN sample is written as zero.
    if (std::isnan(x)) x = 0;
    // scale is 2^(bits-1). For 16 bits that is 32768, so -1 gives -32768, 0.5 gives 16384, and 1
    // rounds to 32768, which the next line clips to 32767; inputs beyond ±1 were clamped first.
    const double scale = std::ldexp(1.0, static_cast<int>(bits) - 1);
    auto value = std::llround(std::clamp(x, -1.0, 1.0) * scale);
    value = std::min(value, static_cast<long long>(scale) - 1);
    // Unsigned samples are shifted by scale: at 8 bits, -1 becomes 0, 0 becomes 128 and 1 becomes
    // 255.
    if (!isSigned) value += static_cast<long long>(scale);
    auto word = static_cast<std::uint64_t>(value);
    // The cast keeps the two's-complement bits, and the low bits/8 bytes are written least
    // significant first: -32768 at 16 bits is written as 0x00, 0x80.
    for (UInt32 byte = 0; byte < bits / 8; ++byte) out[byte] = static_cast<std::uint8_t>(word >> (8 * byte));
}

// Holds a buffer's storage and bookkeeping. The address of the AudioQueueBuffer inside it is the
// handle callers get, and because the slot is heap-allocated that address does not move when the
// map changes. idle means the owner holds the buffer, enqueued that it waits in the queue, and
// inCallback that the worker is filling it or the callback has it.
struct BufferSlot {
    enum class State { idle, enqueued, inCallback };
    std::unique_ptr<std::uint8_t[]> bytes;
    AudioQueueBuffer buffer;
    State state = State::idle;
};

}  // namespace

// Holds the queue's state, shared by the worker thread and the AudioQueue calls; the fields after
// the const ones are read and written under mutex, except thread and threadId, which are set once
// at creation.
struct OpaqueAudioQueue {
    OpaqueAudioQueue(const AudioStreamBasicDescription& f, AudioQueueInputCallback c, void* u)
        : format(f), callback(c), userData(u), source(currentSource()) {}

    const AudioStreamBasicDescription format;
    const AudioQueueInputCallback callback;
    void* const userData;
    // Captured once at construction, so a later setCaptureSource affects only queues made after
    // it.
    const std::shared_ptr<const SyntheticSource> source;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<AudioQueueBufferRef, std::unique_ptr<BufferSlot>> buffers;
    // Buffers awaiting filling, oldest first; each has its slot in the enqueued state.
    std::deque<AudioQueueBufferRef> waiting;
    bool running = false;
    bool disposing = false;
    // True while the worker is filling a buffer or running the callback without the lock;
    // AudioQueueStop waits for it to clear.
    bool inCallback = false;
    // Frames handed out since creation, never reset by Stop or Start; it gives each buffer's
    // sample time and is compared with a finite source's frame count.
    std::uint64_t framesRecorded = 0;
    // Live pacing: frames recorded since the last start, and when it was.
    std::uint64_t framesSinceStart = 0;
    std::chrono::steady_clock::time_point startedAt;

    std::thread thread;
    std::thread::id threadId;

    // Returns null for a handle this queue did not allocate or has freed, which covers null and
    // another queue's buffers.
    BufferSlot* slot(AudioQueueBufferRef buffer) {
        auto found = buffers.find(buffer);
        return found == buffers.end() ? nullptr : found->second.get();
    }

    // Runs without the lock: it reads only the const format and source and the buffer the worker
    // has marked inCallback. Samples go out interleaved, channel by channel within each frame, and
    // the byte size is set to whole frames.
    void fill(AudioQueueBufferRef buffer, std::uint64_t first, std::uint64_t frames) const {
        auto* out = static_cast<std::uint8_t*>(buffer->mAudioData);
        const UInt32 bytesPerSample = format.mBitsPerChannel / 8;
        const bool isSigned = (format.mFormatFlags & kAudioFormatFlagIsSignedInteger) != 0;
        for (std::uint64_t frame = 0; frame < frames; ++frame) {
            for (UInt32 channel = 0; channel < format.mChannelsPerFrame; ++channel) {
                writeSample(out, source->sample(first + frame, channel, format.mSampleRate),
                            format.mBitsPerChannel, isSigned);
                out += bytesPerSample;
            }
        }
        buffer->mAudioDataByteSize = static_cast<UInt32>(frames * format.mBytesPerFrame);
    }

    void run() {
        std::unique_lock lock(mutex);
        while (!disposing) {
            // While the queue is stopped or no buffer waits, nothing is taken; the frame count is
            // then 0 and the loop sleeps.
            AudioQueueBufferRef next = running && !waiting.empty() ? waiting.front() : nullptr;
            // Counts whole frames only: a 3-byte buffer of 8-bit stereo (2 bytes a frame) takes 1
            // frame.
            std::uint64_t frames = next ? next->mAudioDataBytesCapacity / format.mBytesPerFrame : 0;
            if (auto count = source->frameCount()) {
                // A finite source caps the buffer at what is left. With 5 frames in all, 4
                // recorded and room for 2, the buffer gets 1; once every frame is recorded, the
                // remaining buffers wait.
                frames = std::min(frames, *count - std::min(*count, framesRecorded));
            }
            if (frames == 0) {
                // Woken by enqueue, start, stop and dispose, each of which notifies.
                changed.wait(lock);
                continue;
            }
            if (source->pace() == SyntheticSource::Pace::live) {
                // The time after start by which this buffer's last frame would have been recorded.
                // At 8 kHz, with 4800 frames since start and 3200 more, due is 1.0 s, so the
                // buffer is held until one second has passed.
                double due = static_cast<double>(framesSinceStart + frames) / format.mSampleRate;
                double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
                if (elapsed < due) {
                    // Capped so that a very low sample rate cannot overflow the clock.
                    changed.wait_for(lock, std::chrono::duration<double>(std::min(due - elapsed, 60.0)));
                    // Loops to recompute everything, because the wait can also end on a notify
                    // from stop or dispose.
                    continue;
                }
            }
            waiting.pop_front();
            slot(next)->state = BufferSlot::State::inCallback;
            inCallback = true;
            // The counters advance before the lock is released, so the timestamp is the number of
            // frames recorded before this buffer, and the next buffer starts after it.
            const std::uint64_t first = framesRecorded;
            framesRecorded += frames;
            framesSinceStart += frames;
            // Unlocked so that the callback can call back into the queue, for example to
            // re-enqueue this buffer, without deadlocking on the mutex.
            lock.unlock();

            fill(next, first, frames);
            AudioTimeStamp time{static_cast<Float64>(first)};
            callback(userData, this, next, &time, static_cast<UInt32>(frames), nullptr);

            lock.lock();
            // The state is reset only if it is still inCallback; a callback that re-enqueued the
            // buffer has set it to enqueued, and that state must stay.
            if (auto* s = slot(next); s && s->state == BufferSlot::State::inCallback) {
                s->state = BufferSlot::State::idle;
            }
            inCallback = false;
            // Wakes an AudioQueueStop that is waiting for inCallback to clear.
            changed.notify_all();
        }
    }
};

OSStatus AudioQueueNewInput(const AudioStreamBasicDescription* inFormat,
                            AudioQueueInputCallback inCallbackProc, void* inUserData,
                            CFRunLoopRef inCallbackRunLoop, CFStringRef /*inCallbackRunLoopMode*/,
                            UInt32 inFlags, AudioQueueRef* outAQ) {
    // A run loop, or flags other than 0, are refused; callbacks always go to the queue's own
    // thread.
    if (!inFormat || !inCallbackProc || !outAQ || inCallbackRunLoop || inFlags != 0) return kAudio_ParamError;
    if (!isSupported(*inFormat)) return kAudioFormatUnsupportedDataFormatError;
    auto* queue = new (std::nothrow) OpaqueAudioQueue(*inFormat, inCallbackProc, inUserData);
    if (!queue) return kAudio_MemFullError;
    // The thread starts only once the queue is fully built, and threadId is recorded before the
    // queue is returned, so Stop and Dispose can tell when they are called from the callback.
    queue->thread = std::thread([queue] { queue->run(); });
    queue->threadId = queue->thread.get_id();
    ++liveQueues;
    *outAQ = queue;
    return noErr;
}

OSStatus AudioQueueAllocateBuffer(AudioQueueRef inAQ, UInt32 inBufferByteSize,
                                  AudioQueueBufferRef* outBuffer) {
    if (!inAQ || !outBuffer) return kAudio_ParamError;
    std::lock_guard lock(inAQ->mutex);
    if (inAQ->disposing) return kAudioQueueErr_DisposalPending;
    // A buffer must hold at least one frame: with 16-bit mono, sizes 0 and 1 are refused and 2 is
    // accepted.
    if (inBufferByteSize < inAQ->format.mBytesPerFrame) return kAudio_ParamError;
    if (inBufferByteSize > kMaximumBufferByteSize) return kAudio_MemFullError;
    // Both allocations use nothrow, so a failure becomes kAudio_MemFullError. The slot starts with
    // null bytes and its buffer pointing at the new storage, which the slot then takes over.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[inBufferByteSize]);
    auto slot = std::unique_ptr<BufferSlot>(
        bytes ? new (std::nothrow) BufferSlot{nullptr, {inBufferByteSize, bytes.get(), 0, nullptr}}
              : nullptr);
    if (!slot) return kAudio_MemFullError;
    slot->bytes = std::move(bytes);
    *outBuffer = &slot->buffer;
    // The map owns the slot; freeing the buffer or disposing the queue destroys the slot and its
    // bytes.
    inAQ->buffers.emplace(&slot->buffer, std::move(slot));
    return noErr;
}

OSStatus AudioQueueEnqueueBuffer(AudioQueueRef inAQ, AudioQueueBufferRef inBuffer,
                                 UInt32 /*inNumPacketDescs*/,
                                 const AudioStreamPacketDescription* /*inPacketDescs*/) {
    if (!inAQ) return kAudio_ParamError;
    std::lock_guard lock(inAQ->mutex);
    if (inAQ->disposing) return kAudioQueueErr_DisposalPending;
    auto* slot = inAQ->slot(inBuffer);
    if (!slot) return kAudioQueueErr_InvalidBuffer;
    // A buffer in the callback may be enqueued again (its state is inCallback), but a buffer
    // already waiting may not.
    if (slot->state == BufferSlot::State::enqueued) return kAudioQueueErr_BufferEnqueuedTwice;
    slot->state = BufferSlot::State::enqueued;
    inAQ->waiting.push_back(inBuffer);
    inAQ->changed.notify_all();
    return noErr;
}

OSStatus AudioQueueStart(AudioQueueRef inAQ, const AudioTimeStamp* /*inStartTime*/) {
    if (!inAQ) return kAudio_ParamError;
    std::lock_guard lock(inAQ->mutex);
    if (inAQ->disposing) return kAudioQueueErr_DisposalPending;
    // Starting a running queue changes nothing, so the pacing clock is not reset; a fresh start
    // restarts live pacing from zero while framesRecorded keeps counting.
    if (!inAQ->running) {
        inAQ->running = true;
        inAQ->framesSinceStart = 0;
        inAQ->startedAt = std::chrono::steady_clock::now();
        inAQ->changed.notify_all();
    }
    return noErr;
}

OSStatus AudioQueueStop(AudioQueueRef inAQ, Boolean /*inImmediate*/) {
    if (!inAQ) return kAudio_ParamError;
    std::unique_lock lock(inAQ->mutex);
    if (inAQ->disposing) return kAudioQueueErr_DisposalPending;
    inAQ->running = false;
    // Waiting buffers go back to idle, so the owner may free them or enqueue them again.
    for (auto buffer : inAQ->waiting) inAQ->slot(buffer)->state = BufferSlot::State::idle;
    inAQ->waiting.clear();
    inAQ->changed.notify_all();
    // When called from the callback itself, the wait is skipped, because that thread is the one
    // that would have to clear inCallback. Elsewhere the wait releases the lock until the callback
    // in progress returns.
    if (std::this_thread::get_id() != inAQ->threadId) {
        inAQ->changed.wait(lock, [inAQ] { return !inAQ->inCallback; });
    }
    return noErr;
}

OSStatus AudioQueueFreeBuffer(AudioQueueRef inAQ, AudioQueueBufferRef inBuffer) {
    if (!inAQ) return kAudio_ParamError;
    std::lock_guard lock(inAQ->mutex);
    auto* slot = inAQ->slot(inBuffer);
    if (!slot) return kAudioQueueErr_InvalidBuffer;
    // A buffer in the callback can never be freed; an enqueued one can be freed only while the
    // queue is stopped, and it is then also removed from the waiting list.
    if (slot->state == BufferSlot::State::inCallback ||
        (inAQ->running && slot->state == BufferSlot::State::enqueued)) {
        return kAudioQueueErr_BufferInQueue;
    }
    std::erase(inAQ->waiting, inBuffer);
    inAQ->buffers.erase(inBuffer);
    return noErr;
}

OSStatus AudioQueueDispose(AudioQueueRef inAQ, Boolean /*inImmediate*/) {
    if (!inAQ) return kAudio_ParamError;
    // Refused from the queue's own thread, where joining would wait on itself.
    if (std::this_thread::get_id() == inAQ->threadId) return kAudioQueueErr_InvalidRunState;
    {
        std::lock_guard lock(inAQ->mutex);
        if (inAQ->disposing) return kAudioQueueErr_DisposalPending;
        // disposing makes the worker leave its loop at its next check, and makes the other calls,
        // except AudioQueueFreeBuffer, fail with kAudioQueueErr_DisposalPending.
        inAQ->disposing = true;
        inAQ->running = false;
        inAQ->changed.notify_all();
    }
    // The thread finishes the callback in progress, if any, and ends.
    inAQ->thread.join();
    // Deleting the queue destroys the map, and with it every buffer's slot and bytes.
    delete inAQ;
    --liveQueues;
    return noErr;
}

void setCaptureSource(std::shared_ptr<const SyntheticSource> source) {
    std::lock_guard lock(sourceMutex);
    installedSource() = std::move(source);
}

int liveQueueCount() {
    return liveQueues;
}

// Builds a source with no sample function.
std::shared_ptr<const SyntheticSource> SyntheticSource::silence() {
    return std::make_shared<const SyntheticSource>(nullptr);
}

// Every channel gets the same value, amplitude · sin(2π · frequency · frame / sampleRate). Frame 0
// is always 0, and at 440 Hz and 8000 Hz one cycle spans about 18.2 frames.
std::shared_ptr<const SyntheticSource> SyntheticSource::tone(double frequency, double amplitude) {
    return std::make_shared<const SyntheticSource>(
        [frequency, amplitude](std::uint64_t frame, std::uint32_t, double sampleRate) {
            return amplitude *
                   std::sin(2 * std::numbers::pi * frequency * static_cast<double>(frame) / sampleRate);
        });
}

}  // namespace AudioToolbox
