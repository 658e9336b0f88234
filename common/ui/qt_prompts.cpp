#include "qt_prompts.h"

#include "platform/db/location.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace kz {

namespace {

struct ButtonRow
{
    QList<QMessageBox::StandardButton> buttons;
    QList<MessageAnswer> answers;
};

ButtonRow buttonRow(MessageButtons buttons)
{
    using B = QMessageBox;
    using A = MessageAnswer;
    switch (buttons) {
    case MessageButtons::Ok: return {{B::Ok}, {A::Ok}};
    case MessageButtons::OkCancel: return {{B::Ok, B::Cancel}, {A::Ok, A::Cancel}};
    case MessageButtons::AbortRetryIgnore: return {{B::Abort, B::Retry, B::Ignore}, {A::Abort, A::Retry, A::Ignore}};
    case MessageButtons::YesNoCancel: return {{B::Yes, B::No, B::Cancel}, {A::Yes, A::No, A::Cancel}};
    case MessageButtons::YesNo: return {{B::Yes, B::No}, {A::Yes, A::No}};
    case MessageButtons::RetryCancel: return {{B::Retry, B::Cancel}, {A::Retry, A::Cancel}};
    }
    return {{B::Ok}, {A::Ok}};
}

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The window a dialog stands over: the active one, except the splash, which
// closes and deletes itself on its own timer while a question of the start
// waits, and would take the dialog with it. Right after another dialog
// closed no window may be active yet: the open modal window is then the
// owner, else a window kept on top would hide the dialog behind it.
QWidget *dialogOwner()
{
    QWidget *active = QApplication::activeWindow();
    if (!active)
        active = QApplication::activeModalWidget();
    return active && active->windowType() != Qt::SplashScreen ? active : nullptr;
}

bool splashOnScreen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
        return window->windowType() == Qt::SplashScreen && window->isVisible();
    });
}

// A window closing itself on a timer (a notice) may still take the box
// with it: the box is then shown again on its own, so that the user reads
// it and answers it all the same.
MessageAnswer answerInBox(const MessageRequest &request, QWidget *owner)
{
    const QPointer<QMessageBox> box =
        new QMessageBox(qtIcon(request.icon), request.title.isEmpty() ? defaultMessageTitle() : request.title, request.text,
                        QMessageBox::NoButton, owner);
    // Above a splash still on screen, which stays above every other window.
    if (!owner && splashOnScreen())
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    const ButtonRow row = buttonRow(request.buttons);
    for (qsizetype i = 0; i < row.buttons.size(); ++i) {
        QPushButton *button = box->addButton(row.buttons[i]);
        if (i < request.buttonTexts.size() && !request.buttonTexts[i].isEmpty())
            button->setText(request.buttonTexts[i]);
    }
    const int defaultIndex = qBound(1, request.defaultButton, int(row.buttons.size())) - 1;
    box->setDefaultButton(row.buttons[defaultIndex]);
    const auto clicked = QMessageBox::StandardButton(box->exec());
    if (!box)
        return answerInBox(request, nullptr);
    delete box.data();
    const qsizetype index = row.buttons.indexOf(clicked);
    // Closing the box without a button counts as its escape answer: the last button.
    return index >= 0 ? row.answers[index] : row.answers.last();
}


} // namespace

MessageAnswer QtPrompts::message(const MessageRequest &request)
{
    return answerInBox(request, dialogOwner());
}

std::optional<QString> QtPrompts::inputText(const QString &prompt, const QString &title, const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogOwner(), title.isEmpty() ? defaultMessageTitle() : title, prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

namespace {

// Where a file dialog starts: the request's folder taken as a folder even when
// it does not exist or lacks its final separator (else the dialog would offer
// its last name as the file's), then the proposed name.
QString startPath(const FileRequest &request)
{
    QString folder = request.folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + request.fileName;
}

// The save dialog over `owner`; shown again on its own when its owner went
// away while it waited.
std::optional<QString> chooseFileToSave(const FileRequest &request, QWidget *owner)
{
    const QPointer<QFileDialog> dialog = new QFileDialog(owner, request.title, startPath(request), request.filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    const int result = dialog->exec();
    if (!dialog)
        return chooseFileToSave(request, nullptr);
    const std::unique_ptr<QFileDialog> done(dialog.data());
    if (result != QDialog::Accepted)
        return std::nullopt;
    // A database of a server typed as the name ("postgresql://host/folder/name") is answered as typed, as a
    // network path would be: the dialog itself would take it for a file of the folder it shows.
    if (const auto *typed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        const QString name = typed->text().trimmed();
        if (db::isServerLocation(name))
            return name;
    }
    const QStringList paths = dialog->selectedFiles();
    return paths.isEmpty() || paths.first().isEmpty() ? std::nullopt : std::optional<QString>(paths.first());
}

} // namespace

std::optional<QString> QtPrompts::openFileName(const FileRequest &request)
{
    const QString start = startPath(request);
    const QString path = QFileDialog::getOpenFileName(dialogOwner(), request.title, start, request.filter);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QStringList> QtPrompts::openFileNames(const FileRequest &request)
{
    const QString start = startPath(request);
    const QStringList paths =
        QFileDialog::getOpenFileNames(dialogOwner(), request.title, start, request.filter);
    return paths.isEmpty() ? std::nullopt : std::optional<QStringList>(paths);
}

std::optional<QString> QtPrompts::saveFileName(const FileRequest &request)
{
    return chooseFileToSave(request, dialogOwner());
}

std::optional<quint32> QtPrompts::chooseColour(quint32 initial)
{
    const QColor colour = QColorDialog::getColor(QColor::fromRgb(initial), dialogOwner());
    return colour.isValid() ? std::optional<quint32>(colour.rgb() & 0xFFFFFF) : std::nullopt;
}

} // namespace kz
