#include "platform/accessible.h"

#include "platform/radiobutton.h"
#include "platform/textbox.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace platform {

namespace {

// An object without children: a page tab, or before Qt 6.8 the announcement.
class LeafAccessible : public QAccessibleInterface {
public:
    QAccessibleInterface* child(int /*index*/) const override {
        return nullptr;
    }
    int childCount() const override {
        return 0;
    }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override {
        return -1;
    }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override {
        return nullptr;
    }
};

// A widget as Qt tells it, whose actions (focusing it, for one) an open modal box holds as it
// holds keys and clicks.
class HeldWidgetAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    void doAction(const QString& actionName) override {
        if (!isHeldByModalBox(widget()))
            QAccessibleWidget::doAction(actionName);
    }
};

// A top-level window as a frame named by its title. Qt tells a plain top-level widget as a client,
// a filler on AT-SPI (qaccessiblewidgetfactory.cpp, 6.4 to 6.11); goes once Qt tells it a window.
class WindowAccessible : public HeldWidgetAccessible {
public:
    explicit WindowAccessible(QWidget* window)
        : HeldWidgetAccessible(window, QAccessible::Window) {}
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt before 6.8 has no QAccessibleAnnouncementEvent: the window holds a notification, which screen
// readers speak as it comes into view. Goes when Debian 12 (Qt 6.4) support ends.

const char* const announcementProperty = "platform_announcement";

// What announce() last said in the window; shown while it has something to say.
class Announcement : public LeafAccessible {
public:
    explicit Announcement(QWidget* window)
        : window_(window) {}

    bool isValid() const override {
        return window_;
    }
    QObject* object() const override {
        return nullptr;
    }
    QWindow* window() const override {
        return window_ ? window_->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(window_);
    }
    QString text(QAccessible::Text type) const override {
        if (type != QAccessible::Name || !window_)
            return {};
        return window_->property(announcementProperty).toString();
    }
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override {}
    QRect rect() const override {
        return {};
    }
    QAccessible::Role role() const override {
        return QAccessible::Notification;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = text(QAccessible::Name).isEmpty();
        return state;
    }

private:
    QPointer<QWidget> window_;
};

// The window, its announcement as its last child.
class AnnouncingWindowAccessible : public WindowAccessible {
public:
    explicit AnnouncingWindowAccessible(QWidget* window)
        : WindowAccessible(window)
        , announcement_(QAccessible::registerAccessibleInterface(new Announcement(window))) {}
    ~AnnouncingWindowAccessible() override {
        QAccessible::deleteAccessibleInterface(announcement_);
    }

    QAccessibleInterface* announcement() const {
        return QAccessible::accessibleInterface(announcement_);
    }

    int childCount() const override {
        return WindowAccessible::childCount() + 1;
    }
    QAccessibleInterface* child(int index) const override {
        return index == WindowAccessible::childCount() ? announcement()
                                                       : WindowAccessible::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child == announcement() ? WindowAccessible::childCount()
                                       : WindowAccessible::indexOfChild(child);
    }

private:
    QAccessible::Id announcement_;
};

using TopLevelAccessible = AnnouncingWindowAccessible;

void sendAnnouncement(QWidget* window, const QString& message) {
    window->setProperty(announcementProperty, message);
    if (!QAccessible::isActive())
        return;
    auto* frame =
        dynamic_cast<AnnouncingWindowAccessible*>(QAccessible::queryAccessibleInterface(window));
    if (!frame)
        return;
    // Hidden first, so that each message comes into view anew.
    QAccessibleEvent hide(frame->announcement(), QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hide);
    QAccessibleEvent show(frame->announcement(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&show);
}
#else
using TopLevelAccessible = WindowAccessible;

// Sent even with no client listening: Qt's bridges drop it then, an update handler still hears it.
void sendAnnouncement(QWidget* window, const QString& message) {
    QAccessibleAnnouncementEvent event(window, message);
    QAccessible::updateAccessibility(&event);
}
#endif

bool isTabControlStack(const QWidget* widget) {
    return qobject_cast<const QStackedWidget*>(widget) &&
           qobject_cast<const QTabWidget*>(widget->parentWidget());
}

// Qt's tab control hands its focus to its tab strip, and a page to its input box, which clients
// see as focusable in their own right; the container itself never holds the focus, though Qt
// tells it focused whenever its proxy is.
class FocusProxiedAccessible : public HeldWidgetAccessible {
public:
    explicit FocusProxiedAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client)
        : HeldWidgetAccessible(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = HeldWidgetAccessible::state();
        state.focusable = false;
        state.focused = false;
        return state;
    }
};

// A control's text as a screen reader reads it: without the '&' before its mnemonic letter, where
// "&&" stands for a plain '&'.
QString withoutMnemonicMark(const QString& text) {
    QString read;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        read += text[i];
    }
    return read;
}

