#include "platform/textbox.h"

#include "platform/newline.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// The selection's text as Qt's text boxes copy it (QTextDocument::toPlainText, Qt 6.4 to 6.11):
// every line ends in a line feed, a line separator becomes one too, a no-break space a plain space.
QString copiedText(const QTextCursor& selection) {
    QString text = selection.selectedText();
    for (QChar& character : text) {
        if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator)
            character = u'\n';
        else if (character == QChar::Nbsp)
            character = u' ';
    }
    return text;
}

// The selection of a read-only box, by its offsets. That text only grows at its end, so what lies
// between the offsets stays as it was copied, and its text is made only when a client asks for it:
// Qt's own copy builds a document of every selected line at once, seconds for a million lines
// (QWidgetTextControl::createMimeDataFromSelection, Qt 6.4 to 6.11). It is made before the box's
// text is set anew, and before the program ends: as Qt quits, a clipboard manager is asked to save
// the clipboard, and the box is gone by then. PRIMARY is never saved.
class OfferedSelection : public QMimeData {
public:
    explicit OfferedSelection(const QTextCursor& selection)
        : document_(selection.document())
        , start_(selection.selectionStart())
        , end_(selection.selectionEnd()) {
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (QGuiApplication::clipboard()->mimeData(QClipboard::Selection) != this)
                makeText();
        });
    }

    // Makes the text of what was copied from the document now: its text is to change other than
    // at its end.
    static void makeTextOf(const QTextDocument* document) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            const auto* offered = dynamic_cast<const OfferedSelection*>(clipboard->mimeData(mode));
            if (offered && offered->document_ == document)
                offered->makeText();
        }
    }

    QStringList formats() const override {
        if (made_)
            return QMimeData::formats();
        return document_ ? QStringList{QStringLiteral("text/plain")} : QStringList();
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        makeText();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    void makeText() const {
        if (made_ || !document_)
            return;
        made_ = true;
        QTextCursor selection(document_);
        selection.setPosition(start_);
        selection.setPosition(end_, QTextCursor::KeepAnchor);
        const_cast<OfferedSelection*>(this)->setText(copiedText(selection));
    }

    QPointer<QTextDocument> document_;
    int start_;
    int end_;
    mutable bool made_ = false;
};

} // namespace

namespace {
// The boxes that show a document with others (showSharedDocument), to find those that show one:
// a window has a few.
std::vector<TextBox*>& sharingBoxes() {
    static std::vector<TextBox*> boxes;
    return boxes;
}
} // namespace

TextBox::TextBox(QWidget* parent)
    : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::selectionChanged, this, &TextBox::selectionChangedByUser);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextBox::selectionChangedByUser);
    takeOverScrollBarLayout();
}

// Qt lays a scroll area's bars out again after every change of a bar's range, queued, to show or
// hide them (QAbstractScrollArea's _q_showOrHideScrollBars, 6.4 to 6.11). That raises each bar's
// container above the other, and so repaints both bars whole: after every command, whose line
// grows the vertical range. Fusion's two bars then cost more to paint than all else a command
// repaints (Qt 6.8).
// Where no policy shows a bar as needed and the style's bars are not transient, that lay-out
// changes nothing and is skipped. A Qt connected otherwise keeps its own. Goes when Qt raises
// only a widget that is not on top already.
void TextBox::takeOverScrollBarLayout() {
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        if (disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars())))
            connect(bar, &QScrollBar::rangeChanged, this, &TextBox::layOutScrollBarsIfNeeded,
                    Qt::QueuedConnection);
    }
}

void TextBox::layOutScrollBarsIfNeeded() {
    const bool fixed = horizontalScrollBarPolicy() != Qt::ScrollBarAsNeeded &&
                       verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded &&
                       !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
    if (!fixed)
        QMetaObject::invokeMethod(this, "_q_showOrHideScrollBars");
}

TextBox::~TextBox() {
    std::erase(sharingBoxes(), this);
}

QString TextBox::Text() const {
    // toPlainText() would turn no-break spaces into plain ones; the raw text keeps every
    // character, with the paragraph separator between blocks.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, Environment::NewLine);
    return text;
}

void TextBox::setText(const QString& text) {
    if (isReadOnly())
        OfferedSelection::makeTextOf(document());
    setPlainText(cased(text));
}

