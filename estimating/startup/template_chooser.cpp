/*
 * Reads, writes and shows the list of template estimates. A line of the list file becomes an entry
 * through entryOfLine, readTemplateList gathers the entries, the dialog shows them in two columns,
 * label then path, and chooseTemplateEstimate returns the answer. The answer has three states:
 * nothing after a cancel, an empty text for a blank estimate, else a path. Whatever sets a value
 * in m_answer also accepts the dialog, so a cancelled dialog holds none.
 */
#include "template_chooser.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kMaxTemplates = 100;
constexpr int kMaxLabelFromPath = 128, kMaxLabel = 255;
const QString kSeparator = QStringLiteral("/;/");

TemplateEntry entryOfLine(const QString &line)
{
    const qsizetype separator = line.indexOf(kSeparator);
    TemplateEntry entry;
    // No separator (-1) and a separator with nothing before it (0) are both read as a bare path.
    if (separator <= 0) {
        entry.path = line.trimmed();
        // The later of the two kinds of slash counts, so "/m/A.DVZ" gives "A.DVZ". A bare "B.DVZ"
        // gets no label, and choose() then refuses it.
        const qsizetype slash = std::max(entry.path.lastIndexOf(QLatin1Char('/')), entry.path.lastIndexOf(QLatin1Char('\\')));
        entry.label = slash < 0 ? QString() : entry.path.mid(slash + 1).trimmed().left(kMaxLabelFromPath);
    } else {
        entry.path = line.left(separator).trimmed();
        // The text is cut before it is trimmed, so leading spaces count towards the limit.
        entry.label = line.mid(separator + kSeparator.size()).left(kMaxLabel).trimmed();
    }
    // Paths are kept as written: a file system that tells cases apart would
    // not find a path put in proper case.
    return entry;
}

} // namespace

QList<TemplateEntry> readTemplateList(const QString &file)
{
    QList<TemplateEntry> entries;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream text(&in);
    // The counter runs over lines read, not entries kept: blank lines use up the limit too.
    for (int line = 0; line < kMaxTemplates && !text.atEnd(); ++line) {
        const QString read = text.readLine();
        if (read.trimmed().isEmpty())
            continue;
        const TemplateEntry entry = entryOfLine(read);
        // An entry without a path must not reach the dialog: its empty text would come back as the
        // answer for a blank estimate.
        if (!entry.path.isEmpty())
            entries.append(entry);
    }
    return entries;
}

bool writeTemplateList(const QString &file, const QList<TemplateEntry> &entries)
{
    QByteArray bytes;
    for (const TemplateEntry &entry : entries) {
        if (entry.path.trimmed().isEmpty())
            continue;
        QString line = entry.path;
        if (!entry.label.trimmed().isEmpty())
            line += kSeparator + entry.label;
        bytes += line.toUtf8() + "\r\n";
    }
    QSaveFile out(file);
    // The chain stops at the first failure, and a QSaveFile that is not committed leaves the
    // target file as it was.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && sys::commitDurably(out);
}

TemplateChooser::TemplateChooser(const QList<TemplateEntry> &templates, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(msg(5924));
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setHeaderLabels({msg(2184), msg(666)});
    m_list->setRootIsDecorated(false);
    for (const TemplateEntry &entry : templates)
        m_list->addTopLevelItem(new QTreeWidgetItem({entry.label, entry.path}));
    // The first row is made current so that the default button works at once; with an empty list
    // choose() only beeps.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->header()->resizeSections(QHeaderView::ResizeToContents);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *chooseButton = buttons->addButton(msg(6621), QDialogButtonBox::AcceptRole);
    chooseButton->setObjectName(QStringLiteral("choose"));
    chooseButton->setDefault(true);
    // A blank estimate only where the options allow one.
    QPushButton *blank = buttons->addButton(msg(1877), QDialogButtonBox::ActionRole);
    blank->setObjectName(QStringLiteral("blankEstimate"));
    blank->setEnabled(Settings.AllowBlankEstimate);
    // An ActionRole button makes the box emit neither accepted nor rejected, so it is connected
    // here and bypasses the label test of choose().
    connect(blank, &QPushButton::clicked, this, [this] {
        m_answer = QString();
        accept();
    });
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TemplateChooser::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TemplateChooser::choose);
    resize(720, 360);
}

void TemplateChooser::choose()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item || item->text(0).trimmed().isEmpty()) {
        QApplication::beep();
        m_answer.reset();
        m_list->setFocus();
        return;
    }
    m_answer = item->text(1).trimmed();
    accept();
}

std::optional<QString> chooseTemplateEstimate()
{
    TemplateChooser chooser(readTemplateList(DataPath + QStringLiteral("DefaultEstimates.ini")),
                            QApplication::activeWindow());
    // The result of exec() is not needed, since answer() already tells a cancel from a choice.
    chooser.exec();
    return chooser.answer();
}

} // namespace kz
