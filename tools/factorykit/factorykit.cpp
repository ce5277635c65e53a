// factorykit: synthesises the factory drum sounds and saves them with a demo pattern as the
// kit bundle "default.tamboro", the start-up kit a new data folder receives.
//
// Usage: factorykit --output FOLDER [--resources resources.resembed] [--replace]
//
// Writes FOLDER/Kits/default.tamboro through the drum state's own kit saving. The sounds are
// written with our WAV encoder (24-bit mono, 44100 Hz) straight into the bundle's samples
// folder, so every sample path the kit stores lies inside the bundle: the kit is whole
// wherever FOLDER is, and needs nothing of the folder it was made from. The resource
// archive, when given, supplies the bundle's icon. An existing bundle is left alone (exit
// status 3) unless --replace is given: FOLDER may be a user's data folder.

#include "DrumSynth.h"

#include "Audio/Encode/WAV/Encoder_wav.h"
#include "Audio/StreamFormat.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/state/DrumState.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One channel of the kit: its sound, mix settings and the demo pattern's hits, as
// sixteenth-note slots (0 to 15) with velocities.
struct Voice
{
    const char* pszSound;
    uint8_t uNote; // General MIDI drum note
    float fVolume;
    float fPan;
    int32_t iChoke; // 0: none
    std::vector<std::pair<uint32_t, uint8_t>> hits;
};

const std::vector<Voice>& Voices()
{
    static const std::vector<Voice> kVoices = {
        {"Kick", 36, 0.85f, 0.0f, 0, {{0, 127}, {6, 112}, {10, 120}}},
        {"Snare", 38, 0.7f, 0.0f, 0, {{4, 127}, {12, 127}}},
        {"Clap", 39, 0.55f, 0.1f, 0, {{12, 110}}},
        {"Closed Hat", 42, 0.5f, -0.2f, 1, {{0, 110}, {2, 80}, {4, 110}, {6, 80}, {8, 110}, {10, 80}, {12, 110}}},
        {"Open Hat", 46, 0.45f, -0.2f, 1, {{14, 100}}},
        {"Low Tom", 45, 0.6f, 0.3f, 0, {{11, 96}}},
        {"High Tom", 50, 0.55f, -0.3f, 0, {{15, 88}}},
        {"Rim", 37, 0.5f, 0.15f, 0, {{3, 84}, {9, 84}}},
        {"Cowbell", 56, 0.35f, 0.25f, 0, {{7, 80}}},
        {"Crash", 49, 0.4f, 0.0f, 0, {{0, 96}}},
    };
    return kVoices;
}

void WriteWav(const fs::path& path, const std::vector<float>& samples)
{
    Audio::StreamFormat format;
    format.uChannels = 1;
    format.uBytesPerSample = 3;
    format.uSampleRate = static_cast<uint32_t>(FactoryKit::kSampleRate);
    Audio::Encode::WAV::Encoder encoder(FilePath(path.string().c_str()), format);
    encoder.WriteHeader();
    encoder.WriteFloatInterleaved(static_cast<uint32_t>(samples.size()), samples.data());
    encoder.Finish();
}

FolderPath FolderOf(const fs::path& path)
{
    return FolderPath((path.string() + "/").c_str());
}
} // namespace

int main(int argc, char** argv)
{
    fs::path output;
    fs::path resources;
    bool bReplace = false;
    bool bUsage = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string strOption = argv[i];
        if (strOption == "--replace")
            bReplace = true;
        else if (strOption == "--output" && i + 1 < argc)
            output = argv[++i];
        else if (strOption == "--resources" && i + 1 < argc)
            resources = argv[++i];
        else
            bUsage = true;
    }
    if (output.empty() || bUsage)
    {
        std::cerr << "usage: factorykit --output FOLDER [--resources resources.resembed] [--replace]\n";
        return 2;
    }

    try
    {
        if (!resources.empty())
        {
            std::ifstream in(resources, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!Util::ResourceArchive::Get().LoadBytes(std::move(bytes)))
                throw std::runtime_error("cannot read the resource archive " + resources.string());
        }

        const fs::path kits = fs::absolute(output) / "Kits";
        const fs::path bundle = kits / "default.tamboro";
        if (fs::exists(bundle))
        {
            if (!bReplace)
            {
                std::cerr << "factorykit: " << bundle.string() << " exists; it is left as it is\n";
                return 3;
            }
            fs::remove_all(bundle);
        }
        const fs::path sounds = bundle / "Contents" / "Resources" / "Samples";
        fs::create_directories(sounds);
        for (const FactoryKit::Sound& sound : FactoryKit::SynthesiseKit())
            WriteWav(sounds / (sound.strName + ".wav"), sound.samples);

        DSP::Drum::DrumState state(nullptr, nullptr);
        for (const Voice& voice : Voices())
        {
            const fs::path sample = sounds / (std::string(voice.pszSound) + ".wav");
            if (!state.AddChannel(FilePath(sample.string().c_str()), false, checked_uint(state.GetChannelCount())))
                throw std::runtime_error("the drum state refused " + sample.string());
            const DSP::Drum::ChannelID id = state.GetChannelIDAt(state.GetChannelCount() - 1).uValue;
            state.SetChannelMIDINote(id, voice.uNote, false);
            state.SetChannelVolume(id, voice.fVolume);
            state.SetChannelPan(id, voice.fPan);
            state.SetChannelChokeGroup(id, voice.iChoke);
            // A sixteenth note is four of the pattern's 64 steps.
            for (const auto& [uSlot, uVelocity] : voice.hits)
                state.SetStep(id, uSlot * 4, uVelocity);
        }
        state.SetTempo(120.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
        // The samples already lie in the bundle's samples folder: the save keeps the channels
        // on them rather than copy them.
        if (!state.SaveBundle(FolderOf(kits), "default", true, false))
            throw std::runtime_error("cannot save the kit bundle in " + kits.string());
    }
    catch (const std::exception& e)
    {
        std::cerr << "factorykit: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
