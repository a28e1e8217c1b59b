#include "platform/qt/qt_platform.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/file_kind.h"
#include "platform/qt/painter_surface.h"
#include "platform/qt/record_preview.h"
#include "platform/qt/user_settings.h"

namespace tolvern {

QtPlatform::QtPlatform() = default;

namespace {

// Once a dialog is answered, the focus goes back to the control of the asking
// window that had it, and that window is active again: the next keys are for
// it, not for whatever window the dialog's closing would bring up.
class FocusReturn {
  public:
    explicit FocusReturn(QWidget* owner) {
        QWidget* focus = QApplication::focusWidget();
        if (owner && !(focus && focus->window() == owner->window()))
            focus = owner->focusWidget() ? owner->focusWidget() : owner;
        control_ = focus;
    }
    ~FocusReturn() {
        if (!control_ || !control_->isVisible()) return;
        control_->window()->activateWindow();
        control_->setFocus(Qt::ActiveWindowFocusReason);
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

  private:
    QPointer<QWidget> control_;
};

}  // namespace

QWidget* QtPlatform::ownerOf(QObject* asker) const {
    if (auto* w = qobject_cast<QWidget*>(asker)) return w;
    return parent_;
}

Button QtPlatform::messageBox(QObject* asker, const QString& text, int style,
                              const QString& title) {
    QWidget* owner = ownerOf(asker);
    FocusReturn focusBack(owner);
    QMessageBox box(owner);
    box.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    // The message's own line break is part of its text, not of the layout.
    QString shown = text;
    while (shown.endsWith(u'\n') || shown.endsWith(u'\r')) shown.chop(1);
    // One line break a screen reader reads as a pause, not "\r" read aloud.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    box.setText(shown);
    switch (style & 0x70) {
        case 16:
            box.setIcon(QMessageBox::Critical);
            break;
        case 32:
            box.setIcon(QMessageBox::Question);
            break;
        case 48:
            box.setIcon(QMessageBox::Warning);
            break;
        case 64:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    switch (style & 0x0F) {
        case 1:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case 4:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case 6:
            // Access keys answer it from the keyboard: S, D; Escape cancels.
            box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
            box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
            box.setDefaultButton(QMessageBox::Save);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    if (style & 4096) {
        // System-modal: blocks the whole program and stays on top.
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return Button::Cancel;
        case QMessageBox::Yes:
            return Button::Yes;
        case QMessageBox::No:
            return Button::No;
        case QMessageBox::Save:
            return Button::Save;
        case QMessageBox::Discard:
            return Button::Discard;
        default:
            if ((style & 0x0F) == 6) return Button::Cancel;
            return (style & 0x0F) == 4 ? Button::No : Button::Ok;
    }
}

QString QtPlatform::inputBox(QObject* asker, const QString& prompt, const QString& title) {
    QWidget* owner = ownerOf(asker);
    FocusReturn focusBack(owner);
    bool ok = false;
    const QString answer = QInputDialog::getText(owner, title, prompt, QLineEdit::Normal, {}, &ok);
    return ok ? answer : QString();
}

namespace {

// "part.dat|part.dat": shown text, bar, pattern.
QString nameFilterOf(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    return parts.size() == 2 ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1]) : filter;
}

}  // namespace

namespace {

// Runs the dialog until it is cancelled or gives a regular file (or a name
// that does not exist yet): a pipe or a device would hang the window or copy
// without end, a folder cannot take a file's place.
std::optional<QString> askRegularFile(QFileDialog& dialog) {
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().constFirst();
        const PathKind kind = pathKind(chosen);
        if (kind == PathKind::File || kind == PathKind::Missing) return chosen;
        QMessageBox box(QMessageBox::Warning, kAppTitle,
                        QStringLiteral("%1 is %2, not a file. Choose a file.")
                            .arg(QDir::toNativeSeparators(chosen), describeNonFile(chosen)),
                        QMessageBox::Ok, &dialog);
        box.setObjectName(QStringLiteral("notAFile"));
        box.exec();
    }
}

}  // namespace

std::optional<QString> QtPlatform::saveFileDialog(QObject* asker, const QString& title,
                                                  const QString& filter, const QString& startName) {
    QWidget* owner = ownerOf(asker);
    FocusReturn focusBack(owner);
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(nameFilterOf(filter));
    if (!startName.isEmpty()) dialog.selectFile(startName);
    return askRegularFile(dialog);
}

std::optional<QString> QtPlatform::openFileDialog(QObject* asker, const QString& title,
                                                  const QString& filter, const QString& startName) {
    QWidget* owner = ownerOf(asker);
    FocusReturn focusBack(owner);
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({nameFilterOf(filter), QStringLiteral("All files (*)")});
    // A folder is where to look, not a name to pick: selected, it would open
    // the folder above with the folder itself marked.
    if (QFileInfo(startName).isDir())
        dialog.setDirectory(startName);
    else if (!startName.isEmpty())
        dialog.selectFile(startName);
    return askRegularFile(dialog);
}

namespace {

const QString kPrinterOutput = QStringLiteral("printer/output");
const QString kPrinterName = QStringLiteral("printer/name");
const QString kPageSize = QStringLiteral("printer/pageSize");
const QString kOrientation = QStringLiteral("printer/orientation");

// Printer Setup's choice, as the next run finds it.
void rememberPrinter(const QPrinter& p) {
    const bool pdf = !p.outputFileName().isEmpty();
    // The folder of the file named there is where PDF print-outs go next.
    if (pdf) rememberFolder(QStringLiteral("pdf"), p.outputFileName());
    const auto settings = userSettings();
    settings->setValue(kPrinterOutput, pdf ? QStringLiteral("pdf") : QStringLiteral("printer"));
    if (pdf)
        settings->remove(kPrinterName);
    else
        settings->setValue(kPrinterName, p.printerName());
    settings->setValue(kPageSize, QPageSize::key(p.pageLayout().pageSize().id()));
    settings->setValue(kOrientation, p.pageLayout().orientation() == QPageLayout::Landscape
                                         ? QStringLiteral("landscape")
                                         : QStringLiteral("portrait"));
}

// The choice of an earlier run, where it still stands: true when one was
// restored. A printer that is gone is no choice.
bool restorePrinter(QPrinter& p) {
    const auto settings = userSettings();
    const QString output = settings->value(kPrinterOutput).toString();
    bool chosen = false;
    if (output == u"pdf") {
        p.setOutputFormat(QPrinter::PdfFormat);
        // Each print-out asks for its own file; this only says "PDF".
        p.setOutputFileName(
            QDir(startFolder(QStringLiteral("pdf"))).filePath(QStringLiteral("Print-out.pdf")));
        chosen = true;
    } else if (output == u"printer") {
        const QString name = settings->value(kPrinterName).toString();
        if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name)) {
            p.setPrinterName(name);
            chosen = true;
        }
    }
    if (!chosen) return false;
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto size = static_cast<QPageSize::PageSizeId>(id);
        if (QPageSize::key(size) == settings->value(kPageSize).toString()) {
            p.setPageSize(QPageSize(size));
            break;
        }
    }
    p.setPageOrientation(settings->value(kOrientation).toString() == u"landscape"
                             ? QPageLayout::Landscape
                             : QPageLayout::Portrait);
    return true;
}

}  // namespace

