/*
 * Runs a price-list conversion with its progress on screen. The constructor builds two columns of
 * labels and starts a timer; run() then calls runImport synchronously, and the Observer it passes
 * fills the labels, asks the questions and reports a cancel. The window repaints and takes clicks
 * because the observer processes events with each counter update. Until m_finished is set, the
 * cancel button, the close box and Escape only set m_cancelRequested; afterwards the dialog
 * accepts itself and outcome() holds the result.
 */
#include "import_window.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kz::maint {

namespace {

// Captions for 14 of the 15 rows; the last row has an empty caption and is given empty texts.
constexpr int kRowCaptions[14] = {4441, 5720, 2768, 1454, 2950, 6606, 5482, 5756, 6274, 4761, 6469, 6464, 1935, 1936};

// Any answer other than Yes or No counts as Cancel, a question closed without a choice included.
RunAnswer askYesNoCancel(const QString &text)
{
    MessageRequest request;
    request.text = text;
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNoCancel;
    switch (prompts().message(request)) {
    case MessageAnswer::Yes:
        return RunAnswer::Yes;
    case MessageAnswer::No:
        return RunAnswer::No;
    default:
        return RunAnswer::Cancel;
    }
}

} // namespace

// Nested in ImportWindow so that it reaches the private labels and the cancel flag.
class ImportWindow::Observer : public ImportObserver
{
public:
    explicit Observer(ImportWindow &window) : m_window(window) {}

    // The two arrays run in parallel with the label rows: entry n fills row n of its column. Row 9
    // is filled though its labels are hidden, which keeps the numbering whole.
    void showRecord(int k, int n, const ConvertedRecord &record) override
    {
        const PriceListArticle &a = record.article;
        // Row 5 shows the unit code text, or the sixth cut text when that is empty. The two kind
        // lines lose their first five characters here, so ABCDEPose would show as Pose, while the
        // target column shows them whole.
        const QString source[15] = {record.cutTexts[0], record.cutTexts[1], record.cutTexts[2], record.cutTexts[3],
                                    record.cutTexts[4],
                                    record.unitCodeText.isEmpty() ? record.cutTexts[5] : record.unitCodeText,
                                    record.priceText, record.discountText, record.timeText,
                                    m_window.m_request.definition.hiddenChoice, a.currency,
                                    m_window.m_request.definition.labourKindLine.mid(5),
                                    m_window.m_request.definition.supplyKindLine.mid(5), record.dateText, QString()};
        const QString target[15] = {a.description, a.reference, a.family, a.userField, a.supplier, a.unit,
                                    record.priceShown, record.discountShown, record.timeShown,
                                    m_window.m_request.definition.hiddenChoice, a.currency,
                                    m_window.m_request.definition.labourKindLine,
                                    m_window.m_request.definition.supplyKindLine, record.dateShown, QString()};
        for (int row = 0; row < 15; ++row) {
            m_window.m_rows[0][row]->setText(source[row]);
            m_window.m_rows[1][row]->setText(target[row]);
        }
        showCounter(k, n);
    }
    RunAnswer askEmpty() override { return askYesNoCancel(msg(1395) + QLatin1Char('\n') + msg(6094)); }
    RunAnswer askDuplicate() override
    {
        return askYesNoCancel(msg(3187) + QStringLiteral("  ") + msg(2617) + QLatin1Char('\n') + msg(6094));
    }
    // An error that is none of the three named gets message 2546.
    RunAnswer askConversionError(ConversionError error) override
    {
        const int text = error == PriceError ? 2548 : error == DiscountError ? 2547 : error == WorkTimeError ? 2549
                                                                                                             : 2546;
        return askYesNoCancel(msg(text) + QLatin1Char('\n') + msg(6792));
    }
    // The record labels are emptied because mergeReached moves nothing but the counter; texts left
    // from the last record would look like part of the merge.
    void mergeStarted(int total) override
    {
        m_window.setCaptions(4707, 980, 5061);
        for (auto &side : m_window.m_rows)
            for (QLabel *row : side)
                row->clear();
        showCounter(0, total);
    }
    void mergeReached(int done, int total) override { showCounter(done, total); }
    bool cancelRequested() override { return m_window.m_cancelRequested; }
    void warn(const QString &text) override { showMessage(text, MessageIcon::Exclamation); }

private:
    // Processing events here is what repaints the labels and delivers a cancel click while
    // runImport holds the GUI thread.
    void showCounter(int k, int n)
    {
        m_window.m_counter->setText(QStringLiteral(" %1 / %2").arg(k).arg(n));
        QApplication::processEvents();
    }
    ImportWindow &m_window;
};

