// Renders the screens of the client to PNG files, driving the real window
// like a user would: the local demo panel answers over HTTPS on 127.0.0.1 and
// a simulated tunnel plays the connection, so nothing leaves the machine.
//
//   korvi-screenshot OUTDIR
//
// It draws with the scene graph the program would pick on this display;
// KORVI_RENDERER=opengl or software picks one.

#include "app_shell.h"
#include "auth_provider.h"
#include "demo_panel.h"
#include "https_server.h"
#include "scene_graph_backend.h"
#include "local_ca.h"
#include "server_provider.h"
#include "simulated_tunnel.h"
#include "vpn_provider.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(KorviPlugin)

using namespace Qt::Literals::StringLiterals;

namespace {

// The account the demo panel is created with; run() types these into the sign-in dialog.
const QString kEmail = u"demo@korvi.example"_s;
const QString kPassword = u"korvi-demo"_s;

// Views created by list views hang only in the item tree, popups only in the
// object tree: look through both.
QObject *findDeep(QObject *parent, const QString &name)
{
    // Searches depth first, object children before item children, and returns the first object
    // with the name in that order.
    if (parent->objectName() == name)
        return parent;
    for (QObject *child : parent->children()) {
        if (QObject *found = findDeep(child, name))
            return found;
    }
    if (auto *item = qobject_cast<QQuickItem *>(parent)) {
        for (QQuickItem *child : item->childItems()) {
            // Items whose QObject parent is this item were already searched by the children() loop
            // above; this test skips them so nothing is searched twice.
            if (child->parent() != parent) {
                if (QObject *found = findDeep(child, name))
                    return found;
            }
        }
    }
    return nullptr;
}

// Drives the view by objectName: it finds items, clicks their centres, polls conditions and saves
// window grabs into m_outDir. Each failure throws std::runtime_error, which main catches to save
// failure.png.
class Director
{
public:
    Director(QQuickView &view, QString outDir)
        : m_view(view)
        , m_outDir(std::move(outDir))
    { }

    QObject *find(const QString &name) const
    {
        QObject *object = findDeep(m_view.rootObject(), name);
        if (!object)
            throw std::runtime_error(("no object named " + name).toStdString());
        return object;
    }

    // "tile/button" names a child of a named item.
    QQuickItem *item(const QString &name) const
    {
        // Each later segment is searched under the previous match. "serverTile_2/favoriteButton"
        // therefore finds the button inside that tile, not the first favoriteButton in the window.
        const QStringList path = name.split(u'/');
        QObject *object = find(path.first());
        for (const QString &part : path.mid(1)) {
            object = findDeep(object, part);
            if (!object)
                throw std::runtime_error(("no object named " + name).toStdString());
        }
        auto *found = qobject_cast<QQuickItem *>(object);
        if (!found)
            throw std::runtime_error(("not an item: " + name).toStdString());
        return found;
    }

    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        // The item's centre is mapped into scene coordinates, which for a QQuickView are the
        // window coordinates QTest expects.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, centre.toPoint());
        // Keeps the next click on the same spot from being a double click.
        QTest::qWait(450);
    }

    void waitFor(const std::function<bool()> &condition, const char *what, int timeoutMs = 15000)
    {
        // qWaitFor keeps processing events between polls, so HTTPS replies, tunnel steps and
        // animations progress while waiting.
        if (!QTest::qWaitFor(condition, timeoutMs))
            throw std::runtime_error(std::string("timed out waiting for ") + what);
    }

    bool exists(const QString &name) const { return findDeep(m_view.rootObject(), name) != nullptr; }

    // Lets animations finish, then saves the window as it is on screen.
    void shot(const QString &file, int settleMs = 900)
    {
        QTest::qWait(settleMs);
        const QImage image = m_view.grabWindow();
        const QString path = QDir(m_outDir).filePath(file);
        if (image.isNull() || !image.save(path))
            throw std::runtime_error(("cannot save " + path).toStdString());
        // Each saved path goes to stdout at once, so a caller can collect files as they are
        // written.
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    }

private:
    QQuickView &m_view;
    QString m_outDir;
};

