// The window as each window suite opens it before a test and closes it after: shown, active, its
// error boxes recorded instead of opened, and its controls reached by name.
#pragma once

#include "modalbox.h"
#include "platform/inputerror.h"
#include "platform/textbox.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QAccessible>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

class WindowFixture {
protected:
    // For a suite's init() and cleanup().
    void openWindow() {
        boxes_.clear();
        recorder_.emplace([this](const QString& message) { boxes_ << message; });
        window_ = std::make_unique<Form1>();
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void closeWindow() {
        window_.reset();
        recorder_.reset();
    }

    template <typename T = QWidget> T* get(const QString& name) const {
        return driver::control<T>(*window_, name);
    }
    platform::TextBox* box(const QString& name) const {
        return get<platform::TextBox>(name);
    }
    QRadioButton* radio(const QString& name) const {
        return get<QRadioButton>(name);
    }

    void convert(const QString& direction, const QString& input) {
        driver::convert(*window_, direction, input);
    }
    // The history's text, which every page shows alike.
    QString history() const {
        const QString text = box(QStringLiteral("txtFromDecResult"))->Text();
        for (const char* other : {"txtFromBinResult", "txtFromHexResult"})
            if (box(QLatin1String(other))->Text() != text)
                return QStringLiteral("the history boxes differ");
        return text;
    }
    static QAccessibleInterface* accessible(QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face)
            qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
        return face;
    }
    // Presses "Convert!" for a command that fails, and acts while its real error box is open.
    bool convertBehindTheBox(const std::function<void(QWidget* box)>& act) {
        return actWhileBoxIsOpen(
            [this] { get<QPushButton>(QStringLiteral("btnConvert"))->click(); }, act);
    }
    // The width each page shows, or 0 where none is checked; -1 if pages disagree.
    int shownWidth() const {
        int shown[3] = {0, 0, 0};
        for (int page = 0; page < 3; ++page)
            for (int i = 0; i < 4; ++i)
                if (radio(QLatin1String(driver::pages[page].indicators[i]))->isChecked())
                    shown[page] = shown[page] ? -1 : 8 << i;
        return shown[0] == shown[1] && shown[1] == shown[2] ? shown[0] : -1;
    }

    std::unique_ptr<Form1> window_;
    // The messages of the error boxes the window opened, in order.
    QStringList boxes_;
    std::optional<platform::InputErrorRecorderScope> recorder_;
};
