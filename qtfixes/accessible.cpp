#include "qtfixes/accessible.h"

#include "platform/radiobutton.h"
#include "platform/textbox.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <limits>

#ifdef RADIX_ACCESSIBILITY_OVER_DBUS
#include <QDBusConnection>
#include <QLibrary>
#endif

namespace qtfixes {

using platform::RadioButton;
using platform::TextBox;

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

// A widget as Qt tells it, its actions held behind a modal box as keys and clicks are; Qt's own
// are not (QAccessibleWidget::doAction, 6.4 to 6.11).
class HeldWidgetAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    void doAction(const QString& actionName) override {
        if (!isHeldByModalBox(widget()))
            QAccessibleWidget::doAction(actionName);
    }
};

// A top-level window as a frame named by its title. Qt tells a plain top-level widget as a client,
// a filler on AT-SPI (qaccessiblewidgetfactory.cpp, 6.4 to 6.11); goes once Qt tells it as one.
class WindowAccessible : public HeldWidgetAccessible {
public:
    explicit WindowAccessible(QWidget* window)
        : HeldWidgetAccessible(window, QAccessible::Window) {}
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt before 6.8 has no QAccessibleAnnouncementEvent: the window holds a notification, which screen
// readers speak as it comes into view. Goes when Debian 12 (Qt 6.4) support ends.

const char* const announcementProperty = "platform_announcement";

// What announce() last said; shown while it says something.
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

// Qt hands every event to an installed update handler, even while no client listens, and its
// bridges drop the rest then (QAccessible::updateAccessibility, 6.8 to 6.11). Qt keeps the handler
// to itself: installing one hands back the one before.
bool heardByUpdateHandler() {
    const QAccessible::UpdateHandler installed = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(installed);
    return installed != nullptr;
}

bool isHeard() {
    return QAccessible::isActive() || heardByUpdateHandler();
}

// Sent only where it is heard. Qt finds the window's interface for the event first, heard or not.
void sendAnnouncement(QWidget* window, const QString& message) {
    if (!isHeard())
        return;
    QAccessibleAnnouncementEvent event(window, message);
    QAccessible::updateAccessibility(&event);
}
#endif

bool isTabControlStack(const QWidget* widget) {
    return qobject_cast<const QStackedWidget*>(widget) &&
           qobject_cast<const QTabWidget*>(widget->parentWidget());
}

// The tab control passes its focus to its strip, a page to its input; Qt tells them focused with
// their proxy (QWidget::hasFocus, 6.4 to 6.11), here only the proxy is.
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

// A text without its mnemonic '&', "&&" read as one '&'. Mirrors qt_accStripAmp
// (qaccessiblewidget.cpp, 6.4 to 6.11), which Qt does not export; compare on a Qt upgrade.
QString withoutMnemonicMark(const QString& text) {
    QString read;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        read += text[i];
    }
    return read;
}

// Qt's button and tab strip interfaces toggle, focus and change the page behind a modal box, which
// no widget can refuse, and Qt does not export them to build on. The four below are copies of
// them that hold their actions while a modal box is open. They go once Qt holds them itself, which
// the test qtsOwnButtonsActBehindAnOpenBox (tests/accessibility/tst_accessible.cpp) shows, and
// the push button's once Qt's press clicks at once.

// A copy of QAccessibleButton (simplewidgets.cpp in qtbase src/widgets/accessible/, Qt 6.4 to
// 6.11) for a radio button: named by its text, checkable, toggled by its action. It differs in
// doAction, held behind a modal box, and rect, the button's own click area. It leaves out what
// the program's buttons lack: mnemonics, menus, the default button. On a Qt upgrade, compare its
// members with QAccessibleButton's.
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
            button()->click(); // at once: see PushButtonAccessible
        else
            HeldWidgetAccessible::doAction(actionName);
    }

private:
    RadioButton* button() const {
        return static_cast<RadioButton*>(widget());
    }
};

