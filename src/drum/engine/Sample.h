#pragma once

#include "Util/FilePath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// Decoded audio of one sample file, at the drum element's sample rate: all values of
// channel 0, then those of channel 1. Made and freed on the UI thread; the engine holds
// plain pointers and only reads the channel count, the frame count and the channel
// pointers while a channel or a voice holds the sample.
class Sample
{
public:
    Sample() = default;
    // Zero-filled storage for uChannels (1 or 2) channels of uFrames frames.
    Sample(uint32_t uChannels, uint32_t uFrames);

    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    // Makes zero-filled storage anew and points the channel pointers into it (UI thread).
    void Allocate(uint32_t uChannels, uint32_t uFrames);

    float* GetChannel(uint32_t uChannel) { return m_ChannelData[uChannel]; }
    const float* GetChannel(uint32_t uChannel) const { return m_ChannelData[uChannel]; }

    // What a file was when the sample was read from it (or a save wrote the sample into it):
    // the file holds the sample's own bytes only while it is still this file, unchanged. A
    // file's change time moves with every write to it, and no program can set it back.
    struct FileIdentity
    {
        uint64_t uDevice = 0;
        uint64_t uInode = 0;
        uint64_t uSize = 0;
        int64_t iModifiedNs = 0;
        int64_t iChangedNs = 0;
        uint32_t uMode = 0; // the permission bits
        bool bKnown = false;

        bool IsSameFile(const FileIdentity& other) const
        {
            return bKnown && other.bKnown && uDevice == other.uDevice && uInode == other.uInode &&
                   uSize == other.uSize && iModifiedNs == other.iModifiedNs && iChangedNs == other.iChangedNs;
        }
    };

    // The file the sample was loaded from: the sample cache's key.
    FilePath m_Path;
    FileIdentity m_Identity; // of m_Path when the sample was read
    // Other files that hold the very bytes it was loaded from (the copies that saving a kit
    // with its samples made): the cache finds the sample by these too. UI thread only.
    std::vector<FilePath> m_OtherPaths;
    // The identities of those files as the save wrote them, one for each (same order).
    std::vector<FileIdentity> m_OtherIdentities;
    // The identity recorded for the path (m_Path or one of m_OtherPaths); null for none.
    const FileIdentity* FindIdentity(const FilePath& path) const;

    // Whether the sample was loaded from that file or is known to be in it too.
    bool IsKnownAs(const FilePath& path) const;
    uint32_t m_uChannels = 0;
    uint32_t m_uFrames = 0;
    std::vector<float> m_Data;
    std::vector<float*> m_ChannelData;
    // Number of assignments that hold the sample: 1 when loaded, one more per later load
    // of the same file.
    uint32_t m_uUseCount = 0;
};
} // namespace DSP::Drum
