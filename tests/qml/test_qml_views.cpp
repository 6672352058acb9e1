// Runs the tst_*.qml files of this folder with the app's providers built as
// the program builds them, over a scripted tunnel and a local HTTPS panel.

#include "auth_provider.h"
#include "navigator.h"
#include "server_provider.h"
#include "storage_service.h"
#include "temp_home.h"
#include "test_ui_harness.h"
#include "vpn_provider.h"
#include "window_manager.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(KorviPlugin)

using namespace Qt::Literals::StringLiterals;

// What the QML tests can do to the state holders between steps.
class QmlHarness : public QObject
{
    Q_OBJECT

public:
    explicit QmlHarness(QObject *parent = nullptr)
        : QObject(parent)
    { }

    // A fresh app state for the next engine (one per test file): new
    // preferences, demonstration servers, signed out.
    bool reset()
    {
        m_ui.reset();
        m_ui = std::make_unique<UiHarness>(m_home.path() + u"/prefs-%1.ini"_s.arg(++m_runs));
        return m_ui->settle();
    }
    // The network objects must go while the application still exists.
    void shutdown() { m_ui.reset(); }
    AppShell &shell() { return *m_ui->shell; }

    Q_INVOKABLE void signIn(const QString &email) { m_ui->signIn(email); }
    Q_INVOKABLE void signOut() { QCoro::waitFor(m_ui->app->auth->logout()); }
    // The tunnel reports the stage, as a real one would.
    Q_INVOKABLE bool setStage(int stage) { return m_ui->reportStage(static_cast<VpnStage>(stage)); }
    // Every connect fails with this cause from now on; an empty one lets
    // them succeed again.
    Q_INVOKABLE void failConnectsWith(const QString &cause)
    {
        m_ui->tunnel->script.startFailure = cause.isEmpty() ? std::nullopt : std::optional(cause);
    }
    // The next server list answers: refused, or the given JSON.
    Q_INVOKABLE void refuseServerList() { answerServers(401, "{}"); }
    Q_INVOKABLE void serveServerList(const QString &json) { answerServers(200, json.toUtf8()); }
    // The window manager takes the test's window as the app's; null lets go.
    Q_INVOKABLE void useWindow(QQuickItem *item) { shell().windows().ensureInitialized(item ? item->window() : nullptr); }
    Q_INVOKABLE bool reloadServers()
    {
        QCoro::waitFor(m_ui->app->servers->loadServers());
        return !m_ui->app->servers->isLoading();
    }

private:
    void answerServers(int status, const QByteArray &body)
    {
        m_ui->server.answer(u"/api/servers?per_page=200"_s, FixtureReply{status, body});
    }

    TempHome m_home;
    int m_runs = 0;
    std::unique_ptr<UiHarness> m_ui;
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_harness.reset();
        m_harness.shell().prepareEngine(*engine);
        qmlRegisterSingletonInstance("KorviTest", 1, 0, "Harness", &m_harness);
    }

    void cleanupTestCase() { m_harness.shutdown(); }

private:
    QmlHarness m_harness;
};

// Qt Quick keeps the textures of decoded images in scene-graph caches that it
// does not free before exit; LeakSanitizer (when built in) would report them
// for every Image. Matching them needs full allocation stacks, as Qt's
// libraries have no frame pointers.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QQuickPixmap::load\n"
           "leak:QSGRenderContext::textureForFactory\n"
           "leak:QQuickImage::updatePaintNode\n";
}

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

QUICK_TEST_MAIN_WITH_SETUP(korvi_views, Setup)

#include "test_qml_views.moc"
