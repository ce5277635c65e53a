#pragma once

#include "EngineFixture.h"

#include "host/engine/Clip.h"
#include "host/engine/DiskReader.h"
#include "host/engine/Engine.h"
#include "host/engine/ErrorContext.h"
#include "host/engine/PlayHeadHistory.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// An engine over a fake device pool with the real disk reader, whose private temporary
// folder lies in a folder of the test's own. Audio files for the tests are made by sox
// and lame in another folder.
struct DiskReaderFixture : EngineFixture
{
    DiskReaderFixture()
    {
        auto make = Travik::DiskReader::MakerFor(FolderPath((tempBase.Str() + "/").c_str()));
        Build([this, make](Travik::Engine& engine, Atomic::CommandPipeLow& toEngine, Atomic::CommandPipeLow*& pOut) {
            auto pNew = make(engine, toEngine, pOut);
            pReader = static_cast<Travik::DiskReader*>(pNew.get());
            return pNew;
        });
    }
    // The engine (and its disk reader's thread) go before the folders.
    ~DiskReaderFixture() override { pEngine.reset(); }

    // A file in the test's own folder.
    FilePath File(const std::string& strName) const { return FilePath((files.Str() + "/" + strName).c_str()); }
    std::string FileText(const std::string& strName) const { return files.Str() + "/" + strName; }

    // Runs sox (or another tool) to make a test file; skips the test when it is missing.
    bool Make(const std::string& strProgram, const std::string& strArguments)
    {
        if (!TestSupport::HaveProgram(strProgram))
            return false;
        return TestSupport::RunCommand(strProgram + " " + strArguments) == 0;
    }

    // A sox-made 16-bit WAV of uFrames frames, two sines on two channels (or one).
    FilePath MakeWav(const std::string& strName, uint32_t uFrames, uint32_t uChannels = 2, uint32_t uRate = 44100)
    {
        const std::string strSynth = uChannels == 2 ? "sine 440 sine 1234" : "sine 440";
        const std::string strFormat = "-r " + std::to_string(uRate) + " -c " + std::to_string(uChannels);
        EXPECT_TRUE(Make("sox", "-q " + strFormat + " -n " + strFormat + " -b 16 '" + FileText(strName) + "' synth " +
                                    std::to_string(uFrames) + "s " + strSynth + " vol 0.5"));
        return File(strName);
    }

    Travik::Clip* AddClip(Travik::ErrorContext& errors, uint32_t uClipId, const FilePath& path,
                          const FilePath& rightPath = FilePath())
    {
        FilePath decoded;
        Travik::Clip* pClip = nullptr;
        pEngineUI->AddClip(errors, uClipId, 0, path, rightPath, decoded, pClip, nullptr);
        lastDecoded = decoded;
        return pClip;
    }

    // The files in the disk reader's private folder(s).
    size_t TempFileCount() const
    {
        size_t n = 0;
        for (const auto& folder : std::filesystem::directory_iterator(tempBase.Path()))
            if (folder.is_directory())
                for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(folder.path()))
                    ++n;
        return n;
    }

    // One device cycle of kCycleFrames frames into cycleLeft and cycleRight, with the pipes' returns
    // completed; the newest play-head record of the cycle.
    Travik::PlayHeadRecord Cycle()
    {
        float* channels[2] = {cycleLeft.data(), cycleRight.data()};
        Device().RunCycle(kCycleFrames, channels);
        pUIPipe->ProcessLowQueue();
        pDiskReaderPipe->ProcessLowQueue();
        Travik::PlayHeadRecord record, last;
        while (Engine().GetPlayHeadHistory()->Pop(record))
            last = record;
        return last;
    }

    static constexpr uint32_t kCycleFrames = 512;
    std::vector<float> cycleLeft = std::vector<float>(kCycleFrames);
    std::vector<float> cycleRight = std::vector<float>(kCycleFrames);
    TestSupport::TempDir tempBase;
    TestSupport::TempDir files;
    Travik::DiskReader* pReader = nullptr;
    FilePath lastDecoded;
};