// A radio button as Qt tells one: named by its text, checkable, toggled by its action. Qt's own
// interface would toggle it behind an open modal box.
class RadioButtonAccessible : public HeldWidgetAccessible {
public:
    explicit RadioButtonAccessible(RadioButton* button)
        : HeldWidgetAccessible(button, QAccessible::RadioButton) {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return withoutMnemonicMark(button()->text());
        return HeldWidgetAccessible::text(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = HeldWidgetAccessible::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QRect rect() const override {
        if (!button()->isVisible())
            return {};
        return button()->clickRect().translated(button()->mapToGlobal(QPoint(0, 0)));
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + HeldWidgetAccessible::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (!widget()->isEnabled() || isHeldByModalBox(widget()))
            return;
        if (actionName == toggleAction())
            button()->toggle();
        else if (actionName == pressAction())
            button()->animateClick();
        else
            HeldWidgetAccessible::doAction(actionName);
    }

private:
    RadioButton* button() const {
        return static_cast<RadioButton*>(widget());
    }
};

// One tab of a tab strip, as Qt tells it: a page tab named by its text, pressed to show its page.
class TabAccessible : public LeafAccessible, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar* tabs, int index)
        : strip_(tabs)
        , index_(index) {}

    int index() const {
        return index_;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    bool isValid() const override {
        const QTabBar* strip = tabs();
        return strip && index_ < strip->count();
    }
    QObject* object() const override {
        return nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(tabs());
    }
    QAccessible::Role role() const override {
        return QAccessible::PageTab;
    }

    QAccessible::State state() const override {
        if (!isValid()) {
            QAccessible::State invalid;
            invalid.invalid = true;
            return invalid;
        }
        QAccessible::State state = parent()->state();
        state.focused = index_ == tabs()->currentIndex();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        state.selectable = true;
        state.selected = state.focused;
#endif
        return state;
    }

    QRect rect() const override {
        if (!isValid())
            return {};
        return tabs()->tabRect(index_).translated(tabs()->mapToGlobal(QPoint(0, 0)));
    }

    QString text(QAccessible::Text type) const override {
        if (!isValid())
            return {};
        switch (type) {
        case QAccessible::Name: {
            const QString name = tabs()->accessibleTabName(index_);
            return name.isEmpty() ? withoutMnemonicMark(tabs()->tabText(index_)) : name;
        }
        case QAccessible::Description:
            return tabs()->tabToolTip(index_);
        case QAccessible::Help:
            return tabs()->tabWhatsThis(index_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override {}

    QStringList actionNames() const override {
        return {pressAction()};
    }
    void doAction(const QString& actionName) override {
        if (isValid() && actionName == pressAction() && !isHeldByModalBox(tabs()))
            tabs()->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString& /*actionName*/) const override {
        return {};
    }

private:
    // Held as a plain object: Qt asks whether a tab is valid while its strip is being destroyed,
    // when it is a QTabBar no more and only a checked cast may look at it.
    QTabBar* tabs() const {
        return qobject_cast<QTabBar*>(strip_.data());
    }

    QPointer<QObject> strip_;
    int index_;
};

// A tab strip as Qt tells it: a page tab list named after the page it shows, holding its tabs and
// then its two scroll buttons; a client chooses a page by pressing or selecting its tab. Qt's own
// interface would change the page behind an open modal box.
class TabBarAccessible : public HeldWidgetAccessible
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    ,
                         public QAccessibleSelectionInterface
#endif
{
public:
    explicit TabBarAccessible(QTabBar* tabs)
        : HeldWidgetAccessible(tabs, QAccessible::PageTabList) {}
    ~TabBarAccessible() override {
        for (QAccessible::Id id : std::as_const(tabInterfaces_))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text type) const override {
        const QAccessibleInterface* shown = tab(tabs()->currentIndex());
        return type == QAccessible::Name && shown ? shown->text(type) : QString();
    }

    int childCount() const override {
        return tabs()->count() + 2;
    }

    QAccessibleInterface* child(int index) const override {
        if (index >= 0 && index < tabs()->count())
            return tab(index);
        const int button = index - tabs()->count();
        if (button == 0 || button == 1)
            return QAccessible::queryAccessibleInterface(scrollButton(button));
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int button : {0, 1})
            if (child->object() && child->object() == scrollButton(button))
                return tabs()->count() + button;
        if (child->role() == QAccessible::PageTab && child->parent() == this)
            return static_cast<const TabAccessible*>(child)->index();
        return -1;
    }

    QAccessibleInterface* focusChild() const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* shown = child(i); shown && shown->state().focused)
                return shown;
        return nullptr;
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::SelectionInterface)
            return static_cast<QAccessibleSelectionInterface*>(this);
        return HeldWidgetAccessible::interface_cast(type);
    }

