// The bare window as a program of its own, the start-up benchmark's floor.
#include "bench/startup/bare_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const BareWindow bare = createBareWindow();
    bare.window->show();
    return QApplication::exec();
}