// A copy of QAccessibleButton (as above) for a push button without a menu: named by its text,
// pressed by its action. It differs in doAction: a press is held behind a modal box, and each
// press is one click, as a click and Enter are. Qt's animateClick clicks 100 ms later, and a
// second press within that time puts the click off again: a client's rapid presses, each after an
// input of its own, made one command, of the last input. The click comes next in the event queue,
// once the press is answered, as a click may open the error box: its own event loop would hold
// the client's call unanswered until it closed. It leaves out mnemonics. On a Qt upgrade, compare
// its members with QAccessibleButton's.
class PushButtonAccessible : public HeldWidgetAccessible {
public:
    explicit PushButtonAccessible(QPushButton* button)
        : HeldWidgetAccessible(button, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return withoutMnemonicMark(button()->text());
        if (type == QAccessible::Accelerator && button()->isDefault())
            return QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
        return HeldWidgetAccessible::text(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = HeldWidgetAccessible::state();
        state.pressed = button()->isDown();
        state.defaultButton = button()->isDefault();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + HeldWidgetAccessible::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (!widget()->isEnabled() || isHeldByModalBox(widget()))
            return;
        if (actionName == pressAction())
            QMetaObject::invokeMethod(button(), &QAbstractButton::click, Qt::QueuedConnection);
        else
            HeldWidgetAccessible::doAction(actionName);
    }

private:
    QPushButton* button() const {
        return static_cast<QPushButton*>(widget());
    }
};

// A copy of QAccessibleTabButton (complexwidgets.cpp in qtbase src/widgets/accessible/, Qt 6.4
// to 6.11): one tab of a tab strip, named by its text, pressed to show its page. It differs in
// doAction, held behind a modal box, and isValid, which cannot reach Qt's private "strip being
// destroyed" flag. It leaves out the mnemonic. On a Qt upgrade, compare its members with
// QAccessibleTabButton's.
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
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) // as Qt tells a tab selected from 6.5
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
    // Qt 6.11 asks a tab whether it is valid while its strip is being destroyed. So the strip is
    // kept as a plain QObject, and the cast to QTabBar fails once QTabBar's part of it is gone.
    QTabBar* tabs() const {
        return qobject_cast<QTabBar*>(strip_.data());
    }

    QPointer<QObject> strip_;
    int index_;
};

// A copy of QAccessibleTabBar (complexwidgets.cpp in qtbase src/widgets/accessible/, Qt 6.4 to
// 6.11): a page tab list named after the page shown; its tabs, then two scroll buttons. It
// differs in select, held behind a modal box, and finds the scroll buttons by their object names,
// as Qt's private members are out of reach. On a Qt upgrade, compare its members with
// QAccessibleTabBar's. Qt 6.5 gave tab strips selection: the 6.5 guards go with Debian 12 (Qt 6.4).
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

    // As Qt's tab strip names them (qtabbar.cpp).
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

