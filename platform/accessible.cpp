#include "platform/accessible.h"

#include "platform/textbox.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

namespace {

const char* const announcementProperty = "platform_announcement";

// What announce() last said in the window: a notification that shows whenever it has something
// to say, which a screen reader speaks wherever the focus is.
class Announcement : public QAccessibleInterface {
public:
    explicit Announcement(QWidget* window)
        : window_(window) {}

    bool isValid() const override { return window_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(window_);
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QString text(QAccessible::Text type) const override {
        if (type != QAccessible::Name || !window_)
            return {};
        return window_->property(announcementProperty).toString();
    }
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = text(QAccessible::Name).isEmpty();
        return state;
    }

private:
    QPointer<QWidget> window_;
};

// A top-level window: a frame named by its title, with its announcement as its last child.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window)
        , announcement_(QAccessible::registerAccessibleInterface(new Announcement(window))) {}
    ~WindowAccessible() override { QAccessible::deleteAccessibleInterface(announcement_); }

    QAccessibleInterface* announcement() const {
        return QAccessible::accessibleInterface(announcement_);
    }

    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override {
        return index == QAccessibleWidget::childCount() ? announcement()
                                                        : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child == announcement() ? QAccessibleWidget::childCount()
                                       : QAccessibleWidget::indexOfChild(child);
    }

private:
    QAccessible::Id announcement_;
};

bool isTabControlStack(const QWidget* widget) {
    return qobject_cast<const QStackedWidget*>(widget) &&
           qobject_cast<const QTabWidget*>(widget->parentWidget());
}

// Qt's tab control hands its focus to its tab strip, which clients see as focusable in its own
// right; the container itself never holds the focus.
class FocusProxiedAccessible : public QAccessibleWidget {
public:
    explicit FocusProxiedAccessible(QWidget* widget)
        : QAccessibleWidget(widget) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        return state;
    }
};

// Offsets count the characters of the text, lines ending in '\n', as Qt's own text boxes do.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(TextBox* box)
        : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(type);
    }

    void setText(QAccessible::Text type, const QString& text) override {
        if (type == QAccessible::Value)
            edit(0, characterCount(), text);
        else
            QAccessibleWidget::setText(type, text);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.multiLine = true;
        if (box()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        return state;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const auto [start, end] = box()->selectionForAssistiveClients();
        const bool told = selectionIndex == 0 && start != end;
        *startOffset = told ? start : 0;
        *endOffset = told ? end : 0;
    }

    int selectionCount() const override {
        const auto [start, end] = box()->selectionForAssistiveClients();
        return start != end ? 1 : 0;
    }

    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            setCursorPosition(cursorPosition());
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            choose(range(startOffset, endOffset));
    }

    int cursorPosition() const override { return box()->textCursor().position(); }

    void setCursorPosition(int position) override { choose(range(position, position)); }

    QString text(int startOffset, int endOffset) const override {
        return range(startOffset, endOffset)
            .selectedText()
            .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    // textBeforeOffset, textAfterOffset and textAtOffset are QAccessibleTextInterface's own:
    // Qt finds the boundaries in text(0, characterCount()) as it does for its line edits, with a
    // line ending after its '\n' and the text between two words a word of its own.

    int characterCount() const override { return box()->characterCount(); }

    QRect characterRect(int offset) const override {
        const QRect caret = box()->cursorRect(range(offset, offset));
        const int width = box()->fontMetrics().horizontalAdvance(text(offset, offset + 1));
        return {box()->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height())};
    }

    int offsetAtPoint(const QPoint& point) const override {
        return box()->cursorForPosition(box()->viewport()->mapFromGlobal(point)).position();
    }

    // Brings the start of the range into view without moving the caret. The vertical scroll bar
    // of a plain-text box counts lines, the horizontal one pixels.
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        const QTextCursor start = range(startIndex, startIndex);
        const QRect shown = box()->viewport()->rect();
        const QRect caret = box()->cursorRect(start);
        if (caret.top() < shown.top() || caret.bottom() > shown.bottom())
            box()->verticalScrollBar()->setValue(start.blockNumber());
        if (caret.left() < shown.left() || caret.right() > shown.right()) {
            QScrollBar* across = box()->horizontalScrollBar();
            across->setValue(across->value() + caret.left() - shown.left());
        }
    }

    // Plain text in the box's one font: nothing to tell beyond the defaults, the same throughout.
    QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    void deleteText(int startOffset, int endOffset) override {
        edit(startOffset, endOffset, QString());
    }

    void insertText(int offset, const QString& text) override { edit(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString& text) override {
        edit(startOffset, endOffset, text);
    }

private:
    TextBox* box() const { return static_cast<TextBox*>(widget()); }

    // A caret or selection the client chose, told as it is from now on.
    void choose(const QTextCursor& cursor) {
        if (isHeldByModalBox(box()))
            return;
        box()->setTextCursor(cursor);
        box()->selectionChangedByUser();
    }

    void edit(int startOffset, int endOffset, const QString& text) {
        if (!isHeldByModalBox(box()))
            box()->editOnBehalfOfClient(startOffset, endOffset, text);
    }

    QTextCursor range(int startOffset, int endOffset) const {
        return box()->textRange(startOffset, endOffset);
    }
};

QAccessibleInterface* accessibleInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(TextBox::staticMetaObject.className()))
        return new TextBoxAccessible(static_cast<TextBox*>(object));
    auto* widget = qobject_cast<QWidget*>(object);
    // The tab strip already tells which page shows; the stack that holds the pages one over the
    // other is layout only, as a filler is, and each page is a panel.
    if (className == QLatin1String("QStackedWidget") && isTabControlStack(widget))
        return new QAccessibleWidget(widget, QAccessible::Client);
    // Asked for the plain widget class, Qt has no interface of its own for the object's class.
    if (className != QLatin1String("QWidget") || !widget)
        return nullptr;
    if (widget->isWindow())
        return new WindowAccessible(widget);
    if (widget->focusProxy())
        return new FocusProxiedAccessible(widget);
    if (isTabControlStack(widget->parentWidget()))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    return nullptr;
}

} // namespace

bool isHeldByModalBox(const QWidget* widget) {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != widget->window();
}

void announce(QWidget* window, const QString& message) {
    window->setProperty(announcementProperty, message);
    if (!QAccessible::isActive())
        return;
    auto* frame = dynamic_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(window));
    if (!frame)
        return;
    // A notification is spoken as it comes into view: hide it first, so each message shows anew.
    QAccessibleEvent hide(frame->announcement(), QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hide);
    QAccessibleEvent show(frame->announcement(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&show);
}

void installAccessibleInterfaces() {
    // Asked twice for one application, the factory is still in Qt's list once.
    QAccessible::removeFactory(&accessibleInterface);
    QAccessible::installFactory(&accessibleInterface);
}

} // namespace platform
