/*
 * Builds small dialogs that mostly exchange their question and answer with the caller through
 * global strings. The caller fills these strings before it constructs the dialog, since the
 * constructors copy them into labels, and reads the answer once the dialog has closed. NoBaseFound
 * and OverWriteArticles empty DialogAnswer on construction, so an answer left from before cannot
 * be taken for a new one. ShowRecord works differently: it is modeless, gets its values through
 * methods and stays up until its owner calls finish.
 */
#include "small_dialogs.h"

#include "database_chooser.h"

#include "common/message_table.h"
#include "browser_windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kz {

// These have to be set before the dialog that shows them is constructed; a later change does not
// reach its labels.
QString ExchangeText;
QString DialogAnswer4;
QString DialogMode;

namespace {

// The captions of NomArt's boxes, by bit (0: the hidden box 13).
constexpr int kNomArtCaptions[15] = {4197, 3743, 4256, 3909, 4304, 3941, 4297, 4306, 3934, 4105, 3863, 4020, 4252, 0, 7265};

QString supplierCaption()
{
    return msg(4105) + QStringLiteral(" :");
}

QLabel *boldLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

// --- NomArt ------------------------------------------------------------------------

NomArt::NomArt(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NomArt"));
    setWindowTitle(msg(5772));
    setModal(true);
    // Emptied here and set to "OK" in accept, so after cancelling the caller finds it empty.
    HandOverText.clear();
    auto *layout = new QVBoxLayout(this);
    auto *question = new QLabel(ExchangeText, this);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto *frame = new QGroupBox(msg(5770), this);
    auto *grid = new QGridLayout(frame);
    int shown = 0;
    // Box number and bit number are the same in the constructor and in accept. A ReplaceFieldsMask
    // of 5, for instance, checks boxes 0 and 2.
    for (int bit = 0; bit < 15; ++bit) {
        m_boxes[bit] = new QCheckBox(kNomArtCaptions[bit] ? msg(kNomArtCaptions[bit]) : QString(), frame);
        m_boxes[bit]->setObjectName(QStringLiteral("Field%1").arg(bit));
        m_boxes[bit]->setChecked(ReplaceFieldsMask & (1 << bit));
        // The hidden box is still created and checked from the mask, so accept hands bit 13 back
        // as it came in.
        if (bit == 13) {
            m_boxes[bit]->hide();
            continue;
        }
        // The position counts shown boxes, not bits, so the hidden box leaves no gap. Fourteen
        // boxes fill two columns of seven: bit 14 is shown as number 13 and lands in row 13 % 7 =
        // 6, column 13 / 7 = 1.
        grid->addWidget(m_boxes[bit], shown % 7, shown / 7);
        ++shown;
    }
    layout->addWidget(frame);
    auto *buttons = new QDialogButtonBox(this);
    // Message 340 stands in when message 398 has no text, so the button is not left blank.
    QPushButton *ok = buttons->addButton(msg(398).isEmpty() ? msg(340) : msg(398), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &NomArt::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NomArt::reject);
}

// Rebuilds the mask from the boxes; boxes 0 and 14 alone give 1 + 16384 = 16385. ReplaceFieldsMask
// is written here and not while the user clicks, so cancelling leaves it as it was.
void NomArt::accept()
{
    int mask = 0;
    for (int bit = 0; bit < 15; ++bit)
        if (m_boxes[bit]->isChecked())
            mask |= 1 << bit;
    ReplaceFieldsMask = mask;
    HandOverText = QStringLiteral("OK");
    QDialog::accept();
}

// --- HelpOnFilter ------------------------------------------------------------------

HelpOnFilter::HelpOnFilter(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("HelpOnFilter"));
    setWindowTitle(msg(919));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(msg(2921), this);
    auto *grid = new QGridLayout(frame);
    const std::pair<const char *, int> rows[] = {{"*", 6358}, {"?", 6360}, {"#", 6362}, {"[5-8]", 6361},
                                                 {"[K-S]", 6357}, {"[!K-S]", 6359}};
    int row = 0;
    for (const auto &[symbol, message] : rows) {
        QLabel *sign = boldLabel(frame);
        sign->setText(QString::fromLatin1(symbol));
        grid->addWidget(sign, row, 0);
        // The row number moves on here, after both cells of the line are placed, so the example
        // below the loop lands in the next free row.
        grid->addWidget(new QLabel(msg(message), frame), row++, 1);
    }
    QLabel *example = boldLabel(frame);
    example->setText(msg(539));
    grid->addWidget(example, row, 0);
    grid->addWidget(new QLabel(msg(4324), frame), row, 1);
    layout->addWidget(frame);
    auto *buttons = new QDialogButtonBox(this);
    // A button with the action role does not close the dialog by itself, so the click is connected
    // to accept further down.
    QPushButton *trash = buttons->addButton(msg(373), QDialogButtonBox::ActionRole);
    trash->setObjectName(QStringLiteral("TrashButton"));
    QPushButton *close = buttons->addButton(msg(244), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    layout->addWidget(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(trash, &QPushButton::clicked, this, [this] {
        // Closing the help in another way leaves DialogAnswer untouched, so the caller should not
        // have "TRASH" in it beforehand.
        DialogAnswer = QStringLiteral("TRASH");
        accept();
    });
}

// --- NoBaseFound -------------------------------------------------------------------

NoBaseFound::NoBaseFound(QWidget *owner) : QDialog(owner), m_path(DialogAnswer)
{
    setObjectName(QStringLiteral("NoBaseFound"));
    setWindowTitle(msg(2226));
    setModal(true);
    // The path is already copied to m_path by the initialiser list. With DialogAnswer empty from
    // here on, Escape and the close box give the same answer as the cancel button.
    DialogAnswer.clear();
    auto *layout = new QVBoxLayout(this);
    auto *first = new QLabel(msg(3754), this);
    first->setWordWrap(true);
    layout->addWidget(first);
    QLabel *path = boldLabel(this);
    path->setObjectName(QStringLiteral("MissingPath"));
    path->setText(m_path);
    layout->addWidget(path);
    auto *last = new QLabel(msg(4844), this);
    last->setWordWrap(true);
    layout->addWidget(last);
    auto *buttons = new QDialogButtonBox(this);
    // Caption message and the text that goes into DialogAnswer; the empty text marks the cancel
    // button.
    const std::pair<int, const char *> answers[] = {{381, "LOOKAHEAD"}, {349, "OPENANYWAY"}, {143, ""}};
    for (const auto &[caption, answer] : answers) {
        QPushButton *button = buttons->addButton(msg(caption), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("Answer") + QString::fromLatin1(*answer ? answer : "CANCEL"));
        // The click comes long after this loop has ended, so the handler keeps its own copy of the
        // answer.
        const QString text = QString::fromLatin1(answer);
        connect(button, &QPushButton::clicked, this, [this, text] {
            DialogAnswer = text;
            // An empty answer also ends the dialog as rejected, the other two as accepted.
            text.isEmpty() ? reject() : accept();
        });
        if (caption == 381)
            button->setDefault(true);
    }
    layout->addWidget(buttons);
}

// --- OverWriteArticles -------------------------------------------------------------

OverWriteArticles::OverWriteArticles(const QString &userFieldCaption, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("OverWriteArticles"));
    setModal(true);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The values are copied before DialogAnswer is emptied, because it carries the description on
    // entry and the answer on return. The empty string also tells reject that no button has been
    // pressed yet.
    const QString values[] = {DialogAnswer, DialogAnswer2, DialogAnswer3, DialogAnswer4, DialogMode};
    DialogAnswer.clear();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(3710), this));
    // Message 2757 is the discount manager's "discounts" caption in the language file.
    const QString captions[] = {msg(2079), msg(5723), msg(2769), supplierCaption()};
    for (int i = 0; i < 4; ++i) {
        QLabel *label = boldLabel(this);
        label->setText(captions[i] + QLatin1Char(' ') + values[i]);
        layout->addWidget(label);
    }
    QLabel *user = boldLabel(this);
    user->setText(userFieldCaption + QStringLiteral(" : ") + values[4]);
    layout->addWidget(user);
    layout->addWidget(new QLabel(msg(6962), this));
    auto *buttons = new QHBoxLayout;
    const int answers[] = {220, 326, 449, 4919};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QPushButton(msg(answers[i]), this);
        button->setObjectName(QStringLiteral("Answer%1").arg(i));
        // Without this a button would take over the default role when it gets the focus. As it is,
        // Enter keeps meaning the first answer, to replace the article.
        button->setAutoDefault(false);
        if (i == 0)
            button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // The position in the list is the answer itself, so the order of the captions in
            // answers must not change.
            DialogAnswer = QString::number(i);
            QDialog::accept();
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

