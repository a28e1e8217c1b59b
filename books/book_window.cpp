#include "books/book_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/modified_mark.h"
#include "gui/read_only.h"
#include "gui/toolbar_names.h"
#include "platform/qt/icons.h"
#include "store/book_record.h"

namespace tolvern {
namespace {

// A multi-line box that holds no more than its member: typing and pasting
// past the width are refused, and near the limit a counter under the text
// tells how much is used.
class LimitedTextEdit : public QPlainTextEdit {
  public:
    LimitedTextEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
        counter_ = new QLabel(this);
        counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counter_->setAccessibleDescription(QStringLiteral("Characters used"));
        counter_->hide();
        connect(document(), &QTextDocument::contentsChange, this, &LimitedTextEdit::refuseExcess);
        connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::updateCounter);
    }
    QLabel* counter() const { return counter_; }
    // Shows a stored text as it is: what the record holds is never cut here,
    // even where its lone line breaks count longer than they are stored.
    void showStored(const QString& stored) {
        QString plain = stored;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        cutting_ = true;
        stored_ = stored;
        setPlainText(plain);
        shownPlain_ = toPlainText();
        cutting_ = false;
        updateCounter();
    }
    // The text as the record is to store it. The box turns a lone LF or CR
    // into a line of its own, so while it shows what it was given, that text
    // goes back byte for byte; once edited, every line break is CR LF.
    QString storedText() const {
        const QString plain = toPlainText();
        return plain == shownPlain_ ? stored_ : multiLineText(plain);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        placeCounter();
    }

  private:
    void refuseExcess(int position, int, int added) {
        if (cutting_ || added <= 0) return;
        qsizetype excess = storedText().size() - limit_;
        if (excess <= 0) return;
        // Take back the end of what came in, as much as is too much.
        const QString all = toPlainText();
        added = qMin(added, int(all.size()) - position);
        if (added <= 0) return;
        int keep = added;
        while (keep > 0 && excess > 0) {
            --keep;
            excess -= all.at(position + keep) == u'\n' ? 2 : 1;
        }
        cutting_ = true;
        QTextCursor cursor(document());
        cursor.setPosition(position + keep);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cutting_ = false;
        QApplication::beep();
    }
    void updateCounter() {
        const qsizetype used = storedText().size();
        const bool show = used * 10 > limit_ * 9;
        if (show) {
            QLocale locale;
            locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
            const QString text =
                QStringLiteral("%1 / %2").arg(locale.toString(used), locale.toString(limit_));
            counter_->setText(text);
            counter_->setAccessibleName(text);
        }
        if (show == counter_->isVisible()) return;
        counter_->setVisible(show);
        setViewportMargins(0, 0, 0, show ? counter_->sizeHint().height() : 0);
        placeCounter();
    }
    void placeCounter() {
        const QRect inside = contentsRect();
        const int h = counter_->sizeHint().height();
        const int scrollBar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
        counter_->setGeometry(inside.left(), inside.bottom() + 1 - h,
                              inside.width() - scrollBar - 4, h);
    }

    int limit_;
    QLabel* counter_;
    bool cutting_ = false;
    QString stored_;      // the text last shown from the record
    QString shownPlain_;  // what the box made of it
};

// The order marker's name says what its "****" means.
void nameOrderMarker(QLabel* marker) {
    marker->setAccessibleName(marker->text().isEmpty() ? QStringLiteral("Not on the order list")
                                                       : QStringLiteral("On the order list"));
}

}  // namespace

QString multiLineText(const QString& plain) {
    QString out = plain;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\n', QStringLiteral("\r\n"));
    return out;
}

BookWindow::BookWindow(const BookDefinition& def, Platform& platform, FileSystem& fs,
                       const QDir& folder, EngineFactory makeEngine, QWidget* parent)
    : QWidget(parent),
      platform_(platform, this),
      def_(def),
      fs_(fs),
      folder_(folder),
      makeEngine_(std::move(makeEngine)) {
    setObjectName(def.formName);
    // Qt's modified mark shows unsaved edits: "Parts Inventory*".
    setWindowTitle(def.caption + QStringLiteral("[*]"));
    setAccessibleName(titleWithMark(*this));
}

BookWindow::~BookWindow() {
    if (engine_) engine_->unload();
}