QPrinter& QtPlatform::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setDefaultMargins(*printer_);
        if (restorePrinter(*printer_)) printerChosen_ = true;
    }
    return *printer_;
}

void QtPlatform::printerSetup() {
    QPrintDialog dialog(&printer(), parent_);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    // It chooses the printer of later print-outs; pressing it prints nothing.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* accept = buttons->button(QDialogButtonBox::Ok))
            accept->setText(QStringLiteral("&OK"));
    if (dialog.exec() == QDialog::Accepted) {
        printerChosen_ = true;
        rememberPrinter(printer());
    }
}

QString suggestedPdfName(const QString& title) {
    // Keys are typed by users: a slash or a leading dot must not make the
    // name a path or a hidden file, and names stay valid on FAT media.
    QString name;
    for (const QChar c : title.simplified())
        name += (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) ? u'-' : c;
    while (name.startsWith(u'.') || name.startsWith(u' ')) name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("Print-out");
    return name + QStringLiteral(".pdf");
}

std::optional<QString> QtPlatform::askPdfFile(QWidget* owner, const QString& title) {
    FocusReturn focusBack(owner);
    QFileDialog dialog(owner, QStringLiteral("Save Print-out as PDF"));
    dialog.setObjectName(QStringLiteral("dlgSavePdf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // The dialog asks before it replaces a file (its default).
    dialog.setDirectory(startFolder(QStringLiteral("pdf")));
    dialog.selectFile(suggestedPdfName(title));
    const std::optional<QString> chosen = askRegularFile(dialog);
    if (chosen) rememberFolder(QStringLiteral("pdf"), *chosen);
    return chosen;
}

bool QtPlatform::writePdf(const QString& title, const Painting& paint, const QString& path) {
    // Written beside the target and renamed over it at the end, so a failed
    // or cancelled print leaves a file it replaces as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(printer().resolution());
        writer.setPageLayout(printer().pageLayout());
        writer.setTitle(title);
        writer.setCreator(kAppTitle);
        painted = paint(writer);
    }
    return painted && file.commit();
}

QStatusBar* QtPlatform::statusBarFor(QWidget* owner) const {
    auto* frame = qobject_cast<QMainWindow*>(owner ? owner->window() : nullptr);
    if (!frame) frame = qobject_cast<QMainWindow*>(parent_.data());
    return frame ? frame->statusBar() : nullptr;
}

void QtPlatform::showStatus(QWidget* owner, const QString& text) {
    QStatusBar* bar = statusBarFor(owner);
    if (!bar) return;
    bar->showMessage(text);
    // A screen reader reads the bar by its name; the name follows its message.
    if (!bar->property("namedAfterMessage").toBool()) {
        bar->setProperty("namedAfterMessage", true);
        QObject::connect(bar, &QStatusBar::messageChanged, bar,
                         [bar](const QString& message) { bar->setAccessibleName(message); });
    }
    bar->setAccessibleName(text);
}

void QtPlatform::announce(QObject* asker, const QString& text) {
    QWidget* owner = ownerOf(asker);
    showStatus(owner, text);
    QStatusBar* bar = statusBarFor(owner);
    QObject* source = bar ? static_cast<QObject*>(bar) : owner;
    if (!source) return;
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void QtPlatform::print(QObject* asker, const PrintDocument& doc) {
    const bool done = printThrough(ownerOf(asker), doc.title(), [&](QPagedPaintDevice& device) {
        return paintDocument(doc, device, lastFont_);
    });
    // A document that sets no font of its own prints in the one used last.
    if (done && doc.hasFont()) lastFont_ = doc.currentFont();
}

namespace {

constexpr qint64 kBusyCursorAfterMs = 500;
constexpr qint64 kProgressDialogAfterMs = 2000;
constexpr qint64 kRepaintEveryMs = 50;

// The progress of a long print-out: a busy cursor after half a second, from
// two seconds on a dialog with the lines made and a Cancel, modal to every
// window. Cancel ends the print-out at the next piece.
class PrintProgress {
  public:
    PrintProgress(QWidget* owner, qint64 total) : owner_(owner), total_(total) { clock_.start(); }
    ~PrintProgress() {
        if (busy_) QGuiApplication::restoreOverrideCursor();
    }
    void step(qint64 done) {
        const qint64 ms = clock_.elapsed();
        if (!busy_ && ms >= kBusyCursorAfterMs) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            busy_ = true;
        }
        if (ms < kProgressDialogAfterMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        if (!dialog_) {
            dialog_ = std::make_unique<QProgressDialog>(owner_);
            dialog_->setObjectName(QStringLiteral("frmProgress"));
            dialog_->setWindowTitle(QStringLiteral("Printing - ") + kAppTitle);
            dialog_->setCancelButtonText(QStringLiteral("&Cancel"));
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->setMinimumDuration(0);
            dialog_->setWindowModality(Qt::ApplicationModal);
            if (auto* bar = dialog_->findChild<QProgressBar*>())
                bar->setAccessibleName(QStringLiteral("Printing"));
            dialog_->setRange(0, int(std::clamp<qint64>(total_, 0, INT_MAX)));
            dialog_->show();
            lastShown_ = ms - kRepaintEveryMs;
        }
        if (ms - lastShown_ >= kRepaintEveryMs) {
            lastShown_ = ms;
            const QLocale here;
            dialog_->setLabelText(QStringLiteral("Printing\nLine %1 of %2")
                                      .arg(here.toString(done), here.toString(total_)));
            dialog_->setValue(int(std::clamp<qint64>(done, 0, INT_MAX)));
        }
        // The dialog takes its Cancel; the other windows wait.
        QCoreApplication::processEvents();
        if (dialog_->wasCanceled()) throw PrintCancelled("cancelled");
    }

  private:
    QPointer<QWidget> owner_;
    qint64 total_;
    QElapsedTimer clock_;
    qint64 lastShown_ = 0;
    bool busy_ = false;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

void QtPlatform::printPieces(QObject* asker, const PrintPieces& pieces) {
    QWidget* owner = ownerOf(asker);
    try {
        PrintProgress progress(owner, pieces.total);
        printThrough(owner, pieces.title, [&](QPagedPaintDevice& device) {
            return paintPieces(pieces, device, lastFont_,
                               [&](qint64 done) { progress.step(done); });
        });
    } catch (const PrintCancelled&) {
        messageBox(owner,
                   printer().outputFileName().isEmpty()
                       ? QStringLiteral("Printing was cancelled. The print job was withdrawn: "
                                        "nothing was printed.")
                       : QStringLiteral("Printing was cancelled: no PDF file was written."),
                   style::kInformation, kAppTitle);
    }
}

bool QtPlatform::printThrough(QWidget* owner, const QString& title, const Painting& paint) {
    QPrinter& p = printer();
    if (!printerChosen_) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull()) p.setPrinterName(info.printerName());
    }
    const bool toFile = !p.outputFileName().isEmpty();
    if (!toFile && p.printerName().isEmpty()) {
        // A print-out that silently goes nowhere would look like success.
        messageBox(
            owner,
            QStringLiteral("No printer is available. Choose a printer or a PDF file in Utilities > "
                           "Printer Setup (Alt+U, then U)."),
            style::kExclamation, kAppTitle);
        return false;
    }
    if (toFile) {
        // Each print-out gets a file of its own, named by the user.
        const std::optional<QString> path = askPdfFile(owner, title);
        if (!path) return false;
        if (!writePdf(title, paint, *path)) {
            messageBox(owner,
                       QStringLiteral("The PDF file could not be written:\n") +
                           QDir::toNativeSeparators(*path),
                       style::kExclamation, kAppTitle);
            return false;
        }
        p.setOutputFileName(*path);  // its folder is the next one proposed
        announce(owner,
                 QStringLiteral("Print-out saved as PDF: ") + QDir::toNativeSeparators(*path));
    } else {
        p.setDocName(title.isEmpty() ? kAppTitle : title);
        try {
            if (!paint(p)) throw PrintError("the printer cannot start");
        } catch (const PrintCancelled&) {
            p.abort();  // the job goes no further
            throw;
        }
        announce(owner, QStringLiteral("Print-out sent to the printer %1.").arg(p.printerName()));
    }
    return true;
}

void QtPlatform::preview(const PrintDocument& doc, const QString& caption, PdfTarget askPdfTarget) {
    showPreview(*this, doc, caption, &printer(), parent_, std::move(askPdfTarget));
}

QDate QtPlatform::today() {
    return QDate::currentDate();
}

QLocale QtPlatform::locale() {
    return QLocale();
}

QSize QtPlatform::screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(640, 480);
}

bool QtPlatform::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

namespace {

// Other programs' windows through Qt's own X connection; none where the
// program does not run on X11 (the offscreen platform, Wayland).
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XReply<Reply> owned(Reply* reply) {
    return XReply<Reply>(reply, &std::free);
}

// Errors of these look-ups come back here, not to Qt's error handler: a window
// may go away while it is looked at.
template <typename Reply, typename Cookie>
XReply<Reply> ask(xcb_connection_t* c,
                  Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                  Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    auto answer = owned(reply(c, cookie, &error));
    std::free(error);
    return answer;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    // The screen that DISPLAY names, which is the one Qt opened.
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen)) std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
        if (i == screen) return it.data->root;
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto reply = ask(c, xcb_intern_atom_reply,
                           xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window manager announces itself on the root window.
bool hasWindowManager(xcb_connection_t* c) {
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    const auto reply = ask(c, xcb_get_property_reply,
                           xcb_get_property(c, 0, rootWindow(c), check, XCB_ATOM_WINDOW, 0, 1));
    return reply && xcb_get_property_value_length(reply.get()) > 0;
}

struct TitleAtoms {
    xcb_atom_t netWmName, utf8String;
};

// The window's title: the desktop's UTF-8 name, else the classic Latin-1 one.
std::optional<QString> windowTitle(xcb_connection_t* c, xcb_window_t w, const TitleAtoms& atoms) {
    const auto read = [&](xcb_atom_t property) -> std::optional<QString> {
        const auto reply =
            ask(c, xcb_get_property_reply,
                xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096));
        if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return std::nullopt;
        const char* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        return reply->type == atoms.utf8String ? QString::fromUtf8(bytes, length)
                                               : QString::fromLatin1(bytes, length);
    };
    if (atoms.netWmName != XCB_ATOM_NONE)
        if (auto title = read(atoms.netWmName)) return title;
    return read(XCB_ATOM_WM_NAME);
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w) {
    const auto tree = ask(c, xcb_query_tree_reply, xcb_query_tree(c, w));
    if (!tree) return {};
    const xcb_window_t* list = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(list, list + xcb_query_tree_children_length(tree.get()));
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
    const auto attrs = ask(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, w));
    return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Top-level windows stand on the root; a window manager puts each into a frame
// of its own, so untitled windows are looked into a few levels down.
void collectTitled(xcb_connection_t* c, xcb_window_t parent, const QString& title,
                   const TitleAtoms& atoms, int depth, std::vector<xcb_window_t>& found) {
    for (xcb_window_t w : children(c, parent)) {
        const std::optional<QString> name = windowTitle(c, w, atoms);
        if (name && *name == title)
            found.push_back(w);
        else if (!name && depth > 1)
            collectTitled(c, w, title, atoms, depth - 1, found);
    }
}

// The window as it stands on the desktop: its frame where a window manager gave it one.
xcb_window_t outermost(xcb_connection_t* c, xcb_window_t w, xcb_window_t root) {
    for (int guard = 0; guard < 8; ++guard) {
        const auto tree = ask(c, xcb_query_tree_reply, xcb_query_tree(c, w));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) return w;
        w = tree->parent;
    }
    return w;
}

}  // namespace