void TextBox::appendText(const QString& text) {
    // Set, not moved there: moving a cursor reads the direction of the block it starts in, and a
    // new cursor starts in the first block, which may be very long (QTextCursor::movePosition).
    QTextCursor end(document());
    end.setPosition(characterCount());
    if (toldSelectionStart_ < 0) {
        const QTextCursor own = textCursor();
        const bool ownReachesEnd = own.hasSelection() && own.selectionEnd() == end.position();
        toldSelectionStart_ = ownReachesEnd ? own.selectionStart() : end.position();
    }
    // A caret at the end moves along with the text; that is no choice of the user's.
    const QScopedValueRollback changing(changingSelection_, true);
    insertRepaintingOnlyWhatChanged(end, cased(text));
    noteCaretFollowed();
}

// Qt repaints the whole of every box showing the document when a line goes in with its line feed
// (QPlainTextDocumentLayout::documentChanged, Qt 6.4 and 6.8, "optimization potential"): only text
// that ends in the last block gets the narrow repaint. Each repaint shapes and draws every shown
// line whole, however little of it is in view (QTextLine::draw), so one very long line made every
// later command cost as much as drawing it. So the layout's notices are held while the text goes
// in, and the boxes then told the document's size, and each box that follows the document repaints
// from the first block that changed down. Qt's own notice of a changed block would find that
// block's place line by line from the top of the box, once for each block that changed
// (QPlainTextEditControl::blockBoundingRect): the most of a command's work. It can go when Qt
// repaints only the blocks an edit touched.
void TextBox::insertRepaintingOnlyWhatChanged(QTextCursor& at, const QString& text) {
    QTextDocument* const shown = document();
    QAbstractTextDocumentLayout* const layout = shown->documentLayout();
    // The block the text goes into stays that block as lines go in after it, each a block of its
    // own (QTextDocumentPrivate::insert_block, Qt 6.4 to 6.11): taken from the cursor, where
    // counting blocks to it and back would cost more.
    const QTextBlock changed = at.block();
    const int blocksBefore = shown->blockCount();
    {
        const QSignalBlocker held(layout);
        at.insertText(text);
    }
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
    // Many new lines at once (a whole history set by a test or a benchmark) repaint everything, as
    // Qt does: telling block by block would cost more.
    if (shown->blockCount() - blocksBefore > 1) {
        Q_EMIT layout->update();
        return;
    }
    // A box of its own document alone shows it: only boxes that share one are looked into, each
    // read from memory anew at a command.
    if (!layoutKeeper_) {
        if (following_)
            repaintFrom(changed);
        return;
    }
    for (TextBox* box : sharingBoxes())
        if (box->following_ && box->document() == shown)
            box->repaintFrom(changed);
}

namespace {
// The height of a block that another follows, as QPlainTextDocumentLayout::blockBoundingRect gives
// it (Qt 6.4 to 6.11): the bottom of its laid-out lines, nothing for a hidden block. Read from its
// lines directly, without the width and margins that the layout works out beside it; a block not
// laid out yet is left to the layout.
qreal heightOfFollowedBlock(const QAbstractTextDocumentLayout* layout, const QTextBlock& block) {
    const QTextLayout* const lines = block.layout();
    if (lines->lineCount() == 0)
        return layout->blockBoundingRect(block).height();
    return block.isVisible() ? lines->boundingRect().bottom() : 0;
}
} // namespace

// Repaints what the box shows from the top of the block down, as Qt's notices of that block and
// every later one would (QPlainTextEditPrivate::_q_repaintContents): the text appended ends the
// document. The block's place is found as the box paints, from its first shown line down.
void TextBox::repaintFrom(const QTextBlock& changed) {
    QWidget* const shown = viewport();
    QRect below = shown->rect();
    QTextBlock block = firstVisibleBlock();
    if (block.blockNumber() <= changed.blockNumber()) {
        const QAbstractTextDocumentLayout* const layout = document()->documentLayout();
        qreal top = contentOffset().y();
        // Every block above the changed one has another after it.
        for (; block.isValid() && block != changed && top < below.bottom(); block = block.next())
            top += heightOfFollowedBlock(layout, block);
        below.setTop(int(top) - 1); // a pixel above the block, as Qt's notice covers
    }
    if (below.isEmpty())
        return;
    shown->update(below);
    Q_EMIT updateRequest(below, 0);
}

