// Writes the seed inputs of every harness, each a small valid file made by the project's
// own writers: kit streams from the drum state, sample files from the WAV and AIFF
// encoders, a zip from the zip writer, a part file from the document files, a preferences
// file from the store. scripts/fuzz.sh adds the PNG fixtures of the decoder tests and MP3
// files from lame. Usage: make_fuzz_seeds FOLDER (one subfolder per harness).
#include "LayoutTree.h"
#include "PluginInstance.h"

#include "Audio/Encode/AIFF/Encoder_aiff.h"
#include "Audio/Encode/WAV/Encoder_wav.h"
#include "UI/Layout.h"
#include "Util/Preferences.h"
#include "Util/ZipWriter.h"
#include "drum/engine/Drum.h"
#include "drum/state/DocumentFiles.h"
#include "drum/state/DrumState.h"
#include "dsp/element/StandaloneElementHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path g_root;

void Save(const std::string& strHarness, const std::string& strName, const Bytes& data)
{
    fs::create_directories(g_root / strHarness);
    std::ofstream(g_root / strHarness / strName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

Bytes Load(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FilePath PathOf(const fs::path& path)
{
    return FilePath(path.string().c_str());
}

// A short decaying tone through one of our encoders.
void WriteTone(Audio::Encode::Stream& encoder, uint32_t uChannels, uint32_t uFrames)
{
    std::vector<float> samples(size_t(uChannels) * uFrames);
    for (uint32_t f = 0; f < uFrames; ++f)
        for (uint32_t c = 0; c < uChannels; ++c)
            samples[size_t(f) * uChannels + c] = float(0.8 * std::exp(-f / 40.0) * std::sin(f * (0.3 + 0.1 * c)));
    encoder.WriteHeader();
    encoder.WriteFloatInterleaved(uFrames, samples.data());
    encoder.Finish();
}

Audio::StreamFormat Format(uint32_t uChannels, uint32_t uBytes, bool bFloat, uint32_t uRate)
{
    Audio::StreamFormat format;
    format.uChannels = uChannels;
    format.uBytesPerSample = uBytes;
    format.bFloat = bFloat;
    format.uSampleRate = uRate;
    format.uChannelMask = 0;
    return format;
}

// WAV and AIFF files for the sample loader and the host's readers; returns one to use as
// a kit's sample.
fs::path WriteSampleFiles(const fs::path& work)
{
    struct Case
    {
        const char* pszName;
        bool bAiff;
        uint32_t uChannels, uBytes;
        bool bFloat;
        uint32_t uRate;
    } cases[] = {{"mono16.wav", false, 1, 2, false, 44100}, {"stereo24.wav", false, 2, 3, false, 48000},
                 {"float.wav", false, 1, 4, true, 22050},   {"stereo32.wav", false, 2, 4, false, 96000},
                 {"mono16.aif", true, 1, 2, false, 44100},  {"stereo24.aif", true, 2, 3, false, 32000}};
    for (const Case& c : cases)
    {
        const fs::path path = work / c.pszName;
        const Audio::StreamFormat format = Format(c.uChannels, c.uBytes, c.bFloat, c.uRate);
        if (c.bAiff)
        {
            Audio::Encode::AIFF::Encoder encoder(PathOf(path), format);
            WriteTone(encoder, c.uChannels, 64);
        }
        else
        {
            Audio::Encode::WAV::Encoder encoder(PathOf(path), format);
            WriteTone(encoder, c.uChannels, 64);
        }
        Save("sample_loader", c.pszName, Load(path));
        Save("host_readers", c.pszName, Load(path));
    }
    return work / "mono16.wav";
}

// Kit streams of 0, 1 and 3 channels, with steps, a song and settings.
void WriteKits(const fs::path& sample)
{
    DSP::StandaloneElementHost host;
    DSP::Drum::Drum drum(&host, 44100, 1);
    DSP::Drum::DrumState::AttachTo(drum, nullptr);
    DSP::Drum::DrumState& state = *drum.GetDrumState();
    for (uint32_t uChannels : {0u, 1u, 3u})
    {
        while (state.GetChannelCount() < uChannels)
        {
            state.AddChannel(PathOf(sample), false, checked_uint(state.GetChannelCount()));
            const DSP::Drum::ChannelID id = state.GetChannelIDAt(state.GetChannelCount() - 1).uValue;
            state.SetStep(id, 4 * state.GetChannelCount(), 100);
        }
        state.SetTempo(97.0 + uChannels, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Mark);
        state.SetSongLength(2 + uChannels);
        Bytes stream(state.GetStateSize());
        if (!state.SerializeKit(uint32_t(stream.size()), stream.data()))
            continue;
        // The stream alone, without the zeros that pad it to the state size.
        const std::string strName = "kit" + std::to_string(uChannels);
        Save("kit_stream", strName, stream);
        Bytes chunk(drum.GetStateSize());
        drum.GetState(uint32_t(chunk.size()), chunk.data());
        Save("drum_state_chunk", strName, chunk);
    }
}

// The state chunk of a fresh instance of the drum machine.
void WritePluginState()
{
    Plugin* pPlugin = Fuzz::MakeDrumInstance();
    Bytes chunk(pPlugin->GetStateSize());
    if (pPlugin->GetState(uint32_t(chunk.size()), chunk.data()))
        Save("plugin_state", "fresh", chunk);
    PluginCoreCallback(1013, 6, 0, pPlugin, nullptr);
}

void WriteZip(const fs::path& work)
{
    const fs::path path = work / "skin.zip";
    Util::ZipWriter writer(PathOf(path));
    const std::string strXml = "<skin><color name=\"Background\" value=\"#202020\"/></skin>\n";
    writer.AddFile("skin.xml", reinterpret_cast<const uint8_t*>(strXml.data()), uint32_t(strXml.size()));
    const Bytes pixels(300, 7);
    writer.AddFile("images/Knob.png", pixels.data(), uint32_t(pixels.size()));
    writer.Close();
    Save("zip", "skin.zip", Load(path));
}

void WriteResourceArchive()
{
    // The index of {name, NUL, offset, size} little-endian, an empty name, then the data.
    const std::vector<std::pair<std::string, std::string>> entries = {{"Lang/Tamboro.txt", "\xEF\xBB\xBF"
                                                                                           "en: Open\nde: \xC3\x96"
                                                                                           "ffnen\n"},
                                                                      {"Skin/a.png", "abc"},
                                                                      {"empty", ""}};
    size_t uIndexSize = 1;
    for (const auto& entry : entries)
        uIndexSize += entry.first.size() + 1 + 8;
    std::string strIndex, strData;
    auto le32 = [](uint32_t u) {
        return std::string{char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
    };
    for (const auto& entry : entries)
    {
        strIndex += entry.first + std::string(1, '\0') + le32(uint32_t(uIndexSize + strData.size())) +
                    le32(uint32_t(entry.second.size()));
        strData += entry.second;
    }
    const std::string strArchive = strIndex + std::string(1, '\0') + strData;
    Save("resource_archive", "archive", Bytes(strArchive.begin(), strArchive.end()));
}

void WriteTextTable()
{
    const std::string strTable = "\xEF\xBB\xBF# Interface texts\n"
                                 "en: Open\nde: \xC3\x96"
                                 "ffnen\nFR: Ouvrir\n\n"
                                 "en: Volume|mixer\nde: Lautst\xC3\xA4rke\n"
                                 "en: Line one\\nLine two\nde: Zeile eins\\nZeile zwei\n"
                                 "en: Save Part\nit: Salva parte\n";
    Save("text_table", "table.txt", Bytes(strTable.begin(), strTable.end()));
}

void WritePartFile(const fs::path& work)
{
    uint32_t words[DSP::Drum::DocumentFiles::kPartWords] = {};
    for (uint32_t u = 0; u < DSP::Drum::DocumentFiles::kPartWords; u += 3)
        words[u] = 0x007F0100u | u;
    const fs::path path = work / "groove.cpart";
    DSP::Drum::DocumentFiles::WritePartFile(PathOf(path), words);
    Save("part_file", "groove.cpart", Load(path));
}

void WritePreferences(const fs::path& work)
{
    setenv("XDG_CONFIG_HOME", (work / "config").string().c_str(), 1);
    {
        Util::Preferences prefs("com.Maker.Tamboro", false);
        prefs.SetString("Host Window/Geometry/Left", "300");
        prefs.SetString("Text", "Gr\xC3\xBC\xC3\x9F"
                                "e\tand\nlines\\");
        prefs.SetInt("Int", -123456789);
        prefs.SetFloat("Float", -0.15625f);
        prefs.SetData("Data", Bytes{0, 1, 2, 254, 255});
        prefs.Synchronize();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(work / "config"))
    {
        if (entry.path().extension() == ".prefs")
            Save("preferences", entry.path().filename().string(), Load(entry.path()));
    }
}

// The layout of the harness's tree, written by the layout writer with and without a root.
void WriteLayouts()
{
    Fuzz::LayoutTree tree;
    fs::create_directories(g_root / "layout");
    const FolderPath folder((g_root / "layout").string().c_str());
    UI::Layout::Save(folder, "root.layout", tree.Frame(), tree.Root(), true);
    UI::Layout::Save(folder, "frame.layout", tree.Frame(), nullptr, false);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    const fs::path work = g_root / ".work";
    fs::create_directories(work);
    // The sample files stay, so that the kits' sample paths lead to a real sample.
    const fs::path samples = g_root / ".samples";
    fs::create_directories(samples);
    const fs::path sample = WriteSampleFiles(samples);
    WriteKits(sample);
    WritePluginState();
    WriteZip(work);
    WriteResourceArchive();
    WriteTextTable();
    WritePartFile(work);
    WritePreferences(work);
    WriteLayouts();
    fs::remove_all(work);
    return 0;
}
