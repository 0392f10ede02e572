// Decoding the two answers of the forecast service, beside simdjson's DOM parse of the same bytes: a fast
// parser that builds a tree of the whole text, which the decoders here do not (they check the text once and
// read it in place). Each benchmark reports bytes/s; compare the time per document of a decoder with the parse
// of the same document.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "widget-extension/forecast-client/BrookwiseAPI.h"

namespace {

const std::string& forecastDocument() {
    static const std::string json =
        R"({"spotId":"us-fl-keys","name":"Florida Keys","country":"US","score":81.4,"label":"Good",)"
        R"("updatedAt":"2025-06-01T05:30:00Z",)"
        R"("best":{"startLocal":"2025-06-01T06:00:00","endLocal":"2025-06-01T09:00:00"}})";
    return json;
}

// 1,000 spots spread over the globe, as the service would list them.
const std::string& spotList() {
    static const std::string json = [] {
        std::mt19937 random(42);
        std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
        const char* countries[] = {"US", "AU", "GB", "JP", "BR", "NO", "NZ", "ZA"};
        std::string out = R"({"spots":[)";
        for (int i = 0; i < 1000; ++i) {
            char entry[256];
            std::snprintf(
                entry, sizeof entry,
                R"(%s{"id":"spot-%04d","name":"Fishing Spot %d","country":"%s","region":"Region %d",)"
                R"("lat":%.4f,"lon":%.4f})",
                i ? "," : "", i, i, countries[i % 8], i % 37, lat(random), lon(random));
            out += entry;
        }
        return out + "]}";
    }();
    return json;
}

void parseOnly(benchmark::State& state, const std::string& json) {
    simdjson::padded_string padded(json);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) state.SkipWithError("simdjson refused the document");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

void BM_SimdjsonParse_Forecast(benchmark::State& state) {
    parseOnly(state, forecastDocument());
}
void BM_SimdjsonParse_SpotList1000(benchmark::State& state) {
    parseOnly(state, spotList());
}

void BM_Decode_Forecast(benchmark::State& state) {
    const auto& json = forecastDocument();
    for (auto _ : state) benchmark::DoNotOptimize(BrookwiseAPI::decodeForecast(json));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

void BM_Decode_SpotList1000(benchmark::State& state) {
    const auto& json = spotList();
    for (auto _ : state) benchmark::DoNotOptimize(BrookwiseAPI::decodeSpotList(json));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// The widget's lookup by id: every entry decoded in turn, one kept.
void BM_Decode_SpotList1000_KeepOne(benchmark::State& state) {
    const auto& json = spotList();
    for (auto _ : state) {
        std::optional<BrookwiseAPI::PublicSpotListEntry> kept;
        BrookwiseAPI::decodeSpotList(json, [&](const BrookwiseAPI::PublicSpotListEntry& entry) {
            if (!kept && entry.id == "spot-0500") kept = entry;
        });
        benchmark::DoNotOptimize(kept);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

BENCHMARK(BM_SimdjsonParse_Forecast);
BENCHMARK(BM_Decode_Forecast);
BENCHMARK(BM_SimdjsonParse_SpotList1000);
BENCHMARK(BM_Decode_SpotList1000);
BENCHMARK(BM_Decode_SpotList1000_KeepOne);

}  // namespace

BENCHMARK_MAIN();
