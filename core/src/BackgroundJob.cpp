#include "core/BackgroundJob.h"

namespace travesa {

void OwnerQueue::post(Task task) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        wake = wakeup_;
    }
    cv_.notify_all();
    if (wake) wake();
}

int OwnerQueue::drain() {
    int ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return ran;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        ++ran;
    }
}

int OwnerQueue::waitAndDrain(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
    }
    return drain();
}

void OwnerQueue::setWakeup(std::function<void()> wakeup) {
    std::lock_guard lock(mutex_);
    wakeup_ = std::move(wakeup);
}

bool OwnerQueue::empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

BackgroundJob::~BackgroundJob() { join(); }

bool BackgroundJob::execute() {
    std::lock_guard lock(mutex_);
    bool expected = false;
    if (!running_.compare_exchange_strong(expected, true)) return false;
    if (worker_.joinable()) worker_.join();
    ++runs_;
    auto body = onExecute;
    auto finish = onFinishAll;
    worker_ = std::thread([this, body, finish] {
        try {
            if (body) body();
        } catch (...) {
            // A failing body still ends the run; the end handler reports.
        }
        running_.store(false);
        if (finish) owner_.post(finish);
    });
    return true;
}

void BackgroundJob::join() {
    std::lock_guard lock(mutex_);
    if (worker_.joinable()) worker_.join();
}

}  // namespace travesa
