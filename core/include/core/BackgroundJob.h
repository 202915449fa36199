#pragma once
// Background jobs whose end handler runs on the owner's thread. The worker
// never touches the owner's state: it posts the end handler into an
// OwnerQueue, and the owner drains that queue from its own thread (the GUI
// drains it from its event loop, woken through the wake-up hook).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace travesa {

class OwnerQueue {
public:
    using Task = std::function<void()>;

    // Queues a task for the owner; callable from any thread. Calls the
    // wake-up hook (outside the lock) so the owner can schedule a drain.
    void post(Task task);

    // Runs every queued task on the calling thread, in order; returns how
    // many ran. Tasks posted while draining run in the same call.
    int drain();

    // Blocks until a task is queued or `timeout` passes; then drains.
    int waitAndDrain(std::chrono::milliseconds timeout);

    // Called after every post, from the posting thread. The Qt side uses it
    // to queue a drain on the GUI thread.
    void setWakeup(std::function<void()> wakeup);

    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> tasks_;
    std::function<void()> wakeup_;
};

// One job component: exclusive (a start while it runs is refused), the body
// on a worker thread, the end handler posted to the owner's queue when the
// body has ended (also when it threw).
class BackgroundJob {
public:
    explicit BackgroundJob(OwnerQueue& owner) : owner_(owner) {}
    ~BackgroundJob();  // waits for a running body
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    std::function<void()> onExecute;    // worker thread
    std::function<void()> onFinishAll;  // owner's thread

    // Starts a run; false when one is running already.
    bool execute();
    bool running() const { return running_.load(); }
    // Waits for the worker thread of the last run to end (the end handler
    // still needs a drain of the owner's queue).
    void join();
    int runs() const { return runs_.load(); }

private:
    OwnerQueue& owner_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<int> runs_{0};
    std::mutex mutex_;
};

}  // namespace travesa
