// Pictures that tests leave in the build folder for a person to look at. A picture is made under a
// name of the test's own, in a scratch folder beside its place, and then renamed into place whole:
// test runs at the same time (the same build tested twice at once) never read, overwrite or delete
// each other's pictures, and the folder only ever holds whole ones (the last one kept wins).
#pragma once

#include "ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <system_error>

namespace test
{
// Calls make(file) to write the picture to a private file (and to read it, if the test needs what
// was written), then puts that file at target. Returns whether make succeeded.
inline bool keepPicture(const juce::File& target, const std::function<bool(const juce::File& made)>& make)
{
    namespace fs = std::filesystem;
    const fs::path place(target.getFullPathName().toStdString());
    std::error_code error;
    fs::create_directories(place.parent_path(), error);
    const ScratchFolder scratch(place.parent_path());
    const fs::path made = scratch.path() / place.filename();
    if (!make(juce::File(juce::String(made.string())))) return false;
    fs::rename(made, place, error); // a picture that cannot be kept is only not there to look at
    return true;
}
} // namespace test