std::optional<ForeignWindow> QtPlatform::findWindowByTitle(const QString& title) {
    xcb_connection_t* c = x11Connection();
    if (!c) return std::nullopt;
    const TitleAtoms atoms{atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING")};
    std::vector<xcb_window_t> found;
    collectTitled(c, rootWindow(c), title, atoms, 3, found);
    if (found.empty()) return std::nullopt;
    // A window on the screen wins over a hidden one of the same title.
    for (xcb_window_t w : found)
        if (viewable(c, w)) return w;
    return found.front();
}

std::optional<QRect> QtPlatform::windowRect(ForeignWindow w) {
    xcb_connection_t* c = x11Connection();
    if (!c) return std::nullopt;
    const xcb_window_t root = rootWindow(c);
    const xcb_window_t frame = outermost(c, w, root);
    const auto geometry = ask(c, xcb_get_geometry_reply, xcb_get_geometry(c, frame));
    if (!geometry) return std::nullopt;
    const auto onRoot =
        ask(c, xcb_translate_coordinates_reply, xcb_translate_coordinates(c, frame, root, 0, 0));
    if (!onRoot) return std::nullopt;
    // Like the rectangle of a framed window elsewhere: the border counts.
    const int border = geometry->border_width;
    return QRect(onRoot->dst_x - border, onRoot->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

QRect QtPlatform::desktopRect() {
    // The primary monitor, as the X server's RandR reports it to Qt: the root
    // window spans every monitor, and a window centred on it could straddle two.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry();
    if (xcb_connection_t* c = x11Connection()) {
        const auto geometry = ask(c, xcb_get_geometry_reply, xcb_get_geometry(c, rootWindow(c)));
        if (geometry) return QRect(0, 0, geometry->width, geometry->height);
    }
    return QRect(0, 0, 640, 480);
}

void QtPlatform::moveWindow(ForeignWindow w, int x, int y) {
    xcb_connection_t* c = x11Connection();
    if (!c) return;
    const uint32_t values[] = {static_cast<uint32_t>(static_cast<int32_t>(x)),
                               static_cast<uint32_t>(static_cast<int32_t>(y))};
    // Checked, so a window that has gone meanwhile is no error for Qt to report.
    const xcb_void_cookie_t cookie =
        xcb_configure_window_checked(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    std::free(xcb_request_check(c, cookie));
}

void QtPlatform::processEvents() {
    QCoreApplication::processEvents();
}

namespace {

// Shown while long work runs. It can neither be cancelled nor closed: the
// work below it is never cut short half way or started a second time.
class WorkDialog : public QProgressDialog {
  public:
    explicit WorkDialog(QWidget* parent) : QProgressDialog(parent) {
        setObjectName(QStringLiteral("frmProgress"));
        setWindowTitle(kAppTitle);
        setCancelButton(nullptr);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        setWindowModality(Qt::ApplicationModal);
    }
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

QtPlatform::~QtPlatform() = default;

void QtPlatform::beginLongWork(const QString& what, qint64 total) {
    if (work_.depth++ > 0) return;  // a part of the work already shown
    work_.what = what;
    work_.total = total;
    work_.clock.start();
}

void QtPlatform::longWorkStep(qint64 done) {
    if (work_.depth != 1) return;
    const qint64 ms = work_.clock.elapsed();
    if (!work_.busy && ms >= kBusyCursorAfterMs) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        work_.busy = true;
        // Sent now: no events are handled before the dialog comes.
        if (xcb_connection_t* c = x11Connection()) xcb_flush(c);
    }
    if (ms < kProgressDialogAfterMs) return;
    if (!work_.dialog) {
        work_.dialog = std::make_unique<WorkDialog>(parent_);
        // Titled and named with the work, which a screen reader says.
        work_.dialog->setWindowTitle(work_.what + QStringLiteral(" - ") + kAppTitle);
        if (auto* bar = work_.dialog->findChild<QProgressBar*>())
            bar->setAccessibleName(work_.what);
        work_.dialog->setRange(0, int(std::clamp<qint64>(work_.total, 0, INT_MAX)));
        work_.dialog->show();
        work_.lastShown = ms - kRepaintEveryMs;
    }
    if (ms - work_.lastShown < kRepaintEveryMs) return;
    work_.lastShown = ms;
    const QLocale here;
    work_.dialog->setLabelText(
        QStringLiteral("%1\nRecord %2 of %3")
            .arg(work_.what, here.toString(done), here.toString(work_.total)));
    work_.dialog->setValue(int(std::clamp<qint64>(done, 0, INT_MAX)));
    // Paints and window-system events; typing and clicks wait, and once the
    // modal dialog is up they cannot reach another window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPlatform::endLongWork() {
    if (work_.depth == 0 || --work_.depth > 0) return;
    work_.dialog.reset();
    if (work_.busy) QGuiApplication::restoreOverrideCursor();
    work_.busy = false;
}

void bringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    // Without a window manager Qt sets the focus with the time of the last
    // event it saw, which the X server ignores once another program has set
    // it since; the current time is never too old.
    xcb_connection_t* c = x11Connection();
    if (!c || hasWindowManager(c)) return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(c);
}

}  // namespace tolvern