void BookWindow::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    makeToolbar(outer);
    makeFields();

    // Long forms scroll rather than clip when the window is small.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // no invisible stop in the tab chain
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("page"));
    layoutForm(page);
    keepUsableSizes();
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    engine_ = makeEngine_(*this, platform_, fs_, folder_);
    engine_->setChangeListener([this] {
        emit recordsChanged();
        notifyPositionLater();  // an import changes the count outside run()
    });
    if (engine_->readOnly()) showReadOnly(true);
    engine_->load();
    emit positionChanged(engine_->currentRecord(), engine_->recordCount());
}

void BookWindow::showReadOnly(bool on) {
    for (const FieldDef& f : def_.fields) {
        QWidget* w = box(f.member);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(on);
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setReadOnly(on);
    }
    for (const char* key : {"New", "Delete", "Store"}) {
        const QString k = QString::fromLatin1(key);
        QList<QAction*> actions{toolbarAction(k)};
        for (QAction* a : recordActions_)
            if (a->objectName() == QStringLiteral("mnu") + k) actions << a;
        for (QAction* a : actions) on ? offInReadOnly(a) : onForWriting(a);
    }
}

void BookWindow::keepUsableSizes() {
    // In a tiled or small window the form scrolls; its boxes stay wide
    // enough to read instead of shrinking to slivers.
    const int character = fontMetrics().averageCharWidth();
    for (QWidget* w : std::as_const(boxes_)) {
        if (qobject_cast<QLabel*>(w)) continue;
        const bool multiLine = qobject_cast<QPlainTextEdit*>(w) != nullptr;
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        const int width = qMin(character * (multiLine ? 24 : 12), w->maximumWidth());
        w->setMinimumWidth(qMax(least.width(), width));
        if (multiLine) w->setMinimumHeight(qMax(least.height(), fontMetrics().lineSpacing() * 3));
    }
}

void BookWindow::makeFields() {
    for (const FieldDef& f : def_.fields) {
        const QString member = memberName(f.member);
        QWidget* w = nullptr;
        if (member == u"Od") {
            auto* marker = new QLabel(this);
            marker->setMinimumWidth(
                marker->fontMetrics().horizontalAdvance(QStringLiteral("******")));
            QFont bold = marker->font();
            bold.setBold(true);
            marker->setFont(bold);
            marker->setStyleSheet(QStringLiteral("color: #b00000;"));
            marker->setAccessibleDescription(QStringLiteral("Order marker"));
            nameOrderMarker(marker);
            w = marker;
        } else if (f.multiLine) {
            auto* edit = new LimitedTextEdit(tolvern::member(f.member).width, this);
            edit->setTabChangesFocus(true);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->counter()->setObjectName(member + QStringLiteral("Count"));
            w = edit;
        } else {
            auto* edit = new QLineEdit(this);
            // Never more than the record holds: nothing is cut silently at save.
            edit->setMaxLength(tolvern::member(f.member).width);
            w = edit;
        }
        trackEdits(w);
        w->installEventFilter(this);
        w->setObjectName(member);
        boxes_.insert(member, w);
        if (!f.label.isEmpty()) {
            auto* l = new QLabel(f.label, this);
            l->setBuddy(w);
            labels_.insert(member, l);
        }
    }
}

namespace {

// Each tip ends with its shortcut; the book's Exit and Print say what they do,
// apart from the frame's Exit and Print a row above.
void describeButtons(QToolBar& bar, const QList<QAction*>& commands, const QString& caption) {
    for (QAction* command : commands) {
        const QString key = command->objectName().mid(3);  // "mnuExit"
        for (QAction* button : bar.actions()) {
            if (button->data().toString() != key) continue;
            const QString name = key == u"Exit"    ? QStringLiteral("Close ") + caption
                                 : key == u"Print" ? QStringLiteral("Print This Record")
                                                   : QString();
            nameToolbarButton(bar, *button, name,
                              command->shortcut().toString(QKeySequence::NativeText));
        }
    }
}

}  // namespace

