#pragma once

#include "FakeEngineSurroundings.h"

#include "host/devices/PluginManager.h"
#include "host/engine/Engine.h"

#include <gtest/gtest.h>

#include <memory>

// An engine over a fake device pool (one fake device, MIDI ports as the test sets them
// before Start) and a fake disk reader.
struct EngineFixture : ::testing::Test
{
    EngineFixture() { Build(); }

    void Build(bool bDiskReaderComesUp = true)
    {
        Build([this, bDiskReaderComesUp](Travik::Engine&, Atomic::CommandPipeLow&,
                                         Atomic::CommandPipeLow*& pOut) -> std::unique_ptr<Travik::EngineDiskReader> {
            pOut = nullptr;
            std::unique_ptr<EngineFakes::FakeDiskReader> pNew;
            if (bDiskReaderComesUp)
                pNew = std::make_unique<EngineFakes::FakeDiskReader>();
            pDiskReader = pNew.get();
            return pNew;
        });
    }

    // An engine with another disk reader (the real one).
    void Build(Travik::EngineEnvironment::DiskReaderMaker makeDiskReader)
    {
        pEngine.reset();
        Travik::EngineEnvironment environment;
        environment.makeDevicePool = [this](Travik::EngineUI&) {
            auto pNew = std::make_unique<EngineFakes::FakeDevicePool>();
            pPool = pNew.get();
            return pNew;
        };
        environment.makeDiskReader = std::move(makeDiskReader);
        pEngine =
            std::make_unique<Travik::Engine>(bOk, pEngineUI, pPoolOut, pUIPipe, pDiskReaderPipe, &manager, environment);
    }

    Travik::Engine& Engine() { return *pEngine; }
    EngineFakes::FakeDevice& Device() { return *pPool->pDevice; }

    // Sends through "Travik::Engine-UI" and, the engine being stopped, lets the UI thread
    // execute and then complete the command.
    void SendAndRun(Atomic::Command* pCommand)
    {
        pUIPipe->Send(pCommand);
        pUIPipe->ProcessLowQueue();
        pUIPipe->ProcessLowQueue();
    }

    Travik::PluginManager manager;
    EngineFakes::FakeDevicePool* pPool = nullptr;
    EngineFakes::FakeDiskReader* pDiskReader = nullptr;
    bool bOk = false;
    Travik::EngineUI* pEngineUI = nullptr;
    Travik::DevicePoolUI* pPoolOut = nullptr;
    Atomic::CommandPipeLow* pUIPipe = nullptr;
    Atomic::CommandPipeLow* pDiskReaderPipe = nullptr;
    std::unique_ptr<Travik::Engine> pEngine;
};
