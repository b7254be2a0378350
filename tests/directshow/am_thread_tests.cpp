/*
 * Drives a CAMThread subclass through its request and reply handshake: CallWorker hands a command
 * to the worker and blocks until the worker answers with Reply or ends. The tests cover answers in
 * order, a call with no thread running, and a thread that ends while its caller waits.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "directshow/am_thread.h"

namespace {

// Echoes each command plus 100 until it gets 0, then ends.
class EchoThread : public dshow::CAMThread {
public:
    std::atomic<int> handled{0};
    bool replyToLast = true;

protected:
    DWORD ThreadProc() override {
        for (;;) {
            const DWORD command = GetRequest();
            ++handled;
            // Zero is the stop command. With replyToLast false the thread ends while the caller is
            // unanswered, so CallWorker has to notice the end itself.
            if (command == 0) {
                if (replyToLast) Reply(0);
                return 0;
            }
            Reply(command + 100);
        }
    }
};

TEST(AMThread, CommandsAreAnsweredInOrder) {
    EchoThread thread;
    ASSERT_TRUE(thread.Create());
    EXPECT_TRUE(thread.ThreadExists());
    EXPECT_FALSE(thread.Create()) << "one thread at a time";
    EXPECT_EQ(thread.CallWorker(1), 101u);
    EXPECT_EQ(thread.CallWorker(7), 107u);
    EXPECT_EQ(thread.CallWorker(0), 0u);
    thread.Close();
    EXPECT_FALSE(thread.ThreadExists());
    EXPECT_EQ(thread.handled.load(), 3);
}

TEST(AMThread, NoThreadMeansFailure) {
    EchoThread thread;
    EXPECT_EQ(static_cast<HRESULT>(thread.CallWorker(1)), E_FAIL);
}

TEST(AMThread, ThreadThatEndsWithoutReplyingDoesNotHangTheCaller) {
    EchoThread thread;
    thread.replyToLast = false;
    ASSERT_TRUE(thread.Create());
    EXPECT_EQ(static_cast<HRESULT>(thread.CallWorker(0)), E_FAIL);
    EXPECT_FALSE(thread.CheckRequest(nullptr)) << "the unanswered command is withdrawn";
    thread.Close();
}

}  // namespace
