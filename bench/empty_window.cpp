// The reference for start-up: the least a Qt Widgets program does to show
// one main window. With --menu it also shows a menu bar of one menu, the
// least text a window can show: the cost of setting up fonts at all.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--menu") == 0) window.menuBar()->addMenu("&File");
    window.showMaximized();
    return app.exec();
}
