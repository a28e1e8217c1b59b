// A window of a given title, size and place, for the tests that look for other
// programs' windows: title_window TITLE X Y WIDTH HEIGHT. It ends by itself
// after a minute should nobody stop it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) return 2;
    QWidget window;
    window.setWindowTitle(args[1]);
    window.setFixedSize(args[4].toInt(), args[5].toInt());
    window.move(args[2].toInt(), args[3].toInt());
    window.show();
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
