#include "heap_reserve.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <cstdint>

namespace {

bool hugePagesOffered()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return mode.open(QIODevice::ReadOnly) && mode.readAll().contains("[madvise]");
}

// The /proc/self/smaps entry of the mapping that holds the address.
QString mappingOf(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const QRegularExpression range(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
    QString entry;
    bool inside = false;
    for (const QString &line : QString::fromLatin1(smaps.readAll()).split(u'\n')) {
        const auto match = range.match(line);
        if (match.hasMatch()) {
            if (inside)
                break;
            inside =
                match.captured(1).toULongLong(nullptr, 16) <= at && at < match.captured(2).toULongLong(nullptr, 16);
        }
        if (inside)
            entry += line + u'\n';
    }
    return entry;
}

} // namespace

class HeapReserveTest : public QObject
{
    Q_OBJECT

private slots:
    // A maximised window's image, made once the heap is reserved, lies in
    // memory that faults in huge pages (all but its start, up to the first
    // huge page boundary). Where the kernel only gives huge pages on
    // request, nothing else in this process would.
    void windowImageLandsInHugePages()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator has no heap to reserve");
#endif
        if (!hugePagesOffered())
            QSKIP("this kernel does not give transparent huge pages on request");
        QVERIFY(reserveHugePageHeap());
        const QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        const QString mapping = mappingOf(image.constBits() + image.sizeInBytes() / 2);
        QVERIFY2(mapping.contains(QRegularExpression(QStringLiteral("THPeligible:\\s+1"))), qPrintable(mapping));
    }
};

QTEST_GUILESS_MAIN(HeapReserveTest)
#include "test_heap_reserve.moc"