void BookWindow::makeToolbar(QVBoxLayout* outer) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QStringList keys = bookToolbarKeys(def_);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Separators between the groups: add, move, copies, the rest.
        if (i == 6 || i == 8) bar->addSeparator();
        const QString key = keys[i];
        QAction* action = bar->addAction(toolbarIcon(key), def_.tips.value(i));
        action->setObjectName(key);
        action->setData(key);
        action->setToolTip(def_.tips.value(i));
        connect(action, &QAction::triggered, this, [this, key] { run(key); });
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
            button->setObjectName(key);
            button->setAccessibleName(def_.tips.value(i));
        }
    }
    outer->addWidget(bar);
    makeRecordActions();
    describeButtons(*bar, recordActions_, def_.caption);
}

void BookWindow::makeRecordActions() {
    // The frame's Record menu offers these while the book is active; their
    // shortcuts work wherever the focus is inside the book. None is a key
    // that a text box edits or moves with (Ctrl+Delete, Home, PgUp, ...), so
    // typing never moves, saves or deletes a record. Delete has no key of
    // its own: Record > Delete..., then its question.
    const struct {
        const char* caption;
        QString key;
        QKeySequence shortcut;
    } commands[] = {
        {"&New", QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"&Delete...", QStringLiteral("Delete"), {}},
        {"&First", QStringLiteral("First"), QKeySequence(Qt::ALT | Qt::Key_Home)},
        {"&Previous", QStringLiteral("Prev"), QKeySequence(Qt::ALT | Qt::Key_PageUp)},
        {"Ne&xt", QStringLiteral("Next"), QKeySequence(Qt::ALT | Qt::Key_PageDown)},
        {"&Last", QStringLiteral("Last"), QKeySequence(Qt::ALT | Qt::Key_End)},
        {"&Back Up...", QStringLiteral("Back"), {}},
        {"Res&tore...", QStringLiteral("Store"), {}},
        {"&Search", def_.searchKey, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"Pr&int", QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"&Close", QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_W)},
    };
    for (const auto& c : commands) {
        QAction* toolbar = toolbarAction(c.key);
        if (!toolbar) continue;
        auto* action = new QAction(QString::fromLatin1(c.caption), this);
        action->setObjectName(QStringLiteral("mnu") + c.key);
        action->setShortcut(c.shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setIcon(toolbar->icon());
        action->setToolTip(toolbar->toolTip());
        connect(action, &QAction::triggered, toolbar, &QAction::trigger);
        addAction(action);
        recordActions_ << action;
    }
}

QAction* BookWindow::toolbarAction(const QString& key) const {
    auto* bar = findChild<QToolBar*>(QStringLiteral("Toolbar1"), Qt::FindDirectChildrenOnly);
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (a->data().toString() == key) return a;
    return nullptr;
}

void BookWindow::trackEdits(QWidget* box) {
    const auto edited = [this] {
        if (!showing_) setWindowModified(true);
    };
    if (auto* e = qobject_cast<QLineEdit*>(box)) connect(e, &QLineEdit::textEdited, this, edited);
    if (auto* e = qobject_cast<QPlainTextEdit*>(box))
        connect(e, &QPlainTextEdit::textChanged, this, edited);
}

void BookWindow::run(const QString& key) {
    if (!engine_) return;
    engine_->dispatch(key);
    if (!unloaded_) emit positionChanged(engine_->currentRecord(), engine_->recordCount());
}

void BookWindow::notifyPositionLater() {
    if (positionPending_) return;
    positionPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            positionPending_ = false;
            if (engine_ && !unloaded_)
                emit positionChanged(engine_->currentRecord(), engine_->recordCount());
        },
        Qt::QueuedConnection);
}

int wholeTextWidth(const QLineEdit& box, int characters) {
    // As QLineEdit sizes its hint: the text, its margins, then the frame the
    // style draws around it.
    const QMargins margins = box.textMargins();
    // A digit is wider than the average letter: a full-width part number,
    // or a description in mixed case, fits whole.
    const int text = box.fontMetrics().horizontalAdvance(QString(characters, u'0')) + 2 * 2 +
                     margins.left() + margins.right() + 1;  // the cursor at the end
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    return box.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, box.sizeHint().height()), &box)
        .width();
}

void BookWindow::keepWholeText(std::initializer_list<std::string_view> members) {
    for (std::string_view m : members)
        if (auto* edit = qobject_cast<QLineEdit*>(box(m)))
            edit->setMinimumWidth(wholeTextWidth(*edit, edit->maxLength()));
}

