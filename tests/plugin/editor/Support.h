// Shared set-up of the editor tests: a processor with its window, parameter access by ID, and
// snapshots of what the window paints.
#pragma once

#include "Inspector.h"
#include "VrEditor.h"
#include "VrProcessor.h"
#include "../processor/Support.h"

#include <gtest/gtest.h>

#include <memory>

namespace juce
{
// The framework's own step of its Linux message loop (its loop runner is left out of builds without
// modal loops): dispatches one pending message, or returns false when there is none.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace edtest
{
// Runs the messages waiting on the message queue now (asynchronous clicks, parameter echoes from
// other threads, posted callbacks, timers that are due), and no more.
inline void runWaitingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {}
}

using test::parameter;
using test::value;

// Sets a parameter's plain value as a host would (with notification of listeners and attachments).
inline void automate(VrProcessor& p, const juce::String& id, float plain)
{
    auto& q = parameter(p, id);
    q.setValueNotifyingHost(q.convertTo0to1(plain));
}

// A processor, prepared as a host would, with its window open at the opening size.
struct Window
{
    std::unique_ptr<VrProcessor> processor = std::make_unique<VrProcessor>();
    std::unique_ptr<VrEditor> editor;

    Window()
    {
        processor->prepareToPlay(48000.0, 512);
        editor.reset(dynamic_cast<VrEditor*>(processor->createEditor()));
    }
    ~Window() { editor.reset(); }

    VrEditorInspector inspect() { return {*editor}; }
    VrProcessor& p() { return *processor; }
};

// What the window paints, at its current size.
inline juce::Image snapshot(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f); }
} // namespace edtest
