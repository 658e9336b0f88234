/*
 * Prints a management record as framed pages laid out in twips. recordPrintPages() turns the
 * choice made in the dialog into a list of pages, and drawRecordPages() draws that list through
 * one PageDrawer, which places everything relative to the frame's corner. The dialog and
 * printRecordToPdf() share this path; both prepare and begin the printer before drawing and end it
 * afterwards. While the dialog prints, m_printing blocks closing it.
 */
#include "record_print.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include "common/register/register_values.h"
#include "platform/sheetview/twip_page_printer.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kz {

namespace {

using sheet::TwipFont;
using sheet::TwipPagePrinter;

// States from this value up count as closed. The value also serves as a version limit in
// recordPrintPages(), where the last version caps it.
constexpr int kClosedState = 9999;

// The frame of every page, in twips, centred on the paper.
constexpr int kFrameWidth = 10275;
constexpr int kFrameHeight = 15000;
constexpr int kLabelRight = 2100; // labels end here, from the frame's left
constexpr int kValueLeft = 2220;  // values start here
// Wrapped values end at 2220 + 8000 = 10220, just inside the frame's width of 10275.
constexpr int kWrapWidth = 8000;
// Single fields are set at this same step, so a wrapped text of n lines takes the room of n
// fields.
constexpr int kLineStep = 275;
constexpr int kLongestPrintedPath = 60;

const TwipFont kLabelFont{QStringLiteral("Arial"), 10, true};
const TwipFont kValueFont{QStringLiteral("Arial"), 10};
const TwipFont kPageTitleFont{QStringLiteral("Arial"), 16, true};
const TwipFont kSmallFont{QStringLiteral("Arial"), 6, false, true};

// A date and time typed in the dialog's masks; nothing when the date is
// empty or impossible. An empty time is midnight.
std::optional<QDateTime> maskedMoment(const QString &date, const QString &time)
{
    if (date.trimmed() == QLatin1String(". .") || date.trimmed().isEmpty() || date.size() < 10)
        return std::nullopt;
    // The parts are trimmed before reading, so "1 .03.2026" counts as the first of March here,
    // while readTypedDate() refuses it.
    bool dayOk = false, monthOk = false, yearOk = false;
    const QDate day(date.mid(6, 4).trimmed().toInt(&yearOk), date.mid(3, 2).trimmed().toInt(&monthOk),
                    date.mid(0, 2).trimmed().toInt(&dayOk));
    if (!dayOk || !monthOk || !yearOk || !day.isValid())
        return std::nullopt;
    QTime hour(0, 0);
    // A lone ":" or a text shorter than the mask leaves midnight. A half-typed time such as "1 :
    // " fails on its minutes and drops the whole moment, date included.
    if (time.size() >= 5 && time.trimmed() != QLatin1String(":")) {
        bool hoursOk = false, minutesOk = false;
        hour = QTime(time.mid(0, 2).trimmed().toInt(&hoursOk), time.mid(3, 2).trimmed().toInt(&minutesOk));
        if (!hoursOk || !minutesOk || !hour.isValid())
            return std::nullopt;
    }
    return QDateTime(day, hour);
}

QString momentText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + msg(767) + QLatin1Char(' ')
           + moment.toString(QStringLiteral("hh:mm"));
}

// With no amount the currency stands alone, and with neither only a blank is left, which field()
// trims away.
QString withCurrency(const QString &amount, const QString &currency)
{
    return amount.trimmed() + QLatin1Char(' ') + currency.trimmed();
}

// Keeps the end of a long path, where the file name is: "..." and the last 57 characters make 60.
QString printedPath(const QString &path)
{
    if (path.size() > kLongestPrintedPath)
        return QStringLiteral("...") + path.right(kLongestPrintedPath - 3);
    return path;
}

