// Base64 encoding of binary values (audio buffers, data values in JSON): our encoder beside OpenSSL's
// EVP_EncodeBlock and beside memcpy of the same bytes, the floor of any encoder. Each reports input bytes/s.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/foundation/Base64.h"

namespace {

Foundation::Data input(std::size_t size) {
    std::mt19937 random(7);
    Foundation::Data bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

void BM_Base64Encoded(benchmark::State& state) {
    const auto bytes = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto text = Foundation::base64Encoded(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A fresh output string each time, as our encoder returns one.
void BM_OpenSSLEncodeBlock(benchmark::State& state) {
    const auto bytes = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
        text.resize(static_cast<std::size_t>(written));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Memcpy(benchmark::State& state) {
    const auto bytes = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy(bytes.size(), '\0');
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Base64Encoded)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSSLEncodeBlock)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_Memcpy)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_MAIN();
