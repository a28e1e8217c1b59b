#include "books/book_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/icons.h"

namespace tolvern {
QString multiLineText(const QString& plain) {
    QString out = plain;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\n', QStringLiteral("\r\n"));
    return out;
}

BookWindow::BookWindow(const BookDefinition& def, Platform& platform, FileSystem& fs,
                       const QDir& folder, EngineFactory makeEngine, QWidget* parent)
    : QWidget(parent),
      platform_(platform),
      def_(def),
      fs_(fs),
      folder_(folder),
      makeEngine_(std::move(makeEngine)) {
    setObjectName(def.formName);
    setWindowTitle(def.caption);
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
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    engine_ = makeEngine_(*this, platform_, fs_, folder_);
    engine_->load();
    emit positionChanged(engine_->currentRecord(), engine_->recordCount());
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
            marker->setAccessibleName(QStringLiteral("Order marker"));
            w = marker;
        } else if (f.multiLine) {
            auto* edit = new QPlainTextEdit(this);
            edit->setTabChangesFocus(true);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            w = edit;
        } else {
            w = new QLineEdit(this);
            w->installEventFilter(this);  // the book's own keys win over the box's
        }
        w->setObjectName(member);
        boxes_.insert(member, w);
        if (!f.label.isEmpty()) {
            auto* l = new QLabel(f.label, this);
            l->setBuddy(w);
            labels_.insert(member, l);
        }
    }
}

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

    // Keyboard: paging and the common commands, beside the toolbar's keys.
    const struct {
        QKeySequence sequence;
        QString key;
    } shortcuts[] = {
        {QKeySequence(Qt::Key_PageUp), QStringLiteral("Prev")},
        {QKeySequence(Qt::Key_PageDown), QStringLiteral("Next")},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), QStringLiteral("First")},
        {QKeySequence(Qt::CTRL | Qt::Key_End), QStringLiteral("Last")},
        {QKeySequence(Qt::CTRL | Qt::Key_F), def_.searchKey},
        {QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("Print")},
        {QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("New")},
    };
    for (const auto& s : shortcuts) {
        auto* shortcut = new QShortcut(s.sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const QString key = s.key;
        connect(shortcut, &QShortcut::activated, this, [this, key] { run(key); });
    }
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

QString BookWindow::fieldText(std::string_view field) const {
    QWidget* w = box(field);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return multiLineText(e->toPlainText());
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

void BookWindow::setFieldText(std::string_view field, const QString& text) {
    notifyPositionLater();
    QWidget* w = box(field);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        e->setCursorPosition(0);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        e->setPlainText(plain);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    }
}

void BookWindow::focusField(std::string_view field) {
    if (QWidget* w = box(field)) w->setFocus(Qt::OtherFocusReason);
}

QString BookWindow::labelCaption(std::string_view field) const {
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

bool BookWindow::eventFilter(QObject* watched, QEvent* event) {
    // A one-line box takes Ctrl+Home and Ctrl+End for itself, where they only
    // do what Home and End do; in a book they go to the first and last record.
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(watched)) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QShortcut* s : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
            if (s->key() == pressed) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BookWindow::closeEvent(QCloseEvent* event) {
    if (engine_) engine_->unload();
    QWidget::closeEvent(event);
}

}  // namespace tolvern