// Draws the pages of one record. It holds references to the printer and the record, so both must
// outlive it. The corner is worked out once, so the printer has to know its page size before this
// object is made.
class PageDrawer
{
public:
    PageDrawer(TwipPagePrinter &printer, const PrintedRecord &record) : p(printer), r(record)
    {
        // Half the room beside the frame, then a fixed shift. A page 11906 twips wide gives 815.5,
        // rounded to 816, and a left edge of 576.
        left = qRound((p.pageWidth() - kFrameWidth) / 2.0) - 240;
        top = qRound((p.pageHeight() - kFrameHeight) / 2.0) - 50;
    }

    void draw(const RecordPage &page, int counter)
    {
        // The frame and the lines around it are the same for the three kinds of page; only the
        // counter changes.
        common(counter);
        switch (page.kind) {
        case RecordPageKind::Record: recordPage(); break;
        case RecordPageKind::Version: versionPage(page.version); break;
        case RecordPageKind::Result: resultPage(); break;
        }
    }

private:
    void common(int counter)
    {
        // Read again for each page, so the printed times within one long job may differ.
        const QDateTime started = QDateTime::currentDateTime();
        // The frame is four thin filled boxes, not lines. The texts below sit outside it, above
        // the top edge or under the bottom one.
        p.fillBox(left, top, left + 20, top + kFrameHeight);
        p.fillBox(left + 10254, top, left + 10274, top + kFrameHeight);
        p.fillBox(left, top, left + kFrameWidth, top + 20);
        p.fillBox(left, top + 14980, left + kFrameWidth, top + kFrameHeight);
        p.setFont({QStringLiteral("Arial"), 12, true});
        p.textCentred(left, left + kFrameWidth, top - 450, msg(3025));
        p.setFont(kSmallFont);
        p.textRight(left + kFrameWidth, top + 15030, msg(5200) + QLatin1Char(' ') + QString::number(counter));
        p.text(left, top - 160, msg(5625));
        const QLocale locale;
        p.text(left, top + 15030,
               msg(2302) + QLatin1Char(' ') + locale.toString(started.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                   + msg(767) + QLatin1Char(' ') + locale.toString(started.time(), QLocale::LongFormat)
                   + QLatin1Char(' ') + msg(549) + QLatin1Char(' ') + printedPath(r.filePath));
    }

    // Heights here and in the helpers below count from the frame's top, not from the paper's.
    void bar(int y1, int y2) { p.fillBox(left, top + y1, left + kFrameWidth, top + y2); }

    void pageTitle(int y, const QString &title)
    {
        p.setFont(kPageTitleFont);
        p.text(left + 550, top + y, title);
    }

    // Labels are right-aligned to end 120 twips before the values start, so a long caption grows
    // to the left.
    void label(int y, const QString &text)
    {
        p.setFont(kLabelFont);
        p.textRight(left + kLabelRight, top + y, text);
    }

    // Both fonts are set on each call, so callers need not care which one was left active.
    void field(int y, const QString &caption, const QString &value)
    {
        label(y, caption);
        p.setFont(kValueFont);
        p.text(left + kValueLeft, top + y, value.trimmed());
    }

    // The caller must keep maxLines steps free below y, as nothing moves the fields that follow.
    void wrapped(int y, const QString &caption, const QString &value, int maxLines)
    {
        label(y, caption);
        p.setFont(kValueFont);
        p.wrappedText(left + kValueLeft, top + y, value.trimmed(), kWrapWidth, kLineStep, maxLines);
    }

    // Shared head of the three page kinds. Three title lines from 1100 end at 1100 + 3 * 275 =
    // 1925, where each page places its next field.
    void numberAndTitle()
    {
        field(825, msg(5090), r.quotationNumber);
        wrapped(1100, msg(3634), r.title, 3);
    }

    // The upper part holds the estimate, the part below the bar at 9350 the client. The heights
    // are fixed, so an empty value leaves its row blank and the rest stays in place.
    void recordPage()
    {
        bar(550, 555);
        bar(9350, 9370);
        bar(9900, 9905);
        pageTitle(125, msg(3579));
        pageTitle(9475, msg(3578));
        numberAndTitle();
        field(1925, r.projectKindName, r.projectKind);
        field(2200, msg(1288), withCurrency(r.estimatedPrice, r.currency));
        // The virtual number is itself a date serial, so it can be printed as date and time. A
        // record in state 0 shows a fixed text instead.
        field(2475, msg(1928),
              r.state != 0 ? reg::dateText(r.virtualNumber) + QLatin1Char(' ') + msg(767) + QLatin1Char(' ')
                                 + reg::timeText(r.virtualNumber)
                           : msg(5277));
        const std::optional<QDateTime> bound = maskedMoment(r.boundDate, r.boundTime);
        const std::optional<QDateTime> delayed = maskedMoment(r.delayedDate, r.delayedTime);
        field(2750, msg(5818), bound ? momentText(*bound) : QString());
        // The delayed moment is printed only when it lies after the bound one or when there is no
        // bound one; equal moments leave the row blank.
        field(3025, msg(5823), delayed && (!bound || *delayed > *bound) ? momentText(*delayed) : QString());
        label(3300, msg(1214));
        // 21 lines from 3575 end at 3575 + 21 * 275 = 9350, exactly where the bar begins. More
        // lines would run into the client part.
        wrapped(3575, msg(1658), r.comments, 21);
        field(10095, msg(5088), r.clientNumber);
        field(10370, msg(2415), r.company);
        field(10645, msg(5302), r.civility.trimmed() + QLatin1Char(' ') + r.contactName.trimmed());
        wrapped(10920, msg(864), r.street, 3);
        field(11470, msg(1589), r.postCode);
        field(11745, msg(6713), r.town);
        field(12020, msg(6259), r.telephone);
        field(12295, msg(2778), r.telefax);
        field(12570, msg(2332), r.email);
    }

    void versionPage(int number)
    {
        static const PrintedVersion none;
        // Versions count from 1 and the list from 0. A number outside the list, such as 0 or 3 of
        // 2, prints the page with the blank version instead of reading past the end.
        const PrintedVersion &v =
            number >= 1 && number <= int(r.versions.size()) ? r.versions.at(size_t(number - 1)) : none;
        bar(550, 555);
        pageTitle(125, msg(3577) + QLatin1Char(' ') + v.letter);
        numberAndTitle();
        field(1925, msg(4789), withCurrency(v.price, v.currency));
        // Each variant takes two rows, its text and its price, hence the step of 550. The last one
        // lands at 3850 and 4125. Its captions come from consecutive message numbers, so those
        // runs must stay unbroken.
        for (int i = 0; i < 4; ++i) {
            field(2200 + i * 550, msg(4453 + i), v.variantTexts[i]);
            field(2475 + i * 550, msg(4790 + i), withCurrency(v.variantPrices[i], v.currency));
        }
        field(4675, r.whoQuoteName, v.whoQuote);
        field(4950, msg(2180), v.date.trimmed() + QLatin1Char(' ') + msg(767) + QLatin1Char(' ') + v.time.trimmed());
        field(5225, msg(5091), v.qualityNumber);
        // 26 lines from 5775 end at 12925, still above the frame's lower edge.
        wrapped(5775, msg(1658), v.comments, 26);
    }

    void resultPage()
    {
        bar(550, 555);
        pageTitle(125, msg(5864));
        numberAndTitle();
        // The first text stands for any result other than 1 and 2. Only result 1 prints a price,
        // and below it the award date.
        QString result = msg(2348);
        if (r.result == 1)
            result = msg(2970) + QLatin1Char(' ') + withCurrency(r.winPrice, r.winCurrency);
        else if (r.result == 2)
            result = msg(5287);
        field(1925, msg(5860), result);
        field(2200, msg(1923), r.result == 1 ? r.awardDate.trimmed() : msg(5041));
        label(2475, r.whoManageName);
        wrapped(3025, msg(1658), r.resultComments, 31);
    }

    TwipPagePrinter &p;
    const PrintedRecord &r;
    int left = 0, top = 0;
};

} // namespace

