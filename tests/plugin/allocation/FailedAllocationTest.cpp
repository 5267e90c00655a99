// Restoring a state when memory runs out: an allocation that fails anywhere on the way (in the
// framework's XML reader, in the checks, in building the tree or in applying it) refuses the state
// with nothing changed and no exception leaving the processor or the window's Open.
//
// This program replaces the global allocation functions: every allocation of the calling thread
// is counted, and the one a test names throws std::bad_alloc as a full memory would.
#include "plugin/editor/FilesSupport.h"
#include "plugin/processor/StateSupport.h"

#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace
{
// The calling thread's allocations of at least a given size: how many were made, and the number of
// the one that is to fail (none when negative).
struct Allocations
{
    std::size_t smallest = 0;
    long long made = 0;
    long long failing = -1;
};

Allocations& allocations()
{
    thread_local Allocations counts;
    return counts;
}

void* allocate(std::size_t size, std::size_t alignment, bool throwing)
{
    auto& counts = allocations();
    const bool fails = size >= counts.smallest && counts.made++ == counts.failing;
    void* p = nullptr;
    if (!fails)
        p = alignment <= alignof(std::max_align_t) ? std::malloc(size == 0 ? 1 : size)
                                                   : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr && throwing) throw std::bad_alloc();
    return p;
}

// Runs the call with the allocation of the given number (counted from the call's first, among those
// of at least the given size) failing; true when that allocation was reached.
template <typename Call> bool failingAllocation(long long number, std::size_t smallest, Call&& call)
{
    auto& counts = allocations();
    counts.smallest = smallest;
    counts.made = 0;
    counts.failing = number;
    call();
    counts.failing = -1;
    counts.smallest = 0;
    return counts.made > number;
}

// The allocations of at least the given size that the call makes.
template <typename Call> long long allocationsOf(std::size_t smallest, Call&& call)
{
    failingAllocation(-1, smallest, call);
    return allocations().made;
}

// The numbers of the allocations to fail: the first and last hundred of a run of the given length,
// and 300 spread evenly between.
std::vector<long long> numbersToFail(long long count)
{
    std::vector<long long> numbers;
    for (long long n = 0; n < count; ++n)
        if (n < 100 || n >= count - 100 || n % std::max(1LL, count / 300) == 0) numbers.push_back(n);
    return numbers;
}
} // namespace

// The framework's XML reader keeps the elements it is building in plain pointers: when an allocation
// fails inside it, what it had built so far is lost, as the leak checker of the sanitizer build then
// reports at the end. That loss is the framework's and happens only here, where allocations fail.
extern "C" const char* __lsan_default_suppressions() { return "leak:juce::XmlDocument::readNextElement\n"; }

void* operator new(std::size_t size) { return allocate(size, 0, true); }
void* operator new[](std::size_t size) { return allocate(size, 0, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0, false); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a), true); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a), true); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(a), false);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(a), false);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

TEST(FailedAllocation, AnywhereInARestoreRefusesTheStateAndChangesNothing)
{
    VrProcessor source;
    statetest::scramble(source, 5);
    const auto own = statetest::stateOf(source);
    VrProcessor target;
    statetest::scramble(target, 6);
    const auto before = test::values(target);
    const auto beforeState = statetest::stateOf(target);
    ASSERT_NE(test::values(source), before);

    // A restore that succeeds, counted, and the target put back.
    const auto count = allocationsOf(0, [&] { ASSERT_TRUE(statetest::restore(target, own)); });
    ASSERT_TRUE(statetest::restore(target, beforeState));
    ASSERT_GT(count, 10000);

    int failed = 0;
    for (const auto number : numbersToFail(count))
    {
        SCOPED_TRACE("allocation " + std::to_string(number) + " of " + std::to_string(count));
        target.panicRequested.store(false);
        bool restored = true;
        const bool reached = failingAllocation(number, 0, [&] {
            try
            {
                restored = statetest::restore(target, own);
            }
            catch (...)
            {
                ADD_FAILURE() << "an exception left the restore";
            }
        });
        if (!reached) continue; // this run made fewer allocations (names already pooled, say)
        ++failed;
        ASSERT_FALSE(restored);
        ASSERT_FALSE(target.panicRequested.load());
        ASSERT_EQ(test::values(target), before);
    }
    EXPECT_GT(failed, 400);
    // Afterwards the state restores as ever.
    ASSERT_TRUE(statetest::restore(target, own));
    EXPECT_EQ(test::values(target), test::values(source));
}

