#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

// Runs a task to its end in a nested event loop and hands back its result or
// rethrows its failure (QCoro::waitFor cannot pass failures on).
namespace detail {

template<typename T>
QCoro::Task<> driveTask(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &failure, bool &done,
                        QEventLoop &loop)
{
    try {
        result.emplace(co_await task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> driveTask(QCoro::Task<> &task, std::exception_ptr &failure, bool &done, QEventLoop &loop)
{
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void spin(QEventLoop &loop, const bool &done)
{
    if (done)
        return;
    // A generous guard: a task that never ends is a failure, not a hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(120000);
    loop.exec();
    if (!done)
        qFatal("A task did not finish");
}

} // namespace detail

template<typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto driver = detail::driveTask(task, failure, done, loop);
        detail::spin(loop, done);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        auto driver = detail::driveTask(task, result, failure, done, loop);
        detail::spin(loop, done);
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}