// Nothing and an empty list mean different things: nothing is a choice refused for this state,
// which print() answers with a message, while an empty list is a tab without a page.
std::optional<std::vector<RecordPage>> recordPrintPages(RecordPrintChoice choice, int state,
                                                        const RecordDialogPosition &position)
{
    const RecordPage record{RecordPageKind::Record};
    const RecordPage result{RecordPageKind::Result};
    // The versions from the first up to `limit`, never past the last one.
    const auto versionRun = [&position](std::vector<RecordPage> &pages, int limit) {
        // The second condition lets a closed state serve as the limit: with 9998 and a last
        // version of 3, pages 1 to 3 come out. A limit of 0 adds none.
        for (int k = 1; k <= limit && k <= position.lastVersion; ++k)
            pages.push_back({RecordPageKind::Version, k});
    };
    std::vector<RecordPage> pages;
    switch (choice) {
    case RecordPrintChoice::ShownPage:
        if (position.tab == 0)
            pages = {record};
        else if (position.tab == 1)
            pages = {{RecordPageKind::Version, position.versionShown}};
        else if (position.tab == 2)
            pages = {result};
        break;
    case RecordPrintChoice::RecordAndResult: pages = {record, result}; break;
    case RecordPrintChoice::EarlierVersions:
        // A record in state 0 has no earlier versions, so the choice is refused rather than
        // reduced to the record page.
        if (state == 0)
            return std::nullopt;
        pages = {record};
        // The version of the current state is left out: state 3 gives versions 1 and 2, and state
        // 1 the record page alone.
        versionRun(pages, state - 1);
        if (state >= kClosedState && position.resultRecorded)
            pages.push_back(result);
        break;
    case RecordPrintChoice::Everything:
        pages = {record};
        // In state 0 only the record page remains. Otherwise the result page is added whether or
        // not a result is recorded, unlike in the case above.
        if (state != 0) {
            versionRun(pages, state);
            pages.push_back(result);
        }
        break;
    }
    return pages;
}

