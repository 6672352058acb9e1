/*
 * Tests StorageService against real files inside a temporary home. Each test opens fresh stores
 * over its own preferences file and key file, so what one store writes the next one reads, as
 * after a restart. Tokens are sealed with SodiumTokenSealer, and the tests read the raw file bytes
 * to show the clear token is gone from disk. They also check the key file's size and mode. Further
 * cases cover legacy clear tokens, damaged or missing keys, sign-out, empty values that remove
 * their key, favorite lists, and a write failure surfacing as StorageException. runTask drives
 * each coroutine call to completion.
 */
#include "console.h"
#include "file_size_limit.h"
#include "run_task.h"
#include "sodium_token_sealer.h"
#include "storage_exception.h"
#include "storage_service.h"
#include "temp_home.h"
#include "test_printers.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the permission bits under mask 07777, setuid, setgid and sticky included, or -1 when
// stat fails, so a missing file never compares equal to 0600.
int modeOf(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes, so contains checks on it come out false
    // instead of aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class StorageServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    // Incremented in init, so every test gets its own prefs-N.ini and key-N, while m_home lasts
    // for the whole test case.
    int m_run = 0;

    QString prefsFile() const { return m_home->configHome() + u"/prefs-%1.ini"_s.arg(m_run); }
    QString keyFile() const { return m_home->dataHome() + u"/korvi-vpn/key-%1"_s.arg(m_run); }
    // A new store over the same files, as after a restart.
    std::unique_ptr<StorageService> openStore() const
    {
        return std::make_unique<StorageService>(std::make_unique<SodiumTokenSealer>(keyFile()), prefsFile());
    }

private Q_SLOTS:
    // Created once, and it holds the config and data homes that the default paths checked in
    // freshInstallHasNoValues must fall inside.
    void initTestCase() { m_home = std::make_unique<TempHome>(); }
    void init() { ++m_run; }
    void cleanupTestCase() { m_home.reset(); }

    void damagedKeyReadsAsSignedOutUntilTheNextSignIn()
    {
        runTask(openStore()->saveToken(u"tok-1"_s));
        QFile key(keyFile());
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Replaces the 32-byte key with five bytes, so the next store cannot unseal the saved
        // token.
        key.write("short");
        key.close();

        QStringList lines;
        {
            ScopedConsoleSink capture([&](const QString &line) { lines << line; });
            // The damaged key does not throw: the read returns no token and writes exactly one
            // notice line, captured while the sink is in scope.
            QCOMPARE(runTask(openStore()->getToken()), std::nullopt);
        }
        QCOMPARE(lines, QStringList{u"--- The stored session cannot be unsealed (The token key file is damaged); "
                                    u"signed out ---"_s});
        // The next sign-in stores its token under a new key.
        runTask(openStore()->saveToken(u"tok-2"_s));
        QCOMPARE(runTask(openStore()->getToken()), std::optional(u"tok-2"_s));
        // The new sign-in wrote a fresh full key, so the size is back at 32 and the mode at 0600.
        QCOMPARE(QFileInfo(keyFile()).size(), 32);
        QCOMPARE(modeOf(keyFile()), 0600);
    }

    void legacyTokenIsReadWhilePreferencesCannotBeWritten()
    {
        {
            QSettings legacy(prefsFile(), QSettings::IniFormat);
            legacy.setValue(u"auth_token"_s, u"legacy-clear-token-7"_s);
        }
        {
            const FileSizeLimit full(0);
            // Inside this scope the read still returns the legacy token, and the check below shows
            // the clear text left in the file, so sealing is left to a later read.
            QCOMPARE(runTask(openStore()->getToken()), std::optional(u"legacy-clear-token-7"_s));
        }
        QVERIFY(fileBytes(prefsFile()).contains("legacy-clear-token-7"));
        // Sealed at the next read that can write.
        QCOMPARE(runTask(openStore()->getToken()), std::optional(u"legacy-clear-token-7"_s));
        QVERIFY(!fileBytes(prefsFile()).contains("legacy-clear-token-7"));
    }

    void freshInstallHasNoValues()
    {
        // The default store: the user's preferences file and key file, both
        // inside the temporary home.
        StorageService store(std::make_unique<SodiumTokenSealer>());
        // The default constructor picks its own preferences path, and this check ties it to the
        // temporary config home rather than the user's real one.
        QVERIFY2(store.fileName().startsWith(m_home->configHome()), qPrintable(store.fileName()));
        QVERIFY(SodiumTokenSealer::defaultKeyFile().startsWith(m_home->dataHome()));
        QCOMPARE(runTask(store.getToken()), std::nullopt);
        QCOMPARE(runTask(store.getEmail()), std::nullopt);
        QCOMPARE(runTask(store.getSelectedServerId()), std::nullopt);
    }

    void tokenIsSealedOnDisk_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("plain") << u"tok-5f2b9c0e1d7a4b3c"_s;
        QTest::newRow("already bearer") << u"Bearer tok-5f2b9c0e1d7a4b3c"_s;
        // An empty token is still written as an auth_token entry and reads back as an empty
        // string, not as nullopt.
        QTest::newRow("empty") << QString();
    }
    void tokenIsSealedOnDisk()
    {
        QFETCH(QString, token);
        runTask(openStore()->saveToken(token));

        const QByteArray onDisk = fileBytes(prefsFile());
        QVERIFY(onDisk.contains("auth_token="));
        if (!token.isEmpty())
            QVERIFY2(!onDisk.contains("tok-5f2b9c0e1d7a4b3c"), onDisk.constData());
        QCOMPARE(runTask(openStore()->getToken()), std::optional<QString>(token));
    }

    void keyFileIsPrivate()
    {
        runTask(openStore()->saveToken(u"tok"_s));
        QCOMPARE(modeOf(keyFile()), 0600);
        QCOMPARE(QFile(keyFile()).size(), 32);
        // Sealing again keeps the key: the first token still unseals.
        const auto store = openStore();
        runTask(store->saveEmail(u"a@b.example"_s));
        // saveEmail on the same store must reuse the key, and getToken afterwards proves the first
        // seal still opens.
        QCOMPARE(runTask(store->getToken()), std::optional(u"tok"_s));
    }

    void legacyClearTokenIsReadAndSealed()
    {
        {
            // What an earlier version left behind: the token in the clear.
            QSettings legacy(prefsFile(), QSettings::IniFormat);
            legacy.setValue(u"auth_token"_s, u"legacy-clear-token-42"_s);
        }
        QVERIFY(fileBytes(prefsFile()).contains("legacy-clear-token-42"));
        QCOMPARE(runTask(openStore()->getToken()), std::optional(u"legacy-clear-token-42"_s));
        // The first read rewrote the entry sealed, so the clear text is gone from the file while a
        // second store still reads the same token.
        QVERIFY(!fileBytes(prefsFile()).contains("legacy-clear-token-42"));
        QCOMPARE(runTask(openStore()->getToken()), std::optional(u"legacy-clear-token-42"_s));
    }

    void tokenOfAnotherKeyIsNotUnsealed()
    {
        runTask(openStore()->saveToken(u"tok"_s));
        QFile::remove(keyFile());
        // Without its key the sealed text is not the token; it comes back as
        // stored, like any unreadable value.
        const auto token = runTask(openStore()->getToken());
        QVERIFY(token.has_value());
        QVERIFY(*token != u"tok"_s);
    }

    void serverChoiceSurvivesSignOut()
    {
        {
            const auto store = openStore();
            runTask(store->saveToken(u"tok"_s));
            runTask(store->saveEmail(u"user@example.com"_s));
            runTask(store->setSelectedServerId(u"srv-7"_s));
            // Clearing the token and email leaves the selected server id in place, and the
            // restarted store reads it back.
            runTask(store->clearToken());
            runTask(store->clearEmail());
        }
        const auto restarted = openStore();
        QCOMPARE(runTask(restarted->getToken()), std::nullopt);
        QCOMPARE(runTask(restarted->getEmail()), std::nullopt);
        QCOMPARE(runTask(restarted->getSelectedServerId()), std::optional(u"srv-7"_s));
    }

    void emptyServerIdRemovesTheKey()
    {
        const auto store = openStore();
        runTask(store->setSelectedServerId(u"srv-7"_s));
        runTask(store->setSelectedServerId(QString()));
        QCOMPARE(runTask(store->getSelectedServerId()), std::nullopt);
        // The empty id removes the key from the file rather than storing an empty value.
        QVERIFY(!fileBytes(prefsFile()).contains("selected_server_id"));
        // Only the server id treats empty as removal.
        runTask(store->saveEmail(QString()));
        QCOMPARE(runTask(store->getEmail()), std::optional(QString()));
    }

    void favoritesSurviveARestart_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("none") << QStringList() << QStringList();
        QTest::newRow("one id") << QStringList{u"de-1"_s} << QStringList{u"de-1"_s};
        QTest::newRow("ids with commas and spaces kept whole")
            << QStringList{u"us-1"_s, u"a, b"_s, u"fi 2"_s} << QStringList{u"us-1"_s, u"a, b"_s, u"fi 2"_s};
        // Empty ids and later repeats are dropped and the first-seen order is kept: de-1, "",
        // de-1, fi-1 reads back as de-1, fi-1.
        QTest::newRow("empty and repeated ids dropped")
            << QStringList{u"de-1"_s, QString(), u"de-1"_s, u"fi-1"_s} << QStringList{u"de-1"_s, u"fi-1"_s};
    }

    void favoritesSurviveARestart()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, read);
        runTask(openStore()->setFavoriteServerIds(stored));
        QCOMPARE(runTask(openStore()->getFavoriteServerIds()), read);
        // The favorite_servers key is written only for a non-empty list, so the "none" row leaves
        // no entry in the file.
        QCOMPARE(fileBytes(prefsFile()).contains("favorite_servers"), !stored.isEmpty());
    }

    void noFavoritesRemovesTheKey()
    {
        const auto store = openStore();
        runTask(store->setFavoriteServerIds({u"de-1"_s}));
        runTask(store->setFavoriteServerIds({}));
        QVERIFY(!fileBytes(prefsFile()).contains("favorite_servers"));
        QCOMPARE(runTask(openStore()->getFavoriteServerIds()), QStringList());
    }

    void writeFailureReachesTheCaller()
    {
        // /dev/null is not a directory, so no file can be created under it, and the save must
        // raise StorageException to its caller.
        StorageService store(std::make_unique<SodiumTokenSealer>(keyFile()), u"/dev/null/prefs.ini"_s);
        QVERIFY_THROWS_EXCEPTION(StorageException, runTask(store.saveEmail(u"a@b.example"_s)));
    }
};

QTEST_GUILESS_MAIN(StorageServiceTest)
#include "test_storage_service.moc"
