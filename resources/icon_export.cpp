// Writes the program's icon for the desktop, from the one drawing the program
// itself shows: a scalable SVG and PNGs of the usual sizes, in the hicolor
// theme's layout under the folder given.
//
//   tolvern-icon-export <folder>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgGenerator>
#include <cstdio>

#include "platform/qt/icons.h"

int main(int argc, char** argv) {
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvern-icon-export <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QIcon icon = tolvern::appIcon();

    constexpr int kSvgSize = 256;
    const QString svgPath = out.filePath(QStringLiteral("hicolor/scalable/apps/tolvern.svg"));
    QDir().mkpath(QFileInfo(svgPath).path());
    QSvgGenerator svg;
    svg.setFileName(svgPath);
    svg.setSize(QSize(kSvgSize, kSvgSize));
    svg.setViewBox(QRect(0, 0, kSvgSize, kSvgSize));
    svg.setTitle(QStringLiteral("Tolvern"));
    {
        QPainter painter;
        if (!painter.begin(&svg)) return 1;
        icon.paint(&painter, QRect(0, 0, kSvgSize, kSvgSize));
        if (!painter.end()) return 1;
    }

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path =
            out.filePath(QStringLiteral("hicolor/%1x%1/apps/tolvern.png").arg(size));
        QDir().mkpath(QFileInfo(path).path());
        if (!icon.pixmap(QSize(size, size)).save(path, "PNG")) return 1;
    }
    return 0;
}