// Expects a printer that has begun its job, and leaves ending it to the caller.
bool drawRecordPages(TwipPagePrinter &printer, const PrintedRecord &record, const std::vector<RecordPage> &pages)
{
    PageDrawer drawer(printer, record);
    int counter = 0;
    for (const RecordPage &page : pages) {
        // begin() has already opened the first page, so a new one is asked for only from the
        // second on; asking earlier would put a blank sheet in front.
        if (counter > 0 && !printer.newPage())
            return false;
        drawer.draw(page, ++counter);
    }
    // draw() returns nothing, so a failure during drawing is known only from the printer.
    return !printer.failed();
}

namespace {

QString jobName(const PrintedRecord &record)
{
    // Only the last suffix goes, so "a.b.x" gives "a.b". A record without a path is named by the
    // message text alone.
    const QString estimate = QFileInfo(record.filePath).completeBaseName();
    return estimate.isEmpty() ? msg(3025) : msg(3025) + QStringLiteral(" - ") + estimate;
}

} // namespace

// Prints without the dialog: the target path goes straight into the job, and the caller decides
// the pages.
bool printRecordToPdf(const PrintedRecord &record, const std::vector<RecordPage> &pages, const QString &pdf)
{
    TwipPagePrinter printer;
    sheet::PageJob job;
    job.documentName = jobName(record);
    job.pdfPath = pdf;
    if (!printer.prepare(job) || !printer.begin())
        return false;
    const bool drawn = drawRecordPages(printer, record, pages);
    // end() stands first so that the job is closed even when drawing failed; the other order would
    // skip it.
    return printer.end() && drawn;
}

