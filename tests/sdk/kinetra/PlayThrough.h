// Test helper: a picture source driven inside the layer, played forward through a whole fixture,
// with an optional seek after any picture, giving what each picture shows and which decoder gave
// it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "decode/DecoderShare.h"
#include "input/Demuxer.h"
#include "input/FileByteSource.h"
#include "play/PictureSource.h"
#include "port/PortSettings.h"

namespace kinetra_test {

using kinetra::DecoderShare;

struct Shown {
    uint32_t number = 0;
    int64_t pts = 0;
    int64_t stampMs = 0;
    bool key = false;
    uint64_t checksum = 0;
    int threads = 0;  // of the decoder that gave the picture

    bool operator==(const Shown& other) const
    {
        return number == other.number && pts == other.pts && stampMs == other.stampMs &&
               key == other.key && checksum == other.checksum;
    }
};

inline void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << "#" << shown.number << " pts " << shown.pts << " at " << shown.stampMs << " ms"
         << (shown.key ? " key" : "") << " sum " << shown.checksum;
}

// FNV-1a over the visible pixels of the three planes.
inline uint64_t Checksum(const kinetra::Picture& picture)
{
    uint64_t sum = 14695981039346656037ull;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? picture.width : (picture.width + 1) / 2;
        const int height = plane == 0 ? picture.height : (picture.height + 1) / 2;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = picture.planes.Data(plane) + y * picture.planes.Stride(plane);
            for (int x = 0; x < width; ++x) {
                sum = (sum ^ row[x]) * 1099511628211ull;
            }
        }
    }
    return sum;
}

// After a picture: the picture to seek to, if any.
using AfterPicture = std::function<std::optional<uint32_t>(uint32_t number)>;

// Every picture of `file` played forward by a source of `share`; `afterPicture` runs after each.
inline std::vector<Shown> PlayThrough(const std::string& file, DecoderShare& share,
                                      const AfterPicture& afterPicture)
{
    std::shared_ptr<kinetra::ByteSource> bytes =
        kinetra::FileByteSource::Open(testenv::Fixture(file), 0);
    uint32_t error = 0;
    std::shared_ptr<kinetra::Demuxer> demuxer =
        bytes ? kinetra::Demuxer::Open(bytes, "", false, error) : nullptr;
    if (!demuxer) {
        ADD_FAILURE() << "cannot open " << file;
        return {};
    }
    kinetra::StepBackBudget kept(kinetra::StepBackBudget::kDefaultBytes);
    kinetra::PictureSource source(
        demuxer, {}, false, [](const kinetra::AudioBlock&) {}, [] {},
        std::make_shared<kinetra::PortSettings>(), {}, kept, share);
    if (!source.Open()) {
        ADD_FAILURE() << "cannot decode " << file;
        return {};
    }
    std::vector<Shown> shown;
    for (kinetra::PicturePtr picture = source.Next(-1); picture;) {
        shown.push_back({picture->number, picture->pts, picture->stampMs, picture->keyFrame,
                         Checksum(*picture), source.DecoderThreads()});
        const std::optional<uint32_t> seek = afterPicture(picture->number);
        picture = seek ? source.SeekToNumber(*seek) : source.Next(picture->number);
    }
    return shown;
}

inline std::optional<uint32_t> NoSeek(uint32_t)
{
    return std::nullopt;
}

}  // namespace kinetra_test
