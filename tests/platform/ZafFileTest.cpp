// The platform's file-open helper and event queue.
#include "harness/Harness.h"
#include "platform/ZafEvents.h"
#include "platform/ZafFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(ZafOpenFile, ReadsRegularFilesOnly)
{
    harness::Sandbox sandbox;
    sandbox.Write("r.txt", "abc");
    // p is a FIFO without a writer. An ordinary blocking open for reading would wait on it, so the
    // helper has to refuse it without waiting.
    ASSERT_EQ(sandbox.Shell("mkdir d && mkfifo p && ln -s r.txt link"), 0);

    for (const char* mode : {"r", "rb"}) {
        FILE* file = ZafOpenFile(sandbox.Path("r.txt").c_str(), mode);
        ASSERT_NE(file, nullptr) << mode;
        // The zeroed buffer is larger than the three bytes read, which leaves the terminator that
        // the string comparison needs.
        char bytes[8] = {};
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 3u);
        EXPECT_STREQ(bytes, "abc");
        std::fclose(file);
    }
    FILE* link = ZafOpenFile(sandbox.Path("link").c_str(), "rb");
    EXPECT_NE(link, nullptr);  // a link to a regular file is that file
    if (link)
        std::fclose(link);

    // None of these may block or read forever (a hang ends at the test's timeout).
    for (const std::string& path : {sandbox.Path("d").string(), sandbox.Path("p").string(),
                                    sandbox.Path("missing").string(), std::string("/dev/zero"),
                                    std::string("/dev/null")})
        EXPECT_EQ(ZafOpenFile(path.c_str(), "rb"), nullptr) << path;
}

TEST(ZafOpenFile, WritesTruncate)
{
    harness::Sandbox sandbox;
    for (const char* mode : {"w", "wb"}) {
        // Written anew for each mode, so that there is old text to cut. Its 11 bytes are longer
        // than the 3 written next, so any leftover would show in the comparison.
        sandbox.Write("w.txt", "old content");
        FILE* file = ZafOpenFile(sandbox.Path("w.txt").c_str(), mode);
        ASSERT_NE(file, nullptr) << mode;
        std::fputs("a\nb", file);  // no line-end translation either way
        std::fclose(file);
        EXPECT_EQ(sandbox.Read("w.txt"), "a\nb") << mode;
    }
    ASSERT_EQ(sandbox.Shell("mkdir d"), 0);
    EXPECT_EQ(ZafOpenFile(sandbox.Path("d").c_str(), "w"), nullptr);
    EXPECT_EQ(ZafOpenFile(sandbox.Path("no/dir/x").c_str(), "wb"), nullptr);
    // The file exists and was just written through this helper, so here it is the append mode that
    // is refused.
    EXPECT_EQ(ZafOpenFile(sandbox.Path("w.txt").c_str(), "a"), nullptr);
    EXPECT_EQ(ZafOpenFile(nullptr, "rb"), nullptr);
}

TEST(ZafEvents, QueueOfAHundredDispatchedInOrder)
{
    // The queue is static and shared by all tests. Anything left in it would take up places and
    // spoil the count of exactly 100.
    ZafEventManager::Clear();
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) {
        ZafEventStruct event;
        event.type = i;
        // i is captured by value so that each handler keeps its own number; order is shared by
        // reference and shows the sequence of dispatch.
        event.handler = [&order, i] { order.push_back(i); };
        EXPECT_TRUE(ZafEventManager::Put(event));
    }
    // This is the 101st event. A full queue refuses it and keeps the 100 it holds, as the next
    // check confirms.
    EXPECT_FALSE(ZafEventManager::Put(ZafEventStruct{}));
    EXPECT_EQ(ZafEventManager::Pending(), 100u);
    ZafDispatchPendingEvents();
    EXPECT_EQ(ZafEventManager::Pending(), 0u);
    ASSERT_EQ(order.size(), 100u);
    EXPECT_EQ(order.front(), 0);
    EXPECT_EQ(order.back(), 99);

    // An event posted by a handler is dispatched in the same pump.
    int second = 0;
    ZafEventStruct first;
    first.handler = [&second] {
        ZafEventStruct next;
        next.handler = [&second] { ++second; };
        ZafEventManager::Put(next);
    };
    ZafEventManager::Put(first);
    ZafEventManager::Put(ZafEventStruct{});  // no handler: nothing happens
    ZafDispatchPendingEvents();
    EXPECT_EQ(second, 1);
    // Get reports an empty queue by returning false.
    ZafEventStruct none;
    EXPECT_FALSE(ZafEventManager::Get(none));
}

TEST(ZafEvents, MouseRecordsTheLastImage)
{
    // Two different images are set in turn, so the checks can't both pass on a value left from
    // before.
    ZafMouse::SetImage(ZAF_MOUSE_WAIT);
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_WAIT);
    ZafMouse::SetImage(ZAF_MOUSE_POINTER);
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);
}

}  // namespace
