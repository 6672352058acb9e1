#include "cli.h"
#include "platform_factory.h"
#include "provider_app.h"

#include <QCoreApplication>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvi"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    ProviderAppOptions options;
    // KORVI_TUNNEL=simulated plays a scripted tunnel that lives only as long
    // as this process, for demonstrations and tests.
    if (qEnvironmentVariable("KORVI_TUNNEL") == u"simulated"_s)
        options.tunnel = makeSimulatedTunnel();
    return runCommandLine(QCoreApplication::arguments().mid(1), CliIo::standard(), std::move(options));
}