    int selectedItemCount() const override {
        return tabs()->currentIndex() >= 0 ? 1 : 0;
    }
    QList<QAccessibleInterface*> selectedItems() const override {
        if (QAccessibleInterface* shown = selectedItem(0))
            return {shown};
        return {};
    }
    QAccessibleInterface* selectedItem(int selectionIndex) const override {
        return selectionIndex == 0 ? tab(tabs()->currentIndex()) : nullptr;
    }
    bool isSelected(QAccessibleInterface* childItem) const override {
        return childItem && childItem == selectedItem(0);
    }
    bool select(QAccessibleInterface* childItem) override {
        const int index = indexOfChild(childItem);
        if (index < 0 || index >= tabs()->count() || isHeldByModalBox(tabs()))
            return false;
        tabs()->setCurrentIndex(index);
        return true;
    }
    bool unselect(QAccessibleInterface* /*childItem*/) override {
        return false;
    }
    bool selectAll() override {
        return false;
    }
    bool clear() override {
        return false;
    }
#endif

private:
    QTabBar* tabs() const {
        return static_cast<QTabBar*>(widget());
    }

    // Qt's tab strip names its scroll buttons so.
    QToolButton* scrollButton(int button) const {
        return tabs()->findChild<QToolButton*>(button == 0 ? QStringLiteral("ScrollLeftButton")
                                                           : QStringLiteral("ScrollRightButton"),
                                               Qt::FindDirectChildrenOnly);
    }

    QAccessibleInterface* tab(int index) const {
        if (index < 0 || index >= tabs()->count())
            return nullptr;
        if (const QAccessible::Id id = tabInterfaces_.value(index))
            return QAccessible::accessibleInterface(id);
        auto* tab = new TabAccessible(tabs(), index);
        tabInterfaces_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    mutable QHash<int, QAccessible::Id> tabInterfaces_;
};

// Offsets count the characters of the text, lines ending in '\n', as Qt's own text boxes do.
class TextBoxAccessible : public HeldWidgetAccessible,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(TextBox* box)
        : HeldWidgetAccessible(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return HeldWidgetAccessible::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return text(0, characterCount());
        return HeldWidgetAccessible::text(type);
    }

    void setText(QAccessible::Text type, const QString& text) override {
        if (type == QAccessible::Value)
            edit(0, characterCount(), text);
        else
            HeldWidgetAccessible::setText(type, text);
    }

    QAccessible::State state() const override {
        QAccessible::State state = HeldWidgetAccessible::state();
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

    int cursorPosition() const override {
        return box()->textCursor().position();
    }

    void setCursorPosition(int position) override {
        choose(range(position, position));
    }

    QString text(int startOffset, int endOffset) const override {
        return range(startOffset, endOffset)
            .selectedText()
            .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    // textBeforeOffset, textAfterOffset and textAtOffset are QAccessibleTextInterface's own:
    // Qt finds the boundaries in text(0, characterCount()) as it does for its line edits, with a
    // line ending after its '\n' and the text between two words a word of its own.

    int characterCount() const override {
        return box()->characterCount();
    }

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

    void insertText(int offset, const QString& text) override {
        edit(offset, offset, text);
    }

    void replaceText(int startOffset, int endOffset, const QString& text) override {
        edit(startOffset, endOffset, text);
    }

private:
    TextBox* box() const {
        return static_cast<TextBox*>(widget());
    }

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
    if (className == QLatin1String(RadioButton::staticMetaObject.className()))
        return new RadioButtonAccessible(static_cast<RadioButton*>(object));
    // The program's factory is asked before Qt's own, most recently installed first.
    if (className == QLatin1String("QTabBar"))
        return new TabBarAccessible(static_cast<QTabBar*>(object));
    auto* widget = qobject_cast<QWidget*>(object);
    // The tab strip already tells which page shows; the stack that holds the pages one over the
    // other is layout only, as a filler is, and each page is a panel.
    if (className == QLatin1String("QStackedWidget") && isTabControlStack(widget))
        return new HeldWidgetAccessible(widget, QAccessible::Client);
    // Asked for the plain widget class, Qt has no interface of its own for the object's class.
    if (className != QLatin1String("QWidget") || !widget)
        return nullptr;
    if (widget->isWindow())
        return new TopLevelAccessible(widget);
    if (isTabControlStack(widget->parentWidget()))
        return new FocusProxiedAccessible(widget, QAccessible::Pane);
    if (widget->focusProxy())
        return new FocusProxiedAccessible(widget);
    return nullptr;
}

} // namespace

bool isHeldByModalBox(const QWidget* widget) {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != widget->window();
}

void announce(QWidget* window, const QString& message) {
    sendAnnouncement(window, message);
}

void installAccessibleInterfaces() {
    // Qt ignores a factory it already has, so a second call for one application changes nothing.
    QAccessible::installFactory(&accessibleInterface);
}

} // namespace platform