void OverWriteArticles::reject()
{
    // Escape skips this article; the close box skips every further one.
    if (DialogAnswer.isEmpty())
        DialogAnswer = m_closing ? QStringLiteral("3") : QStringLiteral("1");
    QDialog::reject();
}

void OverWriteArticles::closeEvent(QCloseEvent *event)
{
    // The base class calls reject from inside its closeEvent while the dialog is visible. The flag
    // is set around that call so that reject can tell the close box from Escape.
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

// --- ShowRecord --------------------------------------------------------------------

ShowRecord::ShowRecord(const QString &userFieldCaption, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ShowRecord"));
    // Modeless, so that the command can go on working and filling in values while the panel is up.
    setModal(false);
    auto *layout = new QGridLayout(this);
    m_title = boldLabel(this);
    layout->addWidget(m_title, 0, 0, 1, 2);
    // Caption label index, value label index, caption text.
    const QString userCaption = userFieldCaption.left(10).trimmed() + QStringLiteral(" :");
    // The number is the index in m_values, part of the label's object name and the argument of
    // valueText. Indexes not listed here stay null, except 18, which is set after the loop. The
    // user's caption is cut to ten characters, so "Manufacturer" shows as "Manufactur :".
    const std::tuple<int, QString> rows[] = {{7, msg(2079)}, {8, msg(5723)}, {9, msg(2769)}, {10, supplierCaption()},
                                             {11, userCaption}, {13, msg(4889)}, {16, msg(2839)}, {17, msg(1522)}};
    int row = 1;
    for (const auto &[value, caption] : rows) {
        auto *captionLabel = new QLabel(caption, this);
        captionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The caption of the line number is kept because hideLineNumber has to hide it together
        // with its value.
        if (value == 13)
            m_lineCaption = captionLabel;
        m_values[value] = boldLabel(this);
        m_values[value]->setObjectName(QStringLiteral("Label%1").arg(value));
        layout->addWidget(captionLabel, row, 0);
        layout->addWidget(m_values[value], row++, 1);
    }
    // The origin has no caption and takes the full width below the other rows.
    m_values[18] = boldLabel(this);
    m_values[18]->setObjectName(QStringLiteral("Label18"));
    m_values[18]->setForegroundRole(QPalette::Highlight);
    layout->addWidget(m_values[18], row, 0, 1, 2);
    resize(520, 260);
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The panel sits 166 pixels above the middle of the screen.
        move(area.center().x() - width() / 2, area.center().y() - height() / 2 - 166);
    }
}

