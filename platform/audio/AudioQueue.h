#pragma once

// The input audio queue: a queue records from the current capture source into the buffers it is given and
// hands each filled buffer to its callback, on a thread of the queue's own.

#include <cstdint>
#include <memory>

#include "platform/audio/CaptureSource.h"

namespace AudioToolbox {

using OSStatus = std::int32_t;
using UInt32 = std::uint32_t;
using SInt64 = std::int64_t;
using Float64 = double;
using Boolean = bool;
using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kAudio_ParamError = -50;
inline constexpr OSStatus kAudio_MemFullError = -108;
inline constexpr OSStatus kAudioFormatUnsupportedDataFormatError = 0x666D743F;  // 'fmt?'
inline constexpr OSStatus kAudioQueueErr_InvalidBuffer = -66687;
inline constexpr OSStatus kAudioQueueErr_DisposalPending = -66685;
inline constexpr OSStatus kAudioQueueErr_BufferInQueue = -66679;
inline constexpr OSStatus kAudioQueueErr_InvalidRunState = -66678;
inline constexpr OSStatus kAudioQueueErr_BufferEnqueuedTwice = -66666;

inline constexpr AudioFormatID kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'

inline constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr AudioFormatFlags kAudioFormatFlagIsBigEndian = 1u << 1;
inline constexpr AudioFormatFlags kAudioFormatFlagIsSignedInteger = 1u << 2;
inline constexpr AudioFormatFlags kAudioFormatFlagIsPacked = 1u << 3;
inline constexpr AudioFormatFlags kAudioFormatFlagIsNonInterleaved = 1u << 5;
inline constexpr AudioFormatFlags kLinearPCMFormatFlagIsSignedInteger = kAudioFormatFlagIsSignedInteger;
inline constexpr AudioFormatFlags kLinearPCMFormatFlagIsPacked = kAudioFormatFlagIsPacked;

struct AudioStreamBasicDescription {
    Float64 mSampleRate = 0;
    AudioFormatID mFormatID = 0;
    AudioFormatFlags mFormatFlags = 0;
    UInt32 mBytesPerPacket = 0;
    UInt32 mFramesPerPacket = 0;
    UInt32 mBytesPerFrame = 0;
    UInt32 mChannelsPerFrame = 0;
    UInt32 mBitsPerChannel = 0;
    UInt32 mReserved = 0;
};

struct AudioTimeStamp {
    Float64 mSampleTime = 0;  // frames recorded by the queue before this buffer
};

struct AudioStreamPacketDescription {
    SInt64 mStartOffset = 0;
    UInt32 mVariableFramesInPacket = 0;
    UInt32 mDataByteSize = 0;
};

// A buffer belongs to the queue that allocated it; its bytes stay valid until it is freed or its queue is
// disposed.
struct AudioQueueBuffer {
    const UInt32 mAudioDataBytesCapacity;
    void* const mAudioData;
    UInt32 mAudioDataByteSize;  // bytes filled, whole frames only
    void* mUserData;
};
using AudioQueueBufferRef = AudioQueueBuffer*;

struct OpaqueAudioQueue;
using AudioQueueRef = OpaqueAudioQueue*;

// The stand-in system has no run loops: callbacks always run on the queue's own thread.
struct OpaqueRunLoop;
using CFRunLoopRef = OpaqueRunLoop*;
using CFStringRef = const char*;

using AudioQueueInputCallback = void (*)(void* inUserData, AudioQueueRef inAQ, AudioQueueBufferRef inBuffer,
                                         const AudioTimeStamp* inStartTime, UInt32 inNumberPacketDescriptions,
                                         const AudioStreamPacketDescription* inPacketDescs);

// What the stand-in device records: sample rates from 8 kHz to 192 kHz (the range of phone hardware, the
// built-in microphones at the low end and audio interfaces at the top) and 1 to 32 channels.
inline constexpr Float64 kMinimumInputSampleRate = 8000;
inline constexpr Float64 kMaximumInputSampleRate = 192000;
inline constexpr UInt32 kMaximumInputChannels = 32;
// The largest buffer the stand-in device allocates; a queue's buffer holds at least one frame.
inline constexpr UInt32 kMaximumBufferByteSize = 16u << 20;

// Makes a recording queue for `inFormat`: packed, interleaved linear PCM integers of 8 (unsigned), 16, 24 or
// 32 (signed) bits, little-endian, at a sample rate and channel count the device records (above); any other
// format gives kAudioFormatUnsupportedDataFormatError. `inCallbackRunLoop` must be null and `inFlags` 0 (else
// kAudio_ParamError).
OSStatus AudioQueueNewInput(const AudioStreamBasicDescription* inFormat,
                            AudioQueueInputCallback inCallbackProc, void* inUserData,
                            CFRunLoopRef inCallbackRunLoop, CFStringRef inCallbackRunLoopMode, UInt32 inFlags,
                            AudioQueueRef* outAQ);
// A buffer smaller than one frame of the queue's format gives kAudio_ParamError, one larger than
// kMaximumBufferByteSize kAudio_MemFullError.
OSStatus AudioQueueAllocateBuffer(AudioQueueRef inAQ, UInt32 inBufferByteSize,
                                  AudioQueueBufferRef* outBuffer);
// Hands a buffer to the queue to fill. Once started, the queue fills its buffers in the order they were
// enqueued, each with as many whole frames as it holds (a live source at the pace of its sample rate), and
// returns each to the callback. When the source runs dry a buffer goes back partly filled and the rest wait.
OSStatus AudioQueueEnqueueBuffer(AudioQueueRef inAQ, AudioQueueBufferRef inBuffer, UInt32 inNumPacketDescs,
                                 const AudioStreamPacketDescription* inPacketDescs);
OSStatus AudioQueueStart(AudioQueueRef inAQ, const AudioTimeStamp* inStartTime);
// Both forms stop at once here: when it returns no callback runs any more, and the buffers that were waiting
// are the owner's again (not handed to the callback).
OSStatus AudioQueueStop(AudioQueueRef inAQ, Boolean inImmediate);
// A buffer that a running queue holds cannot be freed (kAudioQueueErr_BufferInQueue).
OSStatus AudioQueueFreeBuffer(AudioQueueRef inAQ, AudioQueueBufferRef inBuffer);
// Stops the queue, frees its buffers and the queue; when it returns no callback runs any more. Not from the
// queue's own callback (kAudioQueueErr_InvalidRunState).
OSStatus AudioQueueDispose(AudioQueueRef inAQ, Boolean inImmediate);

// The stand-in system (tests and the host).
// The source that queues made from now on record; null restores the device's own (see CaptureSource.h).
void setCaptureSource(std::shared_ptr<const SyntheticSource> source);
// Queues made and not yet disposed.
int liveQueueCount();

}  // namespace AudioToolbox