// Keeps its own copy of the request, since the run starts half a second later from the timer. A
// cancel asked in that half second is already set when the run begins.
ImportWindow::ImportWindow(const ImportRequest &request, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      m_request(request)
{
    setObjectName(QStringLiteral("EvolConvertASCII"));
    auto *box = new QVBoxLayout(this);
    auto *frames = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        m_frames[side] = new QGroupBox;
        m_frames[side]->setObjectName(side == 0 ? QStringLiteral("MainFrame1") : QStringLiteral("MainFrame2"));
        auto *grid = new QGridLayout(m_frames[side]);
        for (int row = 0; row < 15; ++row) {
            auto *caption = new QLabel(row < 14 ? msg(kRowCaptions[row]) : QString());
            m_rows[side][row] = new QLabel;
            m_rows[side][row]->setObjectName(
                QStringLiteral("%1_%2").arg(side == 0 ? "SourceLabel" : "TargetLabel").arg(row));
            m_rows[side][row]->setMinimumWidth(200);
            m_rows[side][row]->setFrameShape(QFrame::StyledPanel);
            grid->addWidget(caption, row, 0);
            grid->addWidget(m_rows[side][row], row, 1);
            // The hidden row of the definition's display line.
            caption->setVisible(row != 9);
            m_rows[side][row]->setVisible(row != 9);
        }
        frames->addWidget(m_frames[side]);
    }
    box->addLayout(frames);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(msg(4488)));
    m_counter = new QLabel;
    m_counter->setObjectName(QStringLiteral("Label3"));
    bottom->addWidget(m_counter);
    bottom->addStretch();
    m_cancel = new QPushButton(msg(149));
    m_cancel->setObjectName(QStringLiteral("Command1"));
    bottom->addWidget(m_cancel);
    box->addLayout(bottom);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    setCaptions(1776, 2860, 2840);
    QTimer::singleShot(500, this, &ImportWindow::run);
}

void ImportWindow::setCaptions(int window, int left, int right)
{
    setWindowTitle(msg(window));
    m_frames[0]->setTitle(msg(left));
    m_frames[1]->setTitle(msg(right));
}

// Blocks until the import is over. The dialog is accepted even when the outcome is failed, in
// which case no closing message is shown here, so callers must judge by outcome().
void ImportWindow::run()
{
    Observer observer(*this);
    m_outcome = runImport(m_request, observer);
    const ConversionDefinition &definition = m_request.definition;
    if (!m_outcome.failed) {
        QString text = msg(4121) + QLatin1Char(' ') + definition.sourceFolder + definition.sourceFileName
            + QLatin1Char(' ') + msg(774) + QLatin1Char(' ') + m_outcome.targetPath + QLatin1Char('.');
        if (m_outcome.merged)
            text += QStringLiteral("\n\n") + msg(986) + QLatin1Char(' ') + QString::number(m_outcome.merge.added)
                + QLatin1Char('\n') + msg(1057) + QLatin1Char(' ') + QString::number(m_outcome.merge.updated);
        showMessage(text, MessageIcon::Information);
    }
    setCaptions(1776, 2860, 2840);
    // Set before accept(), so that closeEvent and reject let the window go.
    m_finished = true;
    accept();
}

// Refuses to close before m_finished, because run() may still be on the stack and using this
// window; the import learns of the request when it next calls cancelRequested().
void ImportWindow::closeEvent(QCloseEvent *event)
{
    if (!m_finished) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ImportWindow::reject()
{
    // Esc and the close box ask for the cancel; the run closes the window.
    if (!m_finished) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

} // namespace kz::maint
