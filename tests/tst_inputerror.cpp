#include "platform/inputerror.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestInputError : public QObject {
    Q_OBJECT

private slots:
    void recorderTakesThePlaceOfTheBox();
    void realBoxIsModalAndReturnsOnceClosed();
};

void TestInputError::recorderTakesThePlaceOfTheBox() {
    QStringList recorded;
    {
        platform::InputErrorRecorderScope scope([&](const QString& m) { recorded << m; });
        platform::reportInputError("first");
        platform::reportInputError("second");
    }
    QCOMPARE(recorded, QStringList({"first", "second"}));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestInputError::realBoxIsModalAndReturnsOnceClosed() {
    struct Seen {
        bool found = false;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        QList<QMessageBox::StandardButton> buttons;
        bool modal = false;
        bool closedByTest = false;
        QWidget* parent = nullptr;
    } seen;
    // The window the error belongs to, which need not be the active one.
    QWidget window;

    // The box's own event loop runs this; assertions wait until exec() has returned, so a failed
    // check can never leave the box open.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        for (QAbstractButton* button : box->buttons())
            seen.buttons << box->standardButton(button);
        seen.modal = box->isModal();
        seen.parent = box->parentWidget();
        seen.closedByTest = true;
        box->button(QMessageBox::Ok)->click();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    watchdog.start(5000);

    const QString message = "<b>“2” at position 3</b> is not a binary digit.";
    platform::reportInputError(message, &window);

    QVERIFY(seen.found);
    QVERIFY(seen.closedByTest);
    QCOMPARE(seen.title, "Input Error");
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QVERIFY(seen.modal);
    QCOMPARE(seen.parent, &window);
}

QTEST_MAIN(TestInputError)
#include "tst_inputerror.moc"