// A TextBox's text as Qt tells a plain-text box's, but edited and selected by TextBox's rules.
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

    // textBeforeOffset and textAfterOffset are Qt's own, as for its line edits.

    // Qt's own too, but at the text's ends, for words and sentences. Qt's never returns where its
    // search for the unit's start ends on the text's end (a word or sentence ends there) or falls
    // off its front (no word starts at 0, as in "-12"): its search for the unit's end then counts
    // toNextBoundary's -1, no boundary, as one short of the end (QAccessibleTextInterface::
    // textAtOffset in qaccessible.cpp, Qt 6.4 to 6.8; textAfterOffset stops on the -1). So the
    // ends are answered as Qt's own plain-text box answers them. Goes once Qt's loop stops there.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override {
        const int end = characterCount();
        const bool byFinder = boundaryType == QAccessible::WordBoundary ||
                              boundaryType == QAccessible::SentenceBoundary;
        const bool atAnEnd = offset == 0 || offset == -1 || offset == end;
        if (end == 0 || !byFinder || !atAnEnd)
            return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset,
                                                          endOffset);
        QTextCursor caret(box()->document());
        caret.setPosition(offset == -1 ? end : offset);
        const auto [start, stop] = QAccessible::qAccessibleTextBoundaryHelper(caret, boundaryType);
        *startOffset = start;
        *endOffset = stop;
        return text(start, stop);
    }

    int characterCount() const override {
        return box()->characterCount();
    }

    // Outside the text there is no character and no box, as Qt's own text boxes answer. That is
    // cheap too, as it must be: Qt asks for every offset of a range a client gives, however far
    // beyond the text (AtSpiAdaptor::getRangeExtents, Qt 6.4 and 6.8).
    QRect characterRect(int offset) const override {
        const int end = characterCount();
        if (offset < 0 || offset > end)
            return {};
        QTextCursor at(box()->document());
        at.setPosition(offset);
        const QRect caret = box()->cursorRect(at);
        const int width =
            offset == end ? 0 : box()->fontMetrics().horizontalAdvance(character(offset));
        return {box()->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height())};
    }

    int offsetAtPoint(const QPoint& point) const override {
        return box()->cursorForPosition(box()->viewport()->mapFromGlobal(point)).position();
    }

    // Shows the range's start, caret unmoved. The vertical bar counts lines, the horizontal pixels.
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

    // Plain text in one font: the defaults throughout.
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

    // The client's caret or selection, told as it is from now on.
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

    // The character at an offset within the text, a line break as "\n" (of no width).
    QString character(int offset) const {
        const QChar stored = box()->document()->characterAt(offset);
        return stored == QChar::ParagraphSeparator ? QStringLiteral("\n") : QString(stored);
    }

    QTextCursor range(int startOffset, int endOffset) const {
        return box()->textRange(startOffset, endOffset);
    }
};

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// A message box's message, as Qt tells a text label (QAccessibleDisplay, not exported), and as the
// description of each of the box's buttons that states the message as its description. Orca 43
// to 51 read a box's labels only where they have no relation: a box so told is read by its
// title, its buttons with their descriptions. Goes with the OK button's description (inputerror).
class MessageLabelAccessible : public QAccessibleWidget {
public:
    explicit MessageLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(type);
    }

    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto related = QAccessibleWidget::relations(match);
        const auto* box = qobject_cast<const QMessageBox*>(label()->parentWidget());
        if (!(match & QAccessible::DescriptionFor) || !box)
            return related;
        const QList<QAbstractButton*> buttons = box->buttons();
        for (QAbstractButton* button : buttons)
            if (!label()->text().isEmpty() && button->accessibleDescription() == label()->text())
                related.emplace_back(QAccessible::queryAccessibleInterface(button),
                                     QAccessible::DescriptionFor);
        return related;
    }

private:
    QLabel* label() const {
        return static_cast<QLabel*>(widget());
    }
};

// The message label that QMessageBox makes, by the name Qt gives it (qmessagebox.cpp, 6.4 to 6.11).
bool isMessageBoxLabel(const QObject* object) {
    return object->objectName() == QLatin1String("qt_msgbox_label") &&
           qobject_cast<const QMessageBox*>(object->parent());
}
#endif

const char* const choiceGroupProperty = "qtfixes_choiceGroup";

// A group box of radio buttons the user checks (tellAsChoiceGroup): a filler named by its title,
// as Qt tells a group box's name.
class ChoiceGroupAccessible : public HeldWidgetAccessible {
public:
    explicit ChoiceGroupAccessible(QGroupBox* group)
        : HeldWidgetAccessible(group, QAccessible::Client) {}

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return withoutMnemonicMark(static_cast<QGroupBox*>(widget())->title());
        return HeldWidgetAccessible::text(type);
    }
};