// Memory that runs out in a listener while a state is applied (the window's controls listen so, and
// the framework tells later listeners first): the listener's parameter and every other keep the
// values they had, although the framework's own record of the failed parameter already holds the
// new one.
TEST(FailedAllocation, InAListenerWhileTheStateIsAppliedChangesNothing)
{
    struct FailingListener : juce::AudioProcessorParameter::Listener
    {
        int calls = 0;
        void parameterValueChanged(int, float) override
        {
            if (calls++ == 0) throw std::bad_alloc();
        }
        void parameterGestureChanged(int, bool) override {}
    };

    VrProcessor source;
    statetest::scramble(source, 8);
    const auto own = statetest::stateOf(source);
    VrProcessor target;
    const auto before = test::values(target);
    // Parameters the state moves, the first from the start, the middle and the end of the host order.
    const auto list = test::all(target);
    const auto sourceValues = test::values(source);
    const auto movedFrom = [&](size_t k) {
        while (sourceValues[k] == before[k]) ++k;
        return list[k];
    };
    for (auto* parameter : {movedFrom(0), movedFrom(list.size() / 2), movedFrom(list.size() - 20)})
    {
        SCOPED_TRACE(parameter->getParameterID());
        FailingListener listener;
        parameter->addListener(&listener);
        EXPECT_FALSE(statetest::restore(target, own));
        parameter->removeListener(&listener);
        EXPECT_GE(listener.calls, 1);
        EXPECT_EQ(test::values(target), before);
        EXPECT_FALSE(target.panicRequested.load());
    }
    ASSERT_TRUE(statetest::restore(target, own));
    EXPECT_EQ(test::values(target), test::values(source));
}

// The window's Open: wherever a large block cannot be had (the file's bytes, the copies of its text
// the reader makes), nothing is thrown into the dialog's completion and nothing changes: a file
// that cannot be held is ignored as an unreadable one, a state that cannot be read is refused. (Small
// allocations are left alone here: the framework builds the window's fields in functions that may
// not throw, and a system that overcommits its memory does not fail them.)
TEST(FailedAllocation, TheWindowsOpenOfALargeFileChangesNothing)
{
    constexpr std::size_t large = 16384;
    filetest::Folder folder;
    edtest::Window source;
    statetest::scramble(source.p(), 7);
    const auto file = folder.write("session.vireo", filetest::stateBytes(source.p()));

    edtest::Window w;
    const auto beforeState = statetest::stateOf(w.p());
    const auto before = test::values(w.p());
    ASSERT_NE(before, test::values(source.p()));
    const auto openFile = [&] {
        w.inspect().statusLabel().setText("", juce::dontSendNotification);
        try
        {
            w.editor->openSessionFrom(file);
        }
        catch (...)
        {
            ADD_FAILURE() << "an exception left the Open";
        }
    };
    const auto count = allocationsOf(large, openFile);
    ASSERT_EQ(filetest::status(w), "Preset opened.");
    ASSERT_EQ(test::values(w.p()), test::values(source.p()));
    ASSERT_GE(count, 3);

    std::set<std::string> shown;
    for (long long number = 0; number < count; ++number)
    {
        SCOPED_TRACE("large allocation " + std::to_string(number) + " of " + std::to_string(count));
        ASSERT_TRUE(statetest::restore(w.p(), beforeState));
        w.p().panicRequested.store(false);
        ASSERT_TRUE(failingAllocation(number, large, openFile));
        shown.insert(filetest::status(w).toStdString());
        EXPECT_EQ(test::values(w.p()), before);
        EXPECT_FALSE(w.p().panicRequested.load());
    }
    // Memory ran out while the file was read (nothing shown) and while its state was read.
    EXPECT_EQ(shown, (std::set<std::string>{"", "Invalid or incompatible preset file."}));
}
