#include "threads/SubExecutor.h"

#include <stdexcept>

#include "threads/RunningTasks.h"

namespace brellcore {
namespace threads {

SubExecutor::SubExecutor(ExecutorPtr parent, int width) : mState(std::make_shared<State>())
{
    mState->mParent = std::move(parent);
    mState->mWidth = width;
}

SubExecutor::~SubExecutor()
{
    // Queued tasks still run: they hold the shared state and the parent. Waiting
    // for them is only possible from outside our own tasks.
    if (RunningTasks::CountOnThisThread(static_cast<const TaskQueue*>(mState.get())) == 0)
        mState->Flush();
}

void SubExecutor::Post(Task task, int /*flags*/)
{
    if (!task)
        return;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(mState->mMutex);
        mState->mTasks.push_back(std::move(task));
        ++mState->mPending;
        if (mState->mActive < mState->mWidth) {
            ++mState->mActive;
            start = true;
        }
    }
    mState->mIdle.notify_all();
    if (start) {
        std::shared_ptr<State> state = mState;
        mState->mParent->Post([state] { state->DrainOne(); }, 0);
    }
}

void SubExecutor::Flush() { mState->Flush(); }

void SubExecutor::State::DrainOne()
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Runs queued tasks one after the other on this thread while there are any,
    // so consecutive tasks of a serial queue cost no hand-over to another thread
    // of the parent. After a while the step goes back to the parent, which then
    // gets to run other executors' tasks in between.
    for (int run = 0;; ++run) {
        if (mTasks.empty()) {
            // Nothing left (a helping flush may have run the task this step was
            // posted for).
            --mActive;
            mIdle.notify_all();
            return;
        }
        if (run == kTasksPerStep) {
            lock.unlock();
            std::shared_ptr<State> self = shared_from_this();
            mParent->Post([self] { self->DrainOne(); }, 0);
            return;
        }
        Task task = std::move(mTasks.front());
        mTasks.pop_front();
        lock.unlock();
        RunningTasks::Run(static_cast<const TaskQueue*>(this), task);
        task = nullptr;
        lock.lock();
        --mPending;
        mIdle.notify_all();
    }
}

ExecutorPtr CreateSubExecutor(ExecutorPtr parent, int width)
{
    if (!parent)
        throw std::invalid_argument("CreateSubExecutor needs a parent executor");
    if (width < 1)
        throw std::invalid_argument("CreateSubExecutor needs a width of at least 1");
    return std::make_shared<SubExecutor>(std::move(parent), width);
}

}  // namespace threads
}  // namespace brellcore