// The steps depend on their order: each relies on what earlier ones left behind, such as the
// session, the selected server and the tunnel's failure script. The images are numbered 01 to 16
// in the order taken.
void run(Director &d, ProviderApp &app, SimulatedTunnel &tunnel)
{
    // The panel refuses the server list without a session: the card asks
    // for a sign-in.
    d.waitFor([&] { return !app.servers->isLoading() && app.servers->authRequired(); }, "the first load");
    d.shot(u"01-home-signed-out.png"_s);

    d.click(u"connectTouch"_s);
    d.waitFor([&] { return d.exists(u"loginRequiredDialog"_s); }, "Login Required");
    d.shot(u"02-login-required.png"_s);
    d.click(u"loginRequiredCancel"_s);
    d.waitFor([&] { return !d.exists(u"loginRequiredDialog"_s); }, "Login Required to close");

    d.click(u"loginButton"_s);
    d.waitFor([&] { return d.exists(u"authDialog"_s); }, "the sign-in dialog");
    // With both fields still empty, the click produces the validation state, which is shot without
    // waiting.
    d.click(u"signInButton"_s);
    d.shot(u"03-sign-in-validation.png"_s);

    d.find(u"emailField"_s)->setProperty("text", kEmail);
    d.find(u"passwordField"_s)->setProperty("text", u"wrong-password"_s);
    d.click(u"signInButton"_s);
    d.waitFor([&] { return d.item(u"authErrorBanner"_s)->isVisible(); }, "the failure banner");
    d.shot(u"04-sign-in-failure.png"_s);

    d.find(u"passwordField"_s)->setProperty("text", kPassword);
    d.click(u"signInButton"_s);
    d.waitFor([&] { return app.auth->isAuthenticated() && !d.exists(u"authDialog"_s); }, "the sign-in");
    d.waitFor([&] { return !app.servers->isLoading() && app.servers->hasSelectedServer(); }, "the server list");
    d.shot(u"05-home-signed-in.png"_s);

    d.click(u"serverCardTouch"_s);
    d.waitFor([&] { return d.exists(u"serverTile_1"_s); }, "the server list page");
    d.shot(u"06-server-selection.png"_s);
    d.click(u"serverTile_1"_s);
    d.waitFor([&] { return !d.exists(u"serverSelectionScreen"_s); }, "the return to home");

    d.click(u"connectTouch"_s);
    d.waitFor([&] { return app.vpnProvider->stage() == VpnStage::connected; }, "the connection");
    // Waits for at least 3 seconds on the timer, then shoots after only 200 ms so the displayed
    // time has barely moved.
    d.waitFor([&] { return app.vpnProvider->elapsed() >= 3; }, "the timer", 10000);
    d.shot(u"07-home-connected.png"_s, 200);

    d.click(u"connectTouch"_s);
    d.waitFor([&] { return app.vpnProvider->stage() == VpnStage::disconnected && !app.vpnProvider->isBusy(); },
              "the disconnection");

    // The simulated tunnel fails its start with this text, and the wait below expects the Admin
    // Required dialog for it.
    tunnel.script.startFailure = u"Access is denied."_s;
    d.click(u"connectTouch"_s);
    d.waitFor([&] { return d.exists(u"adminDialog"_s); }, "Admin Required");
    d.shot(u"08-admin-required.png"_s);
    QTest::keyClick(d.item(u"homeScreen"_s)->window(), Qt::Key_Escape);
    d.waitFor([&] { return !d.exists(u"adminDialog"_s); }, "Admin Required to close");

    // A different failure text gives an error message on the home screen instead of a dialog.
    tunnel.script.startFailure = u"interface wg-korvi is busy"_s;
    d.click(u"connectTouch"_s);
    d.waitFor([&] { return !app.vpnProvider->errorMessage().isEmpty() && !app.vpnProvider->isBusy(); }, "the failure");
    d.shot(u"09-home-error.png"_s);
    // Clears the failure so the next connect succeeds.
    tunnel.script.startFailure.reset();

    d.click(u"menuButton"_s);
    d.shot(u"10-drawer-signed-in.png"_s);
    QTest::keyClick(d.item(u"homeScreen"_s)->window(), Qt::Key_Escape);
    // The drawer has no named object to wait for, so a fixed pause lets it close.
    QTest::qWait(600);

    d.click(u"accountChip"_s);
    d.waitFor([&] { return d.exists(u"accountDialog"_s); }, "the account dialog");
    d.shot(u"11-account-dialog.png"_s);
    QTest::keyClick(d.item(u"homeScreen"_s)->window(), Qt::Key_Escape);
    d.waitFor([&] { return !d.exists(u"accountDialog"_s); }, "the account dialog to close");

    // A failure text of 2,000 characters: the error box and the snack bar
    // keep a few lines of it.
    tunnel.script.startFailure = u"interface wg-korvi is busy "_s.repeated(75);
    d.click(u"connectTouch"_s);
    d.waitFor([&] { return app.vpnProvider->errorMessage().size() > 2000 && !app.vpnProvider->isBusy(); },
              "the long failure");
    d.waitFor([&] { return d.find(u"snackBarText"_s)->property("text").toString().size() > 2000; },
              "its snack bar", 20000);
    d.shot(u"12-home-long-error.png"_s);
    tunnel.script.startFailure.reset();
    QTest::qWait(4500);

    // Favourites come first; the search filters as the user types.
    d.click(u"serverCardTouch"_s);
    d.waitFor([&] { return d.exists(u"serverTile_2"_s); }, "the server list page");
    d.click(u"serverTile_2"_s + u"/favoriteButton"_s);
    // The count rises from 1 to 2 although the same tile name is clicked twice, so the name
    // reaches a different server after favourites move to the top.
    d.waitFor([&] { return app.servers->favoriteIds().size() == 1; }, "the first favourite");
    d.click(u"serverTile_2"_s + u"/favoriteButton"_s);
    d.waitFor([&] { return app.servers->favoriteIds().size() == 2; }, "the second favourite");
    d.shot(u"13-server-favourites.png"_s);
    QWindow *window = d.item(u"serverSelectionScreen"_s)->window();
    // Typed keys go to the search, which narrows as it grows: "s" leaves two entries, "sky" none.
    QTest::keyClick(window, 's');
    d.waitFor([&] { return d.item(u"serverList"_s)->property("count").toInt() == 2; }, "the filtered list");
    d.shot(u"14-server-search.png"_s);
    QTest::keyClick(window, 'k');
    QTest::keyClick(window, 'y');
    d.waitFor([&] { return d.item(u"noMatchText"_s)->isVisible(); }, "the empty search");
    d.shot(u"15-server-search-empty.png"_s);
    QTest::keyClick(window, Qt::Key_Escape);
    d.waitFor([&] { return !d.exists(u"serverSelectionScreen"_s); }, "the return to home");

    // Connected, with the traffic line; the keyboard's focus on the server
    // card.
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    d.waitFor([&] { return app.vpnProvider->stage() == VpnStage::connected; }, "the connection");
    // One traffic sample dated 12 seconds back, with 1,258,291 and 348,160 bytes, gives the
    // traffic line something to show.
    tunnel.reportTraffic({QDateTime::currentDateTimeUtc().addSecs(-12), quint64(1.2 * 1024 * 1024), 340 * 1024});
    // Tab is pressed until the server card holds focus, at most 30 times so a broken focus chain
    // cannot loop forever. The shot is taken either way.
    for (int i = 0; i < 30 && !d.item(u"serverCard"_s)->hasActiveFocus(); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    d.shot(u"16-home-traffic-keyboard-focus.png"_s);
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared first so it is destroyed last, after the app, server and CA files inside it are
    // done.
    QTemporaryDir home;
    // A private home: the preferences and the token key live and die here.
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());

    QGuiApplication application(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: korvi-screenshot OUTDIR\n", stderr);
        return 2;
    }
    const QString outDir = args[1];
    QDir().mkpath(outDir);
    // The backend the program itself would pick here.
    chooseSceneGraphBackend();

    try {
        const LocalCa ca = LocalCa::create(home.path() + u"/ca"_s);
        DemoPanel panel(kEmail, kPassword, DemoNetwork::generate());
        HttpsServer server([&panel](const HttpsRequest &request) { return panel.handle(request); });
        // Without a port argument, listen takes any free port; 0 means it failed.
        const quint16 port = server.listen(ca);
        if (port == 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        const QString host = u"127.0.0.1:"_s + QString::number(port);

        SimulatedTunnel::Script script;
        // Each simulated connection step takes 300 ms, so stages are visible yet the run stays
        // short.
        script.stepDelay = std::chrono::milliseconds(300);
        auto component = std::make_unique<SimulatedTunnel>(script);
        // The reference is taken before ownership moves into appOptions, letting run() change the
        // script of the very tunnel the app uses.
        SimulatedTunnel &tunnel = *component;
        ProviderAppOptions appOptions;
        // Every host points at the one local panel, and the generated CA certificate is what the
        // client trusts for its HTTPS.
        appOptions.hosts = HostSettings{host, host, host, host, {ca.caCertificate}};
        appOptions.preferencesFile = home.path() + u"/config/korvi-vpn.ini"_s;
        appOptions.tunnel = std::move(component);
        // As the program does: the first requests go once the window is shown.
        appOptions.holdRequests = true;
        AppShell shell(std::move(appOptions));
        // Blocks on the start coroutine while still processing events.
        QCoro::waitFor(shell.start());
        QQuickView &view = shell.view();
        // Grabs and clicks need an exposed window; this waits for it or fails.
        if (!QTest::qWaitForWindowExposed(&view))
            throw std::runtime_error("the window was not shown");

        Director director(view, outDir);
        try {
            run(director, shell.app(), tunnel);
        } catch (const std::exception &) {
            // The screen as it was when a step failed, to see why.
            view.grabWindow().save(QDir(outDir).filePath(u"failure.png"_s));
            throw;
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "korvi-screenshot: %s\n", failure.what());
        return 1;
    }
    return 0;
}
