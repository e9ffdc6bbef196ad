// bare_window: the controls of the converter's window in a plain QWidget, none of its own work.
#pragma once

#include <QWidget>

#include <memory>

class QPlainTextEdit;

struct BareWindow {
    std::unique_ptr<QWidget> window;
    // The first page's boxes, where the history benchmark adds its lines.
    QPlainTextEdit* history;
    QPlainTextEdit* input;
};

// Needs the application object; the window is not shown yet.
BareWindow createBareWindow();
