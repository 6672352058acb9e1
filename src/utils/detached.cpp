/*
 * Runs a task that nobody awaits, inside a coroutine that awaits it and turns an escaping
 * std::exception into one warning line of the given category.
 */
#include "detached.h"

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<> logFailure(QCoro::Task<> task, const QLoggingCategory *category, QString what)
{
    try {
        // Exceptions not derived from std::exception are not caught here.
        co_await task;
    } catch (const std::exception &failure) {
        qCWarning((*category)).noquote() << (u"--- "_s + what + u" failed: "_s + QString::fromUtf8(failure.what()) + u" ---"_s);
    }
}

} // namespace

void startDetached(QCoro::Task<> task, const QLoggingCategory &category, QString what)
{
    logFailure(std::move(task), &category, std::move(what));
}
