#include "detached.h"

#include "console.h"

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<> logFailure(QCoro::Task<> task, QString what)
{
    try {
        co_await task;
    } catch (const std::exception &failure) {
        consoleLine(u"--- "_s + what + u" failed: "_s + QString::fromUtf8(failure.what()) + u" ---"_s);
    }
}

} // namespace

void startDetached(QCoro::Task<> task, QString what)
{
    logFailure(std::move(task), std::move(what));
}
