// Build-time tool: turns the world map package's path data into the PNG the
// home screen draws behind its content.
//
//   render_world_map <index.js of @svg-maps/world> <output.png> <width>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: render_world_map <index.js> <output.png> <width>\n", stderr);
        return 2;
    }

    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    // The module is "export default {...};": the object itself is JSON.
    QByteArray text = source.readAll().trimmed();
    // Taking the first '{' and the last '}' drops the "export default" prefix and the closing ";"
    // while keeping nested braces inside the object.
    const qsizetype open = text.indexOf('{');
    const qsizetype close = text.lastIndexOf('}');
    if (open < 0 || close < open) {
        std::fputs("no map object found\n", stderr);
        return 1;
    }
    // Text that fails to parse gives an empty object, which the viewBox and locations check below
    // rejects.
    const QJsonObject map = QJsonDocument::fromJson(text.mid(open, close - open + 1)).object();
    const QString viewBox = map.value(u"viewBox"_s).toString();
    const QJsonArray locations = map.value(u"locations"_s).toArray();
    if (viewBox.isEmpty() || locations.isEmpty()) {
        std::fputs("map object without viewBox or locations\n", stderr);
        return 1;
    }

    QByteArray svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << viewBox << "\">"
        << "<g fill=\"#8BA4C7\" stroke=\"#E8F4FC\" stroke-width=\"0.3\">";
    // All paths share one group, so fill and stroke are set once. A location without a path still
    // emits an empty d attribute.
    for (const QJsonValue &location : locations)
        out << "<path d=\"" << location.toObject().value(u"path"_s).toString() << "\"/>";
    out << "</g></svg>";
    out.flush();

    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fputs("generated map is not valid SVG\n", stderr);
        return 1;
    }
    const QSizeF box = renderer.viewBoxF().size();
    const int width = args[3].toInt();
    // Height keeps the viewBox's aspect ratio; for example, a 1000 by 500 box rendered at width
    // 2000 gives height 1000.
    const int height = qRound(width * box.height() / box.width());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Everything outside the country shapes stays transparent in the PNG.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    if (!image.save(args[2])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