void ShowRecord::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ShowRecord::showRecord(const QString &description, const QString &reference, const QString &family,
                            const QString &supplier, const QString &userField, int line, const QString &databaseName,
                            const QString &databaseFolder)
{
    // The indexes have to match the rows set up in the constructor; one that is missing there
    // would be a null pointer here.
    m_values[7]->setText(description);
    m_values[8]->setText(reference);
    m_values[9]->setText(family);
    m_values[10]->setText(supplier);
    m_values[11]->setText(userField);
    // Pads the line number to four digits: 7 shows as "0007", while 12345 keeps its five digits.
    m_values[13]->setText(QStringLiteral("%1").arg(line, 4, 10, QLatin1Char('0')));
    m_values[16]->setText(databaseName);
    m_values[17]->setText(databaseFolder);
}

void ShowRecord::setOrigin(const QString &origin)
{
    m_values[18]->setText(origin);
}

void ShowRecord::hideLineNumber()
{
    m_lineCaption->hide();
    m_values[13]->hide();
}

QString ShowRecord::valueText(int label) const
{
    // Gives an empty text for an index outside the array and for one that has no label.
    return label >= 0 && label < int(m_values.size()) && m_values[label] ? m_values[label]->text() : QString();
}

void ShowRecord::finish()
{
    // The flag has to be set before close, or closeEvent would ignore the event. Hiding first
    // matters as well: for a visible dialog the base closeEvent calls reject, which does nothing
    // here, and then refuses to close because the dialog is still visible.
    m_finishing = true;
    hide();
    close();
}

void ShowRecord::closeEvent(QCloseEvent *event)
{
    if (!m_finishing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// QDialog turns Escape into this call; with an empty body the panel simply stays up.
void ShowRecord::reject()
{
    // Escape does not close the panel either.
}

} // namespace kz