void BookWindow::setFieldOrder(std::initializer_list<std::string_view> members) {
    QWidget* before = nullptr;
    for (std::string_view m : members) {
        QWidget* w = box(m);
        if (before && w) QWidget::setTabOrder(before, w);
        if (w) before = w;
    }
}

QWidget* BookWindow::box(std::string_view member) const {
    return boxes_.value(memberName(member));
}

QLabel* BookWindow::label(std::string_view member) const {
    return labels_.value(memberName(member));
}

QString BookWindow::fieldText(MemberName field) const {
    QWidget* w = box(field);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = dynamic_cast<const LimitedTextEdit*>(w)) return e->storedText();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

void BookWindow::setFieldText(MemberName field, const QString& text) {
    notifyPositionLater();
    // A change the record does not hold yet, unless ShowRecord is filling
    // the form (it clears the mark when done). The reorder rule's marker
    // counts once it differs from the record's: a part it puts on the order
    // list is saved, or asked about, like a typed edit; one the file already
    // marks stays as it is.
    showing_ = true;
    if (field != "Od" || text != storedMarker_) setWindowModified(true);
    QWidget* w = box(field);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        e->setCursorPosition(0);
    } else if (auto* e = dynamic_cast<LimitedTextEdit*>(w)) {
        e->showStored(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
        if (field == "Od") nameOrderMarker(l);
    }
    showing_ = false;
}

void BookWindow::matchesStoredRecord() {
    if (box("Od")) storedMarker_ = fieldText("Od");
    setWindowModified(false);
}

void BookWindow::focusField(MemberName field) {
    if (QWidget* w = box(field)) w->setFocus(Qt::OtherFocusReason);
}

QString BookWindow::labelCaption(MemberName field) const {
    const QLabel* l = label(field);
    return l ? l->text() : QString();
}

void BookWindow::closeForm() {
    unloaded_ = true;
    // Inside the frame the sub-window is what closes.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void BookWindow::showInFront() {
    QWidget* top = parentWidget() ? parentWidget() : this;
    top->show();
    top->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(top)) {
        if (auto* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    }
    top->activateWindow();
}

bool BookWindow::readyToClose() {
    closeAnswered_ = !engine_ || engine_->settleEdits();
    return closeAnswered_;
}

void BookWindow::closeEvent(QCloseEvent* event) {
    // Closed by its frame, Ctrl+F4 or with the main window; Exit has asked already.
    if (!unloaded_ && !closeAnswered_ && !readyToClose()) {
        event->ignore();
        return;
    }
    if (engine_) engine_->unload();
    QWidget::closeEvent(event);
}

bool BookWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // After the scroll area has brought the box itself into view.
        QPointer<QWidget> box = qobject_cast<QWidget*>(watched);
        QMetaObject::invokeMethod(
            this,
            [this, box] {
                if (box) showWithLabel(box);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void BookWindow::showWithLabel(QWidget* box) {
    auto* scroll = findChild<QScrollArea*>();
    QLabel* caption = labels_.value(box->objectName());
    if (!scroll || !caption || !scroll->widget()) return;
    QWidget* page = scroll->widget();
    const QRect both = QRect(box->mapTo(page, QPoint(0, 0)), box->size())
                           .united(QRect(caption->mapTo(page, QPoint(0, 0)), caption->size()));
    QScrollBar* bar = scroll->horizontalScrollBar();
    const int view = scroll->viewport()->width();
    if (both.width() > view) return;  // the box alone, as the scroll area shows it
    if (both.left() < bar->value())
        bar->setValue(both.left());
    else if (both.right() >= bar->value() + view)
        bar->setValue(both.right() - view + 1);
}

void BookWindow::changeEvent(QEvent* event) {
    // A screen reader hears the window's name with its mark, kept current.
    // Named once the action is done: showing a record sets and clears the
    // mark, which is no change to announce.
    if ((event->type() == QEvent::ModifiedChange || event->type() == QEvent::WindowTitleChange) &&
        !namePending_) {
        namePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                namePending_ = false;
                const QString name = titleWithMark(*this);
                if (accessibleName() != name) setAccessibleName(name);
            },
            Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

}  // namespace tolvern