void TextBox::selectAllByProgram() {
    const QScopedValueRollback changing(changingSelection_, true);
    selectionByProgram_ = true;
    // The focus widget itself: hasFocus() would walk up to the window, for a focus proxy that
    // these boxes do not have.
    if (QApplication::focusWidget() == this) {
        selectWholeText();
        noteCaretFollowed();
        return;
    }
    // Qt clips every shown line of a selection to paths as it paints, even a selection drawn in
    // hidden colours (QTextLayout::draw, Qt 6.4 to 6.11), which is slow. So without the focus the
    // box keeps a plain caret at the end, and selects everything when it takes the focus.
    selectAllOnFocus_ = true;
    QTextCursor caret = textCursor();
    const bool hadSelection = caret.hasSelection();
    if (hadSelection || !caret.atEnd()) {
        caret.movePosition(QTextCursor::End);
        setTextCursor(caret);
        noteCaretFollowed();
    }
    // Qt tells clients only of changes to the box's real selection; the selection they are told
    // of grew, so it is told here, where a client listens: finding the box's interface to tell it
    // costs each command as much again as the rest of this.
    if (!hadSelection && QAccessible::isActive()) {
        const auto [start, end] = selectionForAssistiveClients();
        QAccessibleTextSelectionEvent told(this, start, end);
        QAccessible::updateAccessibility(&told);
    }
}

// Qt's select-all repaints the whole box (QWidgetTextControl::selectAll, Qt 6.4 and 6.8), and so
// draws a very long line whole after every command. A selection of the whole text that the text
// appended at its end has grown already needs nothing more; any other is set as a cursor, which
// repaints only what changed.
void TextBox::selectWholeText() {
    QTextCursor whole = textCursor();
    if (whole.anchor() == 0 && whole.position() == characterCount())
        return;
    whole.setPosition(0);
    whole.setPosition(characterCount(), QTextCursor::KeepAnchor);
    setTextCursor(whole);
}

std::pair<int, int> TextBox::selectionForAssistiveClients() const {
    const QTextCursor cursor = textCursor();
    if (!selectionByProgram_)
        return {cursor.selectionStart(), cursor.selectionEnd()};
    const int end = cursor.selectionEnd();
    return {toldSelectionStart_ < 0 ? end : toldSelectionStart_, end};
}

void TextBox::editOnBehalfOfClient(int start, int end, const QString& text) {
    if (isReadOnly())
        return;
    textRange(start, end).insertText(cased(text));
}

int TextBox::characterCount() const {
    // The document's last character is its closing paragraph separator, never part of the text.
    return document()->characterCount() - 1;
}

QTextCursor TextBox::textRange(int start, int end) const {
    const int length = characterCount();
    QTextCursor range(document());
    range.setPosition(std::clamp(start, 0, length));
    range.setPosition(std::clamp(end, 0, length), QTextCursor::KeepAnchor);
    return range;
}

void TextBox::selectionChangedByUser() {
    if (changingSelection_)
        return;
    selectionByProgram_ = false;
    selectAllOnFocus_ = false;
    toldSelectionStart_ = -1;
    noteCaretFollowed();
}

void TextBox::setUpperCaseCharacterCasing(bool upperCase) {
    upperCase_ = upperCase;
}

void TextBox::setHideSelection(bool hide) {
    // Every command hides the selection again; only a change needs new colours.
    if (hide == hideSelection_)
        return;
    hideSelection_ = hide;
    applySelectionColours();
}

namespace {
// The colours of a hidden selection, in every group the box is painted in.
constexpr QPalette::ColorGroup unfocused = QPalette::Inactive;

// Their resolve bits, so that a box can give them back to the inherited colours.
QPalette::ResolveMask unfocusedSelectionColours() {
    QPalette only;
    only.setBrush(unfocused, QPalette::Highlight, QBrush());
    only.setBrush(unfocused, QPalette::HighlightedText, QBrush());
    return only.resolveMask();
}
} // namespace

// A hidden selection paints no background and its text in the current group's text colour, set
// anew when the group or its colours change. (The box's own background, painted twice, shows
// darker where it is translucent, as Adwaita's tooltip colours are.)
void TextBox::applySelectionColours() {
    QPalette colours = palette();
    if (hideSelection_) {
        const QPalette::ColorGroup shown = colours.currentColorGroup();
        colours.setBrush(unfocused, QPalette::Highlight, QBrush(Qt::transparent));
        colours.setBrush(unfocused, QPalette::HighlightedText,
                         colours.brush(shown, QPalette::Text));
    } else {
        colours.setResolveMask(colours.resolveMask() & ~unfocusedSelectionColours());
    }
    const QScopedValueRollback applying(applyingSelectionColours_, true);
    setPalette(colours);
}

bool TextBox::event(QEvent* event) {
    const bool handled = QPlainTextEdit::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::StyleChange:
        opaqueWhileScrolling_.reset();
        break;
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        opaqueWhileScrolling_.reset();
        // A palette change that the box's own selection colours made needs nothing more.
        if (hideSelection_ && !applyingSelectionColours_)
            applySelectionColours();
        break;
    default:
        break;
    }
    return handled;
}

