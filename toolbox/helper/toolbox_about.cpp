/*
 * Builds the dialog in its constructor from a table of message numbers and fonts, each row
 * becoming a bold, centred label above the close button. No member keeps the labels: shownTexts
 * reads them back from the dialog's children.
 */
#include "toolbox/helper/toolbox_about.h"

#include "common/message_table.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz::toolbox {

namespace {

constexpr int kCaption = 792;
constexpr int kClose = 340;

} // namespace

ToolboxAbout::ToolboxAbout(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CopyRight"));
    setWindowTitle(msg(kCaption));
    // This replaces the whole flag set, so Qt::Dialog has to be named again.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QVBoxLayout(this);
    struct Line
    {
        int message;
        const char *name;
        const char *family;
        int points;
        bool red;
    };
    // Row order is the order on screen and in shownTexts.
    static constexpr Line kLines[] = {
        {5541, "Label1", "Times New Roman", 24, false}, {5404, "Label3", "Sans Serif", 12, false},
        {6703, "Label4", "Times New Roman", 12, true},  {1819, "Label2_0", "Sans Serif", 12, false},
        {5542, "Label2_4", "Sans Serif", 12, false},
    };
    for (const Line &line : kLines) {
        auto *label = new QLabel(msg(line.message), this);
        label->setObjectName(QString::fromLatin1(line.name));
        label->setAlignment(Qt::AlignCenter);
        QFont font(QString::fromLatin1(line.family), line.points);
        font.setBold(true);
        label->setFont(font);
        if (line.red)
            label->setStyleSheet(QStringLiteral("color: red;"));
        layout->addWidget(label);
    }
    auto *close = new QPushButton(msg(kClose), this);
    // The story test finds the button by this name.
    close->setObjectName(QStringLiteral("Command1"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    // Holds the dialog at its size hint, so longer message texts widen it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QStringList ToolboxAbout::shownTexts() const
{
    QStringList texts;
    // Children come in creation order, 5541 first and 5542 last; raising or lowering a label would
    // change that.
    for (const QLabel *label : findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace kz::toolbox