QAccessibleInterface* accessibleInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(TextBox::staticMetaObject.className()))
        return new TextBoxAccessible(static_cast<TextBox*>(object));
    if (className == QLatin1String(RadioButton::staticMetaObject.className()))
        return new RadioButtonAccessible(static_cast<RadioButton*>(object));
    if (auto* button = qobject_cast<QPushButton*>(object);
        button && className == QLatin1String("QPushButton") && !button->menu())
        return new PushButtonAccessible(button);
    // Asked before Qt's own factory, as installed later.
    if (className == QLatin1String("QTabBar"))
        return new TabBarAccessible(static_cast<QTabBar*>(object));
    if (className == QLatin1String("QGroupBox") && object->property(choiceGroupProperty).toBool())
        return new ChoiceGroupAccessible(static_cast<QGroupBox*>(object));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (className == QLatin1String("QLabel") && isMessageBoxLabel(object))
        return new MessageLabelAccessible(static_cast<QLabel*>(object));
#endif
    auto* widget = qobject_cast<QWidget*>(object);
    // Qt tells a stack as a layered pane (qaccessiblewidgets.cpp); the strip tells the page shown.
    if (className == QLatin1String("QStackedWidget") && isTabControlStack(widget))
        return new HeldWidgetAccessible(widget, QAccessible::Client);
    // Asked for the plain widget class: Qt has no interface for the object's own class.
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

#ifdef RADIX_ACCESSIBILITY_OVER_DBUS
// Qt's AT-SPI bridge stops reading the accessibility bus for good after a client's message larger
// than libdbus's limit on received messages not yet freed, 63 MiB (dbus-transport.c): an edit of
// some 66 million characters, after which no client call is answered. libdbus stops reading the
// socket as such a message comes in, on Qt's D-Bus thread, and starts again as it is freed, on the
// main thread, once the bridge has handled it; Qt leaves the socket's notifier off from there
// (qDBusToggleWatch in qdbusintegrator.cpp, Qt 6.4 and 6.8: "Socket notifiers cannot be enabled or
// disabled from another thread"). So that reading never stops, the limit is lifted on the bridge's
// connection, which Qt names "a11y" (dbusconnection.cpp, Qt 6.4 and 6.8), as it connects; the bus
// bounds what waits for the program (at-spi2-core's accessibility.conf: 1 GB). libdbus is
// resolved as Qt resolves it. Seen with Qt 6.4; with Qt 6.8 the test's 67 MB edit passed without
// it, though qDBusToggleWatch is unchanged. Goes once Qt enables its notifiers on their own thread.
class AccessibilityBusLimit : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active)
            lift();
    }

    static void lift() {
        using SetMaxReceivedSize = void (*)(void* connection, long size);
        static const auto setMaxReceivedSize =
            reinterpret_cast<SetMaxReceivedSize>(QLibrary::resolve(
                QStringLiteral("dbus-1"), 3, "dbus_connection_set_max_received_size"));
        const QDBusConnection bridge(QStringLiteral("a11y"));
        if (setMaxReceivedSize && bridge.isConnected())
            setMaxReceivedSize(bridge.internalPointer(), std::numeric_limits<long>::max());
    }
};

void keepReadingTheAccessibilityBus() {
    static AccessibilityBusLimit limit;
    QAccessible::installActivationObserver(&limit);
    if (QAccessible::isActive())
        AccessibilityBusLimit::lift();
}
#else
void keepReadingTheAccessibilityBus() {}
#endif

} // namespace

bool isHeldByModalBox(const QWidget* widget) {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != widget->window();
}

void announce(QWidget* window, const QString& message) {
    sendAnnouncement(window, message);
}

bool announcementsHeard() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return isHeard();
#else
    return true; // the notification keeps the message for a client that comes later
#endif
}

void tellAsChoiceGroup(QWidget* group) {
    group->setProperty(choiceGroupProperty, true);
}

void installAccessibleInterfaces() {
    // Qt ignores a factory it already has.
    QAccessible::installFactory(&accessibleInterface);
    keepReadingTheAccessibilityBus();
}

} // namespace qtfixes