void TextBox::focusInEvent(QFocusEvent* event) {
    if (selectAllOnFocus_) {
        selectAllOnFocus_ = false;
        const QScopedValueRollback changing(changingSelection_, true);
        QPlainTextEdit::selectAll();
    }
    QPlainTextEdit::focusInEvent(event);
}

// Qt scrolls a box by copying what it shows only where the box's background is opaque
// (QWidgetPrivate::scrollRect, Qt 6.4 and 6.8); over a translucent one, as Adwaita's history
// colours are, it repaints the whole box, and so draws a very long line whole at every command.
// Over plain colours the copy is what a repaint would draw, so the box counts as opaque while it
// scrolls. Where Qt counts the box as opaque already, it is left as it is: each command scrolls.
// Which it is, is worked out again only after a change that may change it. Working it out reads
// the palette of every widget up to the window, and each read asks whether the window is active,
// a walk up to it again (QWidget::palette, Qt 6.4 to 6.11): widgets that a command, each time,
// would read from memory anew.
template <typename Scroll> void TextBox::scrollCopyingWhatIsShown(Scroll scroll) {
    QWidget* const shown = viewport();
    if (!opaqueWhileScrolling_)
        opaqueWhileScrolling_ = !countedOpaqueByQt(shown) && drawnOverPlainColours();
    if (!*opaqueWhileScrolling_) {
        scroll();
        return;
    }
    shown->setAttribute(Qt::WA_OpaquePaintEvent);
    scroll();
    shown->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Opaque to Qt: painting all of itself, or filling its background with an opaque brush
// (QWidgetPrivate::updateIsOpaque, Qt 6.4 to 6.11).
bool TextBox::countedOpaqueByQt(const QWidget* shown) {
    if (shown->testAttribute(Qt::WA_OpaquePaintEvent))
        return true;
    const QBrush& fill = shown->palette().brush(shown->backgroundRole());
    return shown->autoFillBackground() && fill.style() != Qt::NoBrush && fill.isOpaque();
}

// The box's background and every one beneath it, to the window's, are plain colours or none.
bool TextBox::drawnOverPlainColours() const {
    for (const QWidget* layer = viewport(); layer; layer = layer->parentWidget()) {
        const QBrush& fill = layer->palette().brush(layer->backgroundRole());
        const bool fills = layer->autoFillBackground() || layer->isWindow();
        if (fills && fill.style() != Qt::SolidPattern && fill.style() != Qt::NoBrush)
            return false;
    }
    return true;
}

void TextBox::scrollContentsBy(int dx, int dy) {
    scrollCopyingWhatIsShown([&] { QPlainTextEdit::scrollContentsBy(dx, dy); });
}

void TextBox::scrollToCaret() {
    scrollCopyingWhatIsShown([this] { ensureCursorVisible(); });
}

namespace {
// QPlainTextEdit follows its document through a QWidgetTextControl, a child of the box that Qt
// keeps private; only that child is connected to the document and its layout (qplaintextedit.cpp
// and qwidgettextcontrol.cpp, Qt 6.4 to 6.11). Qt connects it only as a document is set. A Qt
// without it leaves every box following.
QObject* textControlOf(const QPlainTextEdit* box) {
    for (QObject* child : box->children())
        if (child->inherits("QWidgetTextControl"))
            return child;
    return nullptr;
}

void stopFollowing(QTextDocument* document, QObject* control) {
    document->disconnect(control);
    document->documentLayout()->disconnect(control);
}

const char* const layoutKeeperProperty = "platform_layoutKeeper";

// A view of the document that is never shown: no frame and no scroll bars, so that its viewport is
// as wide as it is.
QPlainTextEdit* newLayoutKeeper(QTextDocument* shared) {
    auto* keeper = new QPlainTextEdit;
    keeper->setFrameShape(QFrame::NoFrame);
    keeper->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keeper->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keeper->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (QObject* control = textControlOf(keeper)) {
        const QSignalBlocker quiet(control);
        keeper->setDocument(shared);
        stopFollowing(shared, control);
    }
    QObject::connect(shared, &QObject::destroyed, keeper, [keeper] { delete keeper; });
    shared->setProperty(layoutKeeperProperty, QVariant::fromValue<QObject*>(keeper));
    return keeper;
}
} // namespace

// The first QPlainTextEdit to show a document is its layout's "main view": whenever that view sets
// the document again, Qt lays out every line anew, and makes a QTextLayout for each line that had
// none (QPlainTextEditPrivate::relayoutDocument, Qt 6.4 to 6.11): 0.3 s and 330 MB at a million
// lines. So a view that is never shown, following nothing, takes that part first, and goes with
// the document. A box wider than the layout would take the part from it (at that cost, the next
// time it takes the document); so the boxes, all of one width, give it their width as they resize,
// as the part's holder does on a resize of its own.
void TextBox::showSharedDocument(QTextDocument* shared) {
    auto* keeper =
        qobject_cast<QPlainTextEdit*>(shared->property(layoutKeeperProperty).value<QObject*>());
    layoutKeeper_ = keeper ? keeper : newLayoutKeeper(shared);
    if (std::find(sharingBoxes().begin(), sharingBoxes().end(), this) == sharingBoxes().end())
        sharingBoxes().push_back(this);
    setDocument(shared);
}

void TextBox::resizeEvent(QResizeEvent* event) {
    // The box's viewport has its new size already (QAbstractScrollArea::event).
    if (layoutKeeper_ && layoutKeeper_->width() != viewport()->width()) {
        const QSize before = layoutKeeper_->size();
        layoutKeeper_->resize(viewport()->width(), before.height());
        // Not shown, it hears of the resize only when told.
        QResizeEvent resized(layoutKeeper_->size(), before);
        QCoreApplication::sendEvent(layoutKeeper_, &resized);
    }
    QPlainTextEdit::resizeEvent(event);
}

void TextBox::setFollowingDocument(bool follow) {
    QObject* control = textControlOf(this);
    if (follow == following_ || !control)
        return;
    following_ = follow;
    QTextDocument* shared = document();
    if (!follow) {
        noteCaretFollowed();
        stopFollowing(shared, control);
        return;
    }
    // The document kept the box's cursor up to date; only Qt's connections must be made anew, by
    // setting the document again. Meanwhile the box tells nothing: nothing changed for a client.
    const QTextCursor kept = textCursor();
    const int down = verticalScrollBar()->value();
    const int across = horizontalScrollBar()->value();
    {
        const QSignalBlocker quiet(control);
        setDocument(nullptr); // a placeholder of the box's own, deleted as the next is set
        setDocument(shared);
        setTextCursor(kept);
    }
    verticalScrollBar()->setValue(down);
    horizontalScrollBar()->setValue(across);
    viewport()->update();
    // Following, the box would have heard of a caret that the document's changes moved.
    if (std::pair(kept.anchor(), kept.position()) != caretFollowed_)
        selectionChangedByUser();
}

void TextBox::noteCaretFollowed() {
    if (following_)
        return;
    const QTextCursor caret = textCursor();
    caretFollowed_ = {caret.anchor(), caret.position()};
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    // Ctrl+A over the program's own select-all changes nothing in the box, but the selection is
    // the user's from now on, and clients are told it whole.
    if (event->matches(QKeySequence::SelectAll))
        selectionChangedByUser();
    const QString text = event->text();
    if (!upperCase_ || text == text.toUpper()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent capital(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                      event->nativeVirtualKey(), event->nativeModifiers(), text.toUpper(),
                      event->isAutoRepeat(), event->count(), event->device());
    QPlainTextEdit::keyPressEvent(&capital);
    event->setAccepted(capital.isAccepted());
}

// The standard menu; its Select All, like Ctrl+A, makes the selection the user's.
void TextBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    if (QAction* selectAll = menu->findChild<QAction*>(QStringLiteral("select-all")))
        connect(selectAll, &QAction::triggered, this, &TextBox::selectionChangedByUser);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (!upperCase_ || commit == commit.toUpper()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent capital(event->preeditString(), event->attributes());
    capital.setCommitString(commit.toUpper(), event->replacementStart(),
                            event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&capital);
    event->setAccepted(capital.isAccepted());
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    if (!upperCase_ || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData capital;
    capital.setText(source->text().toUpper());
    QPlainTextEdit::insertFromMimeData(&capital);
}

// An editable box's selection can change as soon as it is copied: its text is copied at once.
QMimeData* TextBox::createMimeDataFromSelection() const {
    if (isReadOnly())
        return new OfferedSelection(textCursor());
    auto* copy = new QMimeData;
    copy->setText(copiedText(textCursor()));
    return copy;
}

namespace {
// Among ASCII characters only a to z have capitals. QString::toUpper looks up every character's
// case mapping, which made a good part of a command's own work for the history's lines.
bool isAsciiWithoutSmallLetters(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar character) {
        return character.unicode() < 0x80 && !(character >= u'a' && character <= u'z');
    });
}
} // namespace

QString TextBox::cased(const QString& text) const {
    if (!upperCase_ || isAsciiWithoutSmallLetters(text))
        return text;
    return text.toUpper();
}

} // namespace platform