// --- The dialog ---------------------------------------------------------------------------------

PrintGestion::PrintGestion(PrintedRecord record, const RecordDialogPosition &position, QWidget *owner)
    : QDialog(owner), m_record(std::move(record)), m_position(position)
{
    setObjectName(QStringLiteral("PrintGestion"));
    setWindowTitle(msg(3549));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    // print() casts the index of the checked button to RecordPrintChoice, so the captions must
    // keep the order of that enum.
    const QString captions[] = {msg(4361), msg(4358), msg(6367), msg(6366) + QLatin1Char(' ')};
    for (int i = 0; i < 4; ++i) {
        m_options[i] = new QRadioButton(captions[i], this);
        m_options[i]->setObjectName(QStringLiteral("Options%1").arg(i));
        layout->addWidget(m_options[i]);
    }
    m_options[0]->setChecked(true);
    auto *buttons = new QHBoxLayout;
    m_print = new QPushButton(msg(285), this);
    m_print->setObjectName(QStringLiteral("Command1"));
    m_print->setDefault(true);
    m_cancel = new QPushButton(msg(143), this);
    m_cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, &PrintGestion::print);
    connect(m_cancel, &QPushButton::clicked, this, &PrintGestion::reject);
    // Taken last, when the layout holds its widgets and the hint covers them.
    setFixedSize(sizeHint());
}

void PrintGestion::enableControls(bool enabled)
{
    m_print->setEnabled(enabled);
    m_cancel->setEnabled(enabled);
    for (QRadioButton *option : m_options)
        option->setEnabled(enabled);
}

// Runs the whole job for the checked option. Each way out clears m_printing, enables the controls
// and closes the dialog, so a new early return has to do the same.
void PrintGestion::print()
{
    RecordPrintChoice choice = RecordPrintChoice::ShownPage;
    for (int i = 0; i < 4; ++i)
        if (m_options[i]->isChecked())
            choice = RecordPrintChoice(i);
    // Set before the printer is prepared, so the dialog already refuses to close during that step.
    m_printing = true;
    enableControls(false);

    TwipPagePrinter printer;
    sheet::PageJob job;
    job.documentName = jobName(m_record);
    // The proposed PDF lies in the folder of the estimate and carries the job's name.
    if (!m_record.filePath.isEmpty())
        job.proposedFile = QFileInfo(m_record.filePath).absoluteDir().filePath(jobName(m_record) + QStringLiteral(".pdf"));
    // When the printer is not prepared, the dialog closes without a message and nothing is
    // printed.
    if (!printer.prepare(job, true, this)) {
        m_printing = false;
        enableControls(true);
        accept();
        return;
    }
    const std::optional<std::vector<RecordPage>> pages = recordPrintPages(choice, m_record.state, m_position);
    if (!pages) {
        showMessage(msg(1167), MessageIcon::Exclamation);
        m_printing = false;
        enableControls(true);
        accept();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // A tab without a page of its own prints nothing: no job is started.
    bool printed = true;
    if (!pages->empty()) {
        printed = printer.begin() && drawRecordPages(printer, m_record, *pages);
        // end() runs even when begin() or the drawing failed, and stands first so that the earlier
        // result cannot skip it.
        printed = printer.end() && printed;
    }
    // The wait cursor is taken back before a failure message appears, so the user does not face
    // the box with it.
    QGuiApplication::restoreOverrideCursor();
    if (!printed)
        showMessage(msg(9286).arg(printer.destination()), MessageIcon::Critical);
    m_printing = false;
    enableControls(true);
    accept();
}

void PrintGestion::closeEvent(QCloseEvent *event)
{
    // The dialog cannot be closed while it prints.
    if (m_printing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and the cancel button arrive here without passing through closeEvent(), so the block is
// needed in both places.
void PrintGestion::reject()
{
    if (!m_printing)
        QDialog::reject();
}

} // namespace kz
