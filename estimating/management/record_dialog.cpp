/*
 * Runs the dialog in which the user edits an estimate's management record and records it into a
 * register. load() fills the boxes from the estimate's copy, then lets the register's rows
 * override them, and after that m_state decides which tabs, boxes and buttons are usable.
 * Recording stores the boxes in the estimate first, writes to the register next, and moves the
 * state on only after that write succeeded. m_revisionShown counts from zero, m_lastRevision and
 * the version numbers from one. Closing stores the record a last time and releases the register.
 */
#include "record_dialog.h"

#include "common/register/windows/free_field_rows.h"
#include "common/register/windows/record_print.h"
#include "common/register/windows/register_dialogs.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/environment/environment_tabs.h"

#include "platform/db/error.h"
#include "platform/db/location.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QVBoxLayout>

namespace kz {

namespace {

// Serves both as the state of a closed quotation and as the version number under which the
// register keeps the result, so an ordinary version has to stay below it.
constexpr int kClosedState = 9999;
// recordVersion refuses once m_state is above this, so version 700 is the last one that can be
// recorded.
constexpr int kVersionsAllowed = 700;
// The character after the semicolon makes a blank stand for an unfilled place. displayText() keeps
// these blanks, so an untouched date reads as two blanks, a dot, two blanks, a dot and four
// blanks; text() would drop them.
constexpr char kDateMask[] = "99.99.9999; ";
constexpr char kTimeMask[] = "99:99; ";
// The position of the extended variables among the tabs. Hiding a tab does not renumber the
// others, so the index holds whether or not the tab is visible.
constexpr int kGridTab = 3;

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString now()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm"));
}

QLineEdit *lineEdit(QWidget *owner, const QString &name, int length = 0)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(name);
    // Zero leaves Qt's own default limit in place.
    if (length > 0)
        edit->setMaxLength(length);
    return edit;
}

QLineEdit *maskedEdit(QWidget *owner, const QString &name, const char *mask)
{
    QLineEdit *edit = lineEdit(owner, name);
    edit->setInputMask(QString::fromLatin1(mask));
    return edit;
}

// A price box: digits, blanks between them, one decimal mark, a minus first.
QLineEdit *priceEdit(QWidget *owner, const QString &name)
{
    QLineEdit *edit = lineEdit(owner, name, 15);
    // The pattern takes one decimal mark at most: "-1 250,50" can be typed, "1.250,50" cannot.
    // No-break and narrow no-break spaces are allowed because formatted prices may carry them as
    // group separators. The validator acts on typing; setText() is not held back by it.
    static const QRegularExpression price(QStringLiteral("-?[0-9 \u00a0\u202f]*([.,][0-9]*)?"));
    edit->setValidator(new QRegularExpressionValidator(price, edit));
    return edit;
}

QPushButton *pushButton(QWidget *owner, int caption, const QString &name)
{
    auto *b = new QPushButton(msg(caption), owner);
    b->setObjectName(name);
    // In a dialog a push button is an auto-default button unless told otherwise, and Enter in a
    // line edit could then press it and record something by surprise.
    b->setAutoDefault(false);
    return b;
}

// A combo the user may type into; `entry` shown, added first when missing.
void showEntry(QComboBox *combo, const QString &entry)
{
    const QString text = entry.trimmed();
    // MatchFixedString ignores case, so an entry that differs from a listed one only in capitals
    // is not added a second time. An empty entry adds nothing and just clears the text.
    if (!text.isEmpty() && combo->findText(text, Qt::MatchFixedString) < 0)
        combo->addItem(text);
    combo->setCurrentText(text);
}

void setText(QPlainTextEdit *edit, const QString &text)
{
    edit->setPlainText(text);
}

} // namespace

GestionForm::GestionForm(EstimateContext &estimate, QWidget *owner) : QDialog(owner), m_estimate(estimate)
{
    // Construction creates the widgets and reads no data. load() has to succeed before the dialog
    // is run, since it opens the register and sets the state.
    setObjectName(QStringLiteral("GestionForm"));
    setWindowTitle(msg(9240));
    build();
}

GestionForm::~GestionForm() = default;

// Creates the widgets tab by tab and connects them at the end. The object names are set apart from
// the member names, and several do not match the position in their array, so look widgets up by
// the name given here.
void GestionForm::build()
{
    auto *layout = new QVBoxLayout(this);
    m_pathLabel = new QLabel(msg(9246), this);
    m_pathLabel->setObjectName(QStringLiteral("LabelX"));
    layout->addWidget(m_pathLabel);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    layout->addWidget(m_tabs);

    // Tab 0: the client and the quotation.
    auto *page0 = new QWidget(m_tabs);
    auto *page0Layout = new QHBoxLayout(page0);
    auto *clientFrame = new QGroupBox(msg(9244), page0);
    auto *clientGrid = new QGridLayout(clientFrame);
    m_sex = new QComboBox(clientFrame);
    m_sex->setObjectName(QStringLiteral("Sex"));
    // This combo is not editable, so setCurrentText() elsewhere can only select one of these
    // entries; a text that is not in the list leaves the choice as it was.
    m_sex->addItems(reg::civilities());
    int row = 0;
    // The table gives the order on screen, while box.index gives the meaning used in the rest of
    // the class: 0 company, 1 street, 2 contact name, 3 telephone, 4 telefax, 5 email, 6 client
    // number, 7 post code, 8 town.
    for (const ClientBox &box : kClientBoxes) {
        m_client[box.index] = lineEdit(clientFrame, QStringLiteral("Client%1").arg(box.index), box.length);
        // The civility gets a row of its own just above the contact name, hence the extra step of
        // the row counter.
        if (box.index == 2) {
            clientGrid->addWidget(new QLabel(msg(9271), clientFrame), row, 0);
            clientGrid->addWidget(m_sex, row++, 1);
        }
        clientGrid->addWidget(new QLabel(msg(box.label), clientFrame), row, 0);
        clientGrid->addWidget(m_client[box.index], row++, 1);
    }
    m_chooseClient = pushButton(clientFrame, 9252, QStringLiteral("Command2"));
    clientGrid->addWidget(m_chooseClient, row, 1);
    page0Layout->addWidget(clientFrame);

    auto *quotationFrame = new QGroupBox(msg(9245), page0);
    auto *quotationGrid = new QGridLayout(quotationFrame);
    m_number = lineEdit(quotationFrame, QStringLiteral("Devis2"), 25);
    m_title = lineEdit(quotationFrame, QStringLiteral("Devis0"), 150);
    m_estimatedPrice = priceEdit(quotationFrame, QStringLiteral("Devis1"));
    m_boundDate = maskedEdit(quotationFrame, QStringLiteral("MaskEdBox1"), kDateMask);
    m_boundTime = maskedEdit(quotationFrame, QStringLiteral("MaskEdBox3"), kTimeMask);
    m_delayedDate = maskedEdit(quotationFrame, QStringLiteral("MaskEdBox2"), kDateMask);
    m_delayedTime = maskedEdit(quotationFrame, QStringLiteral("MaskEdBox0"), kTimeMask);
    m_comments = new QPlainTextEdit(quotationFrame);
    m_comments->setObjectName(QStringLiteral("Devis3"));
    // Index 0 is the currency beside the estimated price, 1 that of the version and 2 that of the
    // result. The object names swap the first two: index 0 is "Currency1" and index 1 is
    // "Currency0".
    for (int i = 0; i < 3; ++i) {
        m_currency[i] = new QLabel(quotationFrame);
        m_currency[i]->setObjectName(QStringLiteral("Currency%1").arg(i == 0 ? 1 : i == 1 ? 0 : 2));
    }
    m_projectKind = new QComboBox(quotationFrame);
    m_projectKind->setObjectName(QStringLiteral("ProjectKind"));
    m_projectKind->setEditable(true);
    m_whoManage = new QComboBox(quotationFrame);
    m_whoManage->setObjectName(QStringLiteral("WhoManage"));
    m_whoManage->setEditable(true);
    m_addProjectKind = pushButton(quotationFrame, 9253, QStringLiteral("Command4"));
    m_addWhoManage = pushButton(quotationFrame, 9253, QStringLiteral("Command6"));
    m_copyQuotation = pushButton(quotationFrame, 9270, QStringLiteral("Command3"));
    int q = 0;
    // Adds one row of caption and widgets to the quotation grid. Label 0 makes an empty caption,
    // as for the copy button. The captions of the project kinds and of the managers are kept in
    // m_listLabels, because openRegister may replace them with the register's own names.
    auto put = [&](int label, QWidget *first, QWidget *second = nullptr) {
        auto *caption = new QLabel(label ? msg(label) : QString(), quotationFrame);
        if (label == 9269)
            m_listLabels[0] = caption;
        else if (label == 9268)
            m_listLabels[1] = caption;
        quotationGrid->addWidget(caption, q, 0);
        quotationGrid->addWidget(first, q, 1);
        if (second)
            quotationGrid->addWidget(second, q, 2);
        ++q;
    };
    put(4886, m_number);
    put(9247, m_boundDate, m_boundTime);
    put(9250, m_estimatedPrice, m_currency[0]);
    put(9249, m_delayedDate, m_delayedTime);
    put(9269, m_projectKind, m_addProjectKind);
    put(9268, m_whoManage, m_addWhoManage);
    put(3634, m_title);
    put(9251, m_comments);
    put(0, m_copyQuotation);
    page0Layout->addWidget(quotationFrame);
    m_tabs->addTab(page0, msg(9241));

    // Tab 1: the versions.
    auto *page1 = new QWidget(m_tabs);
    auto *versionGrid = new QGridLayout(page1);
    m_letter = new QLabel(QStringLiteral("A"), page1);
    m_letter->setObjectName(QStringLiteral("Label5"));
    QFont big = m_letter->font();
    // The point size is doubled from the label's inherited font, so the letter grows with the
    // application's font.
    big.setBold(true);
    big.setPointSize(big.pointSize() * 2);
    m_letter->setFont(big);
    m_price = priceEdit(page1, QStringLiteral("PrixVente"));
    versionGrid->addWidget(new QLabel(msg(9272), page1), 0, 0);
    versionGrid->addWidget(m_letter, 0, 1);
    versionGrid->addWidget(new QLabel(msg(9254), page1), 1, 0);
    versionGrid->addWidget(m_price, 1, 1);
    // The label was created inside the quotation frame; adding it to this page's layout gives it
    // the new parent. The same happens to the result currency on the next page.
    versionGrid->addWidget(m_currency[1], 1, 2);
    for (int i = 0; i < 4; ++i) {
        m_variantPrice[i] = priceEdit(page1, QStringLiteral("Variante%1").arg(i + 1));
        m_variantText[i] = lineEdit(page1, QStringLiteral("VarText%1").arg(i + 1), 70);
        versionGrid->addWidget(new QLabel(msg(9255).arg(i + 1), page1), 2 + i, 0);
        versionGrid->addWidget(m_variantPrice[i], 2 + i, 1);
        versionGrid->addWidget(m_variantText[i], 2 + i, 2);
    }
    m_whoQuote = new QComboBox(page1);
    m_whoQuote->setObjectName(QStringLiteral("WhoQuote"));
    m_whoQuote->setEditable(true);
    m_addWhoQuote = pushButton(page1, 9253, QStringLiteral("Command5"));
    // Third of the renameable captions: 0 is the project kind, 1 the manager, 2 the quoter.
    // openRegister relies on this numbering.
    m_listLabels[2] = new QLabel(msg(9267), page1);
    versionGrid->addWidget(m_listLabels[2], 6, 0);
    versionGrid->addWidget(m_whoQuote, 6, 1);
    versionGrid->addWidget(m_addWhoQuote, 6, 2);
    m_emissionDate = maskedEdit(page1, QStringLiteral("DateEmission"), kDateMask);
    m_emissionTime = maskedEdit(page1, QStringLiteral("TimeEmission"), kTimeMask);
    versionGrid->addWidget(new QLabel(msg(9257), page1), 7, 0);
    versionGrid->addWidget(m_emissionDate, 7, 1);
    versionGrid->addWidget(m_emissionTime, 7, 2);
    m_chrono = lineEdit(page1, QStringLiteral("Chrono"), 10);
    // Digits only, and an empty box is allowed; the length limit of ten comes from lineEdit.
    m_chrono->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_chrono));
    versionGrid->addWidget(new QLabel(msg(9258), page1), 8, 0);
    versionGrid->addWidget(m_chrono, 8, 1);
    m_versionComments = new QPlainTextEdit(page1);
    m_versionComments->setObjectName(QStringLiteral("Comments"));
    versionGrid->addWidget(new QLabel(msg(9251), page1), 9, 0);
    versionGrid->addWidget(m_versionComments, 9, 1, 1, 2);
    m_tabs->addTab(page1, msg(9242));

    // Tab 2: the result.
    auto *page2 = new QWidget(m_tabs);
    auto *resultGrid = new QGridLayout(page2);
    const int resultCaptions[] = {9259, 9260, 9261};
    for (int i = 0; i < 3; ++i) {
        m_result[i] = new QRadioButton(msg(resultCaptions[i]), page2);
        m_result[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        resultGrid->addWidget(m_result[i], i, 0);
        // clicked comes from the user, not from setChecked(), so filling the dialog from a record
        // does not run resultChosen and wipe the price and date just loaded.
        connect(m_result[i], &QRadioButton::clicked, this, &GestionForm::resultChosen);
    }
    m_result[0]->setChecked(true);
    m_winPrice = priceEdit(page2, QStringLiteral("WinPrice"));
    m_awardDate = maskedEdit(page2, QStringLiteral("AttribDate"), kDateMask);
    resultGrid->addWidget(new QLabel(msg(9263), page2), 3, 0);
    resultGrid->addWidget(m_winPrice, 3, 1);
    resultGrid->addWidget(m_currency[2], 3, 2);
    resultGrid->addWidget(new QLabel(msg(9262), page2), 4, 0);
    resultGrid->addWidget(m_awardDate, 4, 1);
    m_lastComments = new QPlainTextEdit(page2);
    m_lastComments->setObjectName(QStringLiteral("LastComments"));
    resultGrid->addWidget(new QLabel(msg(9251), page2), 5, 0);
    resultGrid->addWidget(m_lastComments, 5, 1, 1, 2);
    m_tabs->addTab(page2, msg(9243));

    // Tab 3: the extended variables, shown only when the register lays them out.
    m_gridView = new QTableWidget(m_tabs);
    m_gridView->setObjectName(QStringLiteral("F1Book1"));
    m_gridView->setColumnCount(3);
    m_gridView->setHorizontalHeaderLabels({msg(4966), msg(9273), msg(6637)});
    m_gridView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_gridView->verticalHeader()->hide();
    m_gridView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_gridView, &QTableWidget::customContextMenuRequested, this, [this] {
        // The right button shows the hidden variables, and hides them again.
        m_hiddenRowsShown = !m_hiddenRowsShown;
        showGrid();
    });
    // Fires for changes made by code too, which is why showGrid blocks the signals of the table
    // while it refills it.
    connect(m_gridView, &QTableWidget::cellChanged, this, &GestionForm::gridEdited);
    m_tabs->addTab(m_gridView, msg(7627));
    // Hidden until buildGrid finds definitions and rows to record.
    m_tabs->setTabVisible(kGridTab, false);

    // The buttons below the tabs.
    auto *buttons = new QHBoxLayout;
    m_print = pushButton(this, 285, QStringLiteral("Print"));
    m_previous = new QPushButton(QStringLiteral("<<"), this);
    m_previous->setObjectName(QStringLiteral("Command7"));
    m_recordButton = pushButton(this, 9264, QStringLiteral("Record"));
    m_update = pushButton(this, 9265, QStringLiteral("Update"));
    m_next = new QPushButton(QStringLiteral(">>"), this);
    m_next->setObjectName(QStringLiteral("Command8"));
    m_close = pushButton(this, 9266, QStringLiteral("Close"));
    // These two are made without pushButton, since their captions are fixed marks and not message
    // numbers, so the auto-default has to be switched off here.
    for (QPushButton *b : {m_previous, m_next})
        b->setAutoDefault(false);
    for (QPushButton *b : {m_print, m_previous, m_recordButton, m_update, m_next, m_close})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(m_print, &QPushButton::clicked, this, &GestionForm::printRecord);
    // Record and Update share one method; the flag matters on the first tab, where it separates
    // changing a registered quotation from making a new one.
    connect(m_recordButton, &QPushButton::clicked, this, [this] { record(false); });
    connect(m_update, &QPushButton::clicked, this, [this] { record(true); });
    connect(m_previous, &QPushButton::clicked, this, &GestionForm::previousVersion);
    connect(m_next, &QPushButton::clicked, this, &GestionForm::nextVersion);
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_chooseClient, &QPushButton::clicked, this, &GestionForm::chooseClient);
    connect(m_copyQuotation, &QPushButton::clicked, this, &GestionForm::copyQuotation);
    connect(m_addProjectKind, &QPushButton::clicked, this, [this] { addListEntry(reg::LookupList::ProjectKinds); });
    connect(m_addWhoManage, &QPushButton::clicked, this, [this] { addListEntry(reg::LookupList::WhoManage); });
    connect(m_addWhoQuote, &QPushButton::clicked, this, [this] { addListEntry(reg::LookupList::WhoQuote); });
    // Connected after everything is built: adding the first page already changes the current tab,
    // and tabChosen uses the buttons, which are created below the pages.
    connect(m_tabs, &QTabWidget::currentChanged, this, &GestionForm::tabChosen);
    // textEdited reports typing only, so setting the client number from a record or a list does
    // not start another lookup.
    connect(m_client[6], &QLineEdit::textEdited, this, &GestionForm::clientNumberTyped);
    // Marks the delayed date or time as changed by typing. storeRecordInEstimate writes them to
    // the register by themselves only when this is set; values put in by setText() do not set it.
    for (QLineEdit *edit : {m_delayedDate, m_delayedTime})
        connect(edit, &QLineEdit::textEdited, this, [this] { m_delayChanged = true; });
    // Numbers take letters, digits and a few marks, kept in capitals; the
    // quotation number no blank.
    static const QRegularExpression quotationNumber(QStringLiteral("[-./0-9A-Z\\[\\\\\\]^_`a-z]*"));
    static const QRegularExpression clientNumber(QStringLiteral("[- ./0-9A-Z\\[\\\\\\]^_`a-z]*"));
    m_number->setValidator(new QRegularExpressionValidator(quotationNumber, m_number));
    // Client number, telephone and telefax share the pattern that allows blanks.
    for (QLineEdit *edit : {m_client[6], m_client[3], m_client[4]})
        edit->setValidator(new QRegularExpressionValidator(clientNumber, edit));
    // Turns typed letters into capitals at once. setText() moves the caret to the end, so its
    // place is saved and put back, which keeps typing in the middle of a number possible. It does
    // not emit textEdited, so the handler does not call itself.
    for (QLineEdit *edit : {m_client[6], m_number, m_client[3], m_client[4]})
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const int caret = edit->cursorPosition();
            if (text != text.toUpper()) {
                edit->setText(text.toUpper());
                edit->setCursorPosition(caret);
            }
        });
    resize(980, 620);
}

// --- Opening -----------------------------------------------------------------------------

bool GestionForm::load()
{
    // Works in stages: defaults, the estimate's copy, the path of the register, the opening of it,
    // and last the quotation's row in it. False means the dialog must not be run, because the user
    // gave up or the register failed; true may also mean that just the estimate's copy is shown.
    const QString money = m_estimate.window().MasterMoney.trimmed();
    for (QLabel *label : m_currency)
        label->setText(money);
    DialogAnswer.clear();
    try {
        // An estimate whose record cannot be read is treated like one without a record, and the
        // dialog goes on with a new quotation.
        m_record = readEstimateRecord(m_estimate.WPRObject());
    } catch (const db::Error &) {
        m_record = {};
    }
    // Opening the record makes the estimate need saving; a new record starts today.
    m_estimate.SetNeedToSave();
    // The defaults are set before loadFromEstimate, so stored values replace them and a new record
    // keeps them.
    for (QLineEdit *date : {m_boundDate, m_delayedDate, m_emissionDate})
        date->setText(today());
    for (QLineEdit *time : {m_boundTime, m_delayedTime, m_emissionTime})
        time->setText(now());
    if (m_record.exists)
        loadFromEstimate();
    // The register named in the record wins; the one from the settings is used only when the
    // record names none.
    m_path = m_record.database.trimmed();
    if (m_path.isEmpty() && !Settings.ManagementDatabasePath.trimmed().isEmpty())
        m_path = Settings.ManagementDatabasePath.trimmed();
    // The base named by the record or the settings proposes the estimate's
    // forced selling total as the current version's price.
    m_offerForcedTotal = !m_path.isEmpty();

    // Three cases meet here. A known path must lead to an existing database; a record with a state
    // but no path goes straight to the question about the lost register; a new record without a
    // path lets the user choose one, with a confirmation.
    if (m_state != 0 || !m_path.isEmpty()) {
        bool exists = false;
        if (!m_path.isEmpty()) {
            try {
                exists = db::databaseExists(m_path);
            } catch (const db::Error &) {
                showMessage(msg(3270) + QLatin1Char(' ') + m_path + QStringLiteral(" !"), MessageIcon::Critical, msg(843));
                return false;
            }
        }
        if (!exists) {
            // DialogAnswer carries the path into the question and the answer back out, so it is
            // read once and emptied right after.
            DialogAnswer = m_path;
            NoBaseFound missing(this);
            missing.exec();
            const QString answer = DialogAnswer;
            DialogAnswer.clear();
            // LOOKAHEAD lets the user pick another register, OPENANYWAY shows the estimate's copy
            // without one, and any other answer gives up.
            if (answer == QLatin1String("LOOKAHEAD")) {
                if (!chooseRegister(false))
                    return false;
            } else if (answer == QLatin1String("OPENANYWAY")) {
                showEstimateCopyOnly();
                return true;
            } else {
                return false;
            }
        }
    } else if (!chooseRegister(true)) {
        return false;
    }
    if (!openRegister())
        return false;

    if (m_state == 0) {
        // A new quotation has no row in the register yet, so its key is zero and its extended
        // variables come from what the estimate keeps, or start empty.
        m_virtualNumber = 0;
        buildGrid(readLocalValues(m_estimate.WPRObject()).value_or(VariableValues{}));
        chooseTabByState();
        proposeNumber();
        return true;
    }
    std::optional<reg::QuotationRow> row;
    try {
        // The row is looked up by the key stored in the estimate, not by the quotation number the
        // user sees.
        row = m_register->quotation(m_virtualNumber);
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return false;
    }
    if (row) {
        // From here the register's state replaces the one read from the estimate, so a quotation
        // that was closed there also shows as closed here.
        loadFromRegister(*row);
        buildGrid(registerValues(*m_register, m_virtualNumber));
        chooseTabByState();
        // Has to follow chooseTabByState, which clears and refills the price box through
        // showRevision; set earlier, the total would be lost. Closed quotations keep their price.
        if (m_offerForcedTotal && m_state >= 1 && m_state < kClosedState)
            m_price->setText(reg::priceText(forcedSellingTotal()));
        return true;
    }
    // The register is open but has no row for this quotation. As before, DialogAnswer takes the
    // path in and brings the answer back.
    DialogAnswer = m_path;
    bool numberTaken = false;
    // The callback may take over a number while the question is open; numberTaken then keeps
    // proposeNumber from overwriting it further down.
    NoEstimate missing(
        *m_register, m_title->text(),
        [this, &numberTaken](const QString &number) {
            m_number->setText(number);
            numberTaken = true;
        },
        this);
    missing.exec();
    const QString answer = DialogAnswer;
    DialogAnswer.clear();
    if (answer == QLatin1String("OPENANYWAY")) {
        showEstimateCopyOnly();
        return true;
    }
    if (answer == QLatin1String("OTHERDATABASE")) {
        // The first register is released before the user chooses the other one.
        m_register.reset();
        if (!chooseRegister(false) || !openRegister())
            return false;
        // If the other register has a row under the same key, it is loaded as if it had been found
        // at once. If not, control falls through and the record becomes a new quotation there, as
        // it does for APPENDQUOTE.
        if (std::optional<reg::QuotationRow> other = m_register->quotation(m_virtualNumber)) {
            loadFromRegister(*other);
            buildGrid(registerValues(*m_register, m_virtualNumber));
            chooseTabByState();
            return true;
        }
    } else if (answer != QLatin1String("APPENDQUOTE")) {
        return false;
    }
    // The record becomes a new quotation of this register, under the number
    // of the quotation it replaced when the user took it.
    m_state = 0;
    // State, key and last revision are reset together before the tabs are chosen, since
    // chooseTabByState, the buttons and the recording all go by them.
    m_virtualNumber = 0;
    m_lastRevision = 0;
    buildGrid(readLocalValues(m_estimate.WPRObject()).value_or(VariableValues{}));
    chooseTabByState();
    if (!numberTaken)
        proposeNumber();
    return true;
}

// Asks for a register file until one is accepted or the prompt is cancelled. With fromStart the
// chosen path must be confirmed, and No returns to the file prompt; without it the first choice
// stands. m_path changes only on success.
bool GestionForm::chooseRegister(bool fromStart)
{
    QString folder = Settings.managementDialogFolder.trimmed();
    if (folder.isEmpty())
        folder = ProgramPath;
    for (;;) {
        const std::optional<QString> chosen = prompts().openFileName({msg(1213), folder, QString(), msg(2875)});
        if (!chosen || chosen->trimmed().isEmpty())
            return false;
        const QString path = chosen->trimmed();
        if (!fromStart) {
            m_path = path;
            return true;
        }
        if (showMessage(msg(1129) + QStringLiteral("\n\n") + msg(2649) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(5386),
                        MessageIcon::Question, QString(), MessageButtons::YesNo, 2)
            == MessageAnswer::Yes) {
            m_path = path;
            return true;
        }
    }
}

// Opens the register at m_path and takes from it what the dialog needs: the lock, the right to
// manage customers, the lists and the definitions of the extended variables. The path label and
// the title change only after all of that has worked.
bool GestionForm::openRegister()
{
    try {
        m_register = std::make_unique<reg::ManagementRegister>(m_path);
        m_baseLocked = m_register->baseLocked();
        m_canManageCustomers = m_register->canManageCustomers();
        // The register's own names of its lists: quoter, manager, project kind.
        const QStringList names = m_register->listNames();
        // Maps the register's order to that of m_listLabels: its first name, the quoter's, goes to
        // label 2, the manager's to 1 and the project kind's to 0. value() gives an empty text
        // when the list is shorter, and the standard caption then stays.
        const int labelOfName[] = {2, 1, 0};
        for (int i = 0; i < 3; ++i)
            if (!names.value(i).isEmpty())
                m_listLabels[labelOfName[i]]->setText(names.value(i));
        fillLists();
        // A register the management program laid out names its extended variables.
        m_definitions = readColumnDefinitions(m_register->database(), QStringLiteral("ColNames"));
    } catch (const db::Error &error) {
        // A register that failed halfway is dropped, so the methods that test m_register see none.
        m_register.reset();
        showMessage(msg(3270) + QLatin1Char(' ') + m_path + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical,
                    msg(843));
        return false;
    }
    m_pathLabel->setText(msg(9246) + QLatin1Char(' ') + m_path);
    setWindowTitle(msg(9240) + QStringLiteral(" – ") + QFileInfo(m_path).fileName());
    return true;
}

void GestionForm::fillLists()
{
    const std::pair<QComboBox *, reg::LookupList> lists[] = {{m_projectKind, reg::LookupList::ProjectKinds},
                                                             {m_whoQuote, reg::LookupList::WhoQuote},
                                                             {m_whoManage, reg::LookupList::WhoManage}};
    for (const auto &[combo, list] : lists) {
        // The first item added to an empty combo becomes its current one and would replace the
        // text loaded from the estimate, so that text is put back afterwards. Entries already
        // present are skipped without regard to case, and those of an earlier register stay in the
        // list.
        const QString shown = combo->currentText();
        for (const QString &entry : m_register->listEntries(list))
            if (combo->findText(entry, Qt::MatchFixedString) < 0)
                combo->addItem(entry);
        combo->setCurrentText(shown);
    }
}

// Puts the register's next quotation number into the box. A register without numbering settings
// leaves the box as it is; an error is reported and the user can type a number.
void GestionForm::proposeNumber()
{
    std::optional<reg::NumberingSettings> numbering;
    try {
        numbering = m_register->numbering(DataPath);
    } catch (const db::Error &) {
        showMessage(msg(3457), MessageIcon::Critical, msg(4318));
        return;
    }
    if (!numbering)
        return;
    try {
        m_number->setText(m_register->proposeQuotationNumber(*numbering, QDate::currentDate(), GetCurrentUserName()));
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return;
    }
    // With a fixed numbering scheme the box is locked. The focus code in boxOf and recordQuotation
    // therefore falls back to the comments when the number is disabled.
    m_number->setEnabled(numbering->editable);
}

void GestionForm::loadFromEstimate()
{
    // While this is set resultChosen leaves the winning price and award date alone.
    m_filling = true;
    const EstimateRecord &r = m_record;
    m_client[6]->setText(r.clientNumber.trimmed());
    m_number->setText(r.quotationNumber.trimmed());
    m_estimatedPrice->setText(r.estimatedPrice.trimmed());
    m_boundDate->setText(r.boundDate);
    m_boundTime->setText(r.boundTime);
    m_delayedDate->setText(r.delayedDate);
    m_delayedTime->setText(r.delayedTime);
    showEntry(m_projectKind, r.projectKind);
    showEntry(m_whoManage, r.whoManage);
    m_title->setText(r.title.trimmed());
    // Provisional when a register is used: loadFromRegister sets the state again from the row it
    // finds.
    m_state = r.state;
    m_virtualNumber = r.virtualNumber;
    if (!r.currency.trimmed().isEmpty())
        m_currency[0]->setText(r.currency.trimmed());
    m_client[0]->setText(r.company.trimmed());
    // Contact and address are each kept as one joined text; they are split for the boxes here and
    // joined again in storeRecordInEstimate.
    const reg::Contact contact = reg::splitContact(r.contact);
    if (!contact.civility.isEmpty())
        m_sex->setCurrentText(contact.civility);
    m_client[2]->setText(contact.name);
    const reg::Address address = reg::splitAddress(r.address);
    m_client[1]->setText(address.street);
    m_client[7]->setText(address.postCode);
    m_client[8]->setText(address.town);
    m_client[3]->setText(r.telephone.trimmed());
    m_client[4]->setText(r.telefax.trimmed());
    m_client[5]->setText(r.email.trimmed());
    setText(m_comments, r.comments.trimmed());
    // An open quotation's state is the number of its current version. A closed one holds 9999, so
    // the last version has to be found among the rows: the map is sorted, so with 1, 2, 3 and 9999
    // the loop ends on 3. With no ordinary version it stays 1.
    if (m_state < kClosedState) {
        m_lastRevision = m_state;
    } else {
        m_lastRevision = 1;
        for (const auto &[number, version] : r.versions)
            if (number < kClosedState)
                m_lastRevision = number;
    }
    if (const auto result = r.versions.find(kResultVersion); result != r.versions.end()) {
        if (!result->second.currency.trimmed().isEmpty())
            m_currency[2]->setText(result->second.currency.trimmed());
        // A stored result outside 0 to 2 is drawn to the nearest valid button: 7 would select the
        // third. Price and date are shown only when the result is 1.
        m_result[std::clamp(result->second.result, 0, 2)]->setChecked(true);
        m_winPrice->setText(result->second.result == 1 ? result->second.price.trimmed() : QString());
        m_awardDate->setText(result->second.result == 1 ? result->second.date : QString());
        setText(m_lastComments, result->second.comments.trimmed());
    }
    m_filling = false;
    // Fills the version tab from the estimate already here, so it is there even if no register can
    // be reached.
    if (m_state >= 1)
        showVersionRecord(m_lastRevision);
}

// Fills the dialog from a row of the open register. m_virtualNumber must already be the key of
// that row, since the versions are fetched by it.
void GestionForm::loadFromRegister(const reg::QuotationRow &row)
{
    m_filling = true;
    m_state = row.storedState;
    if (m_state < kClosedState) {
        m_lastRevision = m_state;
    } else {
        m_lastRevision = 1;
        // Takes the highest number below 9999, so the order in which the register returns the
        // versions does not matter.
        for (const reg::VersionRow &version : m_register->versions(m_virtualNumber))
            if (version.versionNumber < kClosedState)
                m_lastRevision = std::max(m_lastRevision, version.versionNumber);
    }
    m_client[6]->setText(row.clientNumber);
    m_number->setText(row.quotationNumber);
    m_title->setText(row.title.trimmed());
    if (!row.currency.isEmpty())
        m_currency[0]->setText(row.currency);
    m_estimatedPrice->setText(reg::priceText(row.estimatedPrice));
    // Date and time come from one number; 0 means that none was set, and both boxes are then
    // emptied rather than showing a date made from zero.
    m_boundDate->setText(row.boundDate == 0 ? QString() : reg::dateText(row.boundDate));
    m_boundTime->setText(row.boundDate == 0 ? QString() : reg::timeText(row.boundDate));
    m_delayedDate->setText(row.delayedDate == 0 ? QString() : reg::dateText(row.delayedDate));
    m_delayedTime->setText(row.delayedDate == 0 ? QString() : reg::timeText(row.delayedDate));
    showEntry(m_projectKind, row.projectKind);
    showEntry(m_whoManage, row.whoManage);
    setText(m_comments, row.comments.trimmed());
    for (const reg::VersionRow &version : m_register->versions(m_virtualNumber)) {
        // The result is kept as a version with the number 9999; the ordinary versions are shown
        // later by showRevision.
        if (version.versionNumber != kClosedState)
            continue;
        if (!version.currency.isEmpty())
            m_currency[2]->setText(version.currency);
        m_result[std::clamp(version.result, 0, 2)]->setChecked(true);
        m_winPrice->setText(version.result == 1 ? reg::priceText(version.price) : QString());
        m_awardDate->setText(version.result == 1 ? reg::dateText(version.date) : QString());
        setText(m_lastComments, version.comments.trimmed());
    }
    m_filling = false;
}

void GestionForm::showEstimateCopyOnly()
{
    // This flag, not a missing m_register, tells the class to leave the register alone: a register
    // may still be open when the user chose to go on without its row. The methods that write to it
    // therefore test both.
    m_withoutBase = true;
    for (QLineEdit *edit : m_client)
        edit->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{m_sex, m_number, m_title, m_estimatedPrice, m_comments, m_boundDate,
                                                       m_boundTime, m_delayedDate, m_delayedTime, m_projectKind,
                                                       m_whoManage, m_addProjectKind, m_addWhoManage, m_chooseClient,
                                                       m_copyQuotation})
        w->setEnabled(false);
    m_pathLabel->setText(msg(9246) + QLatin1Char(' ') + m_path);
    try {
        // The definitions come from the estimate's own copy, which storeRecordInEstimate wrote
        // while a register was in use, so the extended variables can be shown without one.
        m_definitions = readColumnDefinitions(m_estimate.WPRObject(), QStringLiteral("LocalColNames"));
        buildGrid(readLocalValues(m_estimate.WPRObject()).value_or(VariableValues{}));
    } catch (const db::Error &) {
        m_definitions.reset();
    }
    chooseTabByState();
}

void GestionForm::chooseTabByState()
{
    // Sets the starting view from the state: 0 opens the quotation tab, 1 to 9998 the versions,
    // 9999 the result. The shown revision is the version number less one, so state 3 gives 2, and
    // a closed quotation with five versions gives 4.
    enableTabs();
    if (m_state > 0 && !m_withoutBase)
        lockPageZero();
    int tab = 0;
    if (m_state >= kClosedState) {
        tab = 2;
        m_revisionShown = std::max(0, m_lastRevision - 1);
    } else if (m_state >= 1) {
        tab = 1;
        m_revisionShown = m_state - 1;
    } else {
        m_revisionShown = 0;
    }
    // Setting the index a tab widget already has sends no signal, so tabChosen is called directly
    // in that case; the buttons would otherwise keep their former state.
    if (m_tabs->currentIndex() == tab)
        tabChosen(tab);
    else
        m_tabs->setCurrentIndex(tab);
    // Comes after the tab change and loads the boxes of the chosen version. A new quotation has
    // none to show.
    if (m_state >= 1)
        showRevision(m_revisionShown + 1);
    showRevisionLetter();
    // Greys or frees the price and date of the result for the state just set. For an open
    // quotation it also resets them to the defaults of the chosen result.
    resultChosen();
}

// --- Display -----------------------------------------------------------------------------------

void GestionForm::enableTabs()
{
    // Versions and results need a quotation row to belong to, so both tabs wait until the first
    // recording has made one.
    m_tabs->setTabEnabled(1, m_state > 0);
    m_tabs->setTabEnabled(2, m_state > 0);
}

void GestionForm::lockPageZero()
{
    // Despite the name, the page stays editable after recording when the register is not locked;
    // only the number is fixed in any case.
    const bool enabled = !m_baseLocked && !m_withoutBase;
    for (int i = 0; i < 9; ++i)
        m_client[i]->setEnabled(enabled);
    for (QWidget *w : std::initializer_list<QWidget *>{m_sex, m_title, m_estimatedPrice, m_comments, m_boundDate,
                                                       m_boundTime, m_projectKind, m_whoManage, m_addProjectKind,
                                                       m_addWhoManage, m_chooseClient, m_copyQuotation})
        w->setEnabled(enabled);
    // A registered quotation keeps its number.
    m_number->setEnabled(false);
    // The delayed date stays open on a locked register as well, until the quotation is closed,
    // because storeRecordInEstimate sends it to the register on its own.
    const bool delayed = !m_withoutBase && m_state < kClosedState;
    m_delayedDate->setEnabled(delayed);
    m_delayedTime->setEnabled(delayed);
    // The state is one more than the number of recorded versions, so 2 means that at least one
    // version exists for the result to refer to.
    const bool resultUsable = m_state >= 2 && m_state < kClosedState;
    m_lastComments->setReadOnly(!resultUsable);
    for (QRadioButton *option : m_result)
        option->setEnabled(resultUsable);
}

void GestionForm::enableVersionFields(bool enabled)
{
    // The caller's wish counts only while the quotation is open and a register is in use;
    // otherwise the fields stay locked.
    if (m_state >= kClosedState || m_withoutBase)
        enabled = false;
    for (QWidget *w : std::initializer_list<QWidget *>{m_price, m_whoQuote, m_addWhoQuote, m_emissionDate, m_emissionTime,
                                                       m_chrono})
        w->setEnabled(enabled);
    for (int i = 0; i < 4; ++i) {
        m_variantPrice[i]->setEnabled(enabled);
        m_variantText[i]->setEnabled(enabled);
    }
    m_versionComments->setReadOnly(!enabled);
}

void GestionForm::showRevisionLetter()
{
    m_letter->setText(reg::versionLetters(m_revisionShown));
    // Only the newest version can be edited. With m_lastRevision at 3 the fields open when
    // m_revisionShown is 2 and lock when the user steps back to 1 or 0.
    enableVersionFields(m_lastRevision == m_revisionShown + 1);
}

void GestionForm::tabChosen(int tab)
{
    // Sets the buttons for the tab and the state. It runs on a tab change, and record() and
    // chooseTabByState call it directly to bring the buttons back in line after a change of state.
    const bool closed = m_state >= kClosedState;
    if (m_state == 0) {
        m_recordButton->setVisible(true);
        m_update->setVisible(false);
        // A quotation not yet registered can be recorded only from the first tab.
        m_recordButton->setEnabled(tab == 0 && !m_withoutBase);
    } else if (tab == 0) {
        m_recordButton->setVisible(false);
        m_update->setVisible(true);
        m_update->setEnabled(!m_withoutBase);
    } else {
        m_recordButton->setVisible(true);
        m_update->setVisible(false);
        m_recordButton->setEnabled(!closed && !m_withoutBase);
    }
    // Overrides the choice made above: the extended variables are saved with Update, and that
    // stays usable for a closed quotation, because record() still writes them then.
    if (tab == kGridTab) {
        m_recordButton->setVisible(false);
        m_update->setVisible(true);
        m_update->setEnabled(m_state > 0 && !m_withoutBase);
        if (m_grid) {
            // Refilled whenever the tab opens, since the standard values are taken from boxes the
            // user may have changed on the other tabs.
            m_grid->fillStandard(standardValues());
            showGrid();
        }
    }
    // Both arrows are enabled together; previousVersion and nextVersion switch one off when they
    // run into the end of the range.
    const bool stepping = m_state > 0 && tab == 1;
    m_previous->setEnabled(stepping);
    m_next->setEnabled(stepping);
    if (tab == 1)
        showRevisionLetter();
    // An empty currency is inherited along the chain from quotation to version to result. The
    // order matters: the result takes the value the version may just have received.
    if (m_currency[1]->text().isEmpty())
        m_currency[1]->setText(m_currency[0]->text());
    if (m_currency[2]->text().isEmpty())
        m_currency[2]->setText(m_currency[1]->text());
}

// Fills the version tab in three layers: empty boxes with the current date and time, then the
// estimate's copy, then the register's row. A version still being typed has no row in the
// register, so what the estimate keeps of it stays visible.
void GestionForm::showRevision(int version)
{
    m_filling = true;
    m_price->clear();
    for (int i = 0; i < 4; ++i) {
        m_variantPrice[i]->clear();
        m_variantText[i]->clear();
    }
    // Emptied by hand because the entries of the list have to stay.
    m_whoQuote->setCurrentText(QString());
    m_chrono->clear();
    m_versionComments->clear();
    m_emissionDate->setText(today());
    m_emissionTime->setText(now());
    m_filling = false;
    showVersionRecord(version);
    // Without a register the estimate's copy is the final word.
    if (m_withoutBase || !m_register)
        return;
    try {
        for (const reg::VersionRow &row : m_register->versions(m_virtualNumber)) {
            // The register hands back the rows of the whole quotation, the result included, so the
            // wanted one is picked by its number.
            if (row.versionNumber != version)
                continue;
            m_price->setText(reg::priceText(row.price));
            for (int i = 0; i < 4; ++i) {
                m_variantPrice[i]->setText(reg::priceText(row.variantPrices[i]));
                m_variantText[i]->setText(row.variantTexts[i]);
            }
            if (!row.currency.isEmpty())
                m_currency[1]->setText(row.currency);
            showEntry(m_whoQuote, row.whoQuote);
            m_emissionDate->setText(reg::dateText(row.date));
            m_emissionTime->setText(reg::timeText(row.date));
            m_chrono->setText(QString::number(row.qualityNumber));
            m_versionComments->setPlainText(row.comments.trimmed());
        }
    } catch (const db::Error &) {
        // What the estimate keeps stays shown.
    }
}

void GestionForm::showVersionRecord(int version)
{
    // A version the estimate does not hold leaves the boxes as the caller prepared them.
    const auto found = m_record.versions.find(version);
    if (found == m_record.versions.end())
        return;
    const EstimateRecordVersion &v = found->second;
    m_price->setText(v.price.trimmed());
    for (int i = 0; i < 4; ++i) {
        m_variantPrice[i]->setText(v.variantPrices[i].trimmed());
        m_variantText[i]->setText(v.variantTexts[i].trimmed());
    }
    showEntry(m_whoQuote, v.whoQuote);
    // An unfilled date mask, stored with its blanks, trims to a dot, two blanks and a dot. It
    // counts as no date, and the date already in the box stays.
    if (!v.date.trimmed().isEmpty() && v.date.trimmed() != QLatin1String(".  ."))
        m_emissionDate->setText(v.date);
    if (!v.time.trimmed().isEmpty())
        m_emissionTime->setText(v.time);
    m_chrono->setText(v.qualityNumber.trimmed());
    if (!v.currency.trimmed().isEmpty())
        m_currency[1]->setText(v.currency.trimmed());
    m_versionComments->setPlainText(v.comments.trimmed());
}

// Puts a client row into the frame. withNumber is false where the number in the box is to stay:
// while the user types it, or when the row was found by it.
void GestionForm::showClient(const reg::ClientRow &row, bool withNumber)
{
    m_client[0]->setText(row.company.trimmed());
    const reg::Address address = reg::splitAddress(row.address);
    m_client[1]->setText(address.street);
    m_client[7]->setText(address.postCode);
    m_client[8]->setText(address.town);
    const reg::Contact contact = reg::splitContact(row.contactName);
    // A contact without a civility selects the neutral entry, so the choice left by the former
    // client does not stay.
    m_sex->setCurrentText(contact.civility.isEmpty() ? msg(4775) : contact.civility);
    m_client[2]->setText(contact.name);
    m_client[3]->setText(row.telephone.trimmed());
    m_client[4]->setText(row.telefax.trimmed());
    m_client[5]->setText(row.email.trimmed());
    if (withNumber)
        m_client[6]->setText(row.number.trimmed());
}

void GestionForm::clientNumberTyped()
{
    if (!m_register)
        return;
    // The lookup fills the frame only while the other eight boxes are empty, so typed details are
    // not overwritten. Index 6 is left out because it is the number being typed.
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8})
        if (!m_client[i]->text().trimmed().isEmpty())
            return;
    try {
        // Runs at each edit of the number, so a row appears as soon as the typed text matches a
        // client.
        if (std::optional<reg::ClientRow> row = m_register->client(m_client[6]->text()))
            showClient(*row, false);
    } catch (const db::Error &) {
        // Typing goes on; the recording will tell.
    }
}

void GestionForm::resultChosen()
{
    // Price and date belong to a won quotation and lock again once it is closed.
    const bool won = m_result[1]->isChecked() && m_state < kClosedState;
    for (QWidget *w : std::initializer_list<QWidget *>{m_winPrice, m_awardDate, m_currency[2]})
        w->setEnabled(won);
    // While a record is being loaded or after closing, the boxes hold stored values that must not
    // be reset.
    if (m_filling || m_state >= kClosedState)
        return;
    // A change of the result drops the price; a win proposes today as the award date, and the
    // other results clear it.
    m_winPrice->clear();
    m_awardDate->setText(won ? today() : QString());
}

reg::ClientRow GestionForm::frameClient() const
{
    // The order follows the fields of ClientRow: number, company, address, contact, telephone,
    // telefax, email. Nearly all are texts, so the compiler would not notice two of them swapped.
    return {m_client[6]->text().trimmed(),
            m_client[0]->text().trimmed(),
            reg::joinAddress({m_client[1]->text(), m_client[7]->text(), m_client[8]->text()}),
            reg::joinContact({m_sex->currentText(), m_client[2]->text()}),
            m_client[3]->text().trimmed(),
            m_client[4]->text().trimmed(),
            m_client[5]->text().trimmed()};
}

// --- Storing into the estimate ------------------------------------------------------------------

void GestionForm::storeRecordInEstimate()
{
    // Copies the boxes into m_record and writes it to the estimate, then the extended variables,
    // then a changed delayed date into the register. A failure in the estimate ends the method
    // with a message, so the register is not touched for data the estimate could not keep.
    m_estimate.SetNeedToSave();
    EstimateRecord &r = m_record;
    r.clientNumber = m_client[6]->text().trimmed();
    r.quotationNumber = m_number->text().trimmed();
    r.estimatedPrice = m_estimatedPrice->text().trimmed();
    // displayText() keeps the blanks of the mask, so a half-filled date finds its digits in the
    // same places when it is loaded again.
    r.boundDate = m_boundDate->displayText();
    r.boundTime = m_boundTime->displayText();
    r.delayedDate = m_delayedDate->displayText();
    r.delayedTime = m_delayedTime->displayText();
    r.projectKind = m_projectKind->currentText();
    r.whoManage = m_whoManage->currentText();
    r.title = m_title->text().trimmed();
    r.state = m_state;
    r.virtualNumber = m_virtualNumber;
    r.currency = m_currency[0]->text();
    r.database = m_path.trimmed();
    r.company = m_client[0]->text().trimmed();
    r.contact = reg::joinContact({m_sex->currentText(), m_client[2]->text()});
    r.address = reg::joinAddress({m_client[1]->text(), m_client[7]->text(), m_client[8]->text()});
    r.telephone = m_client[3]->text().trimmed();
    r.telefax = m_client[4]->text().trimmed();
    r.email = m_client[5]->text().trimmed();
    r.comments = m_comments->toPlainText();
    // The index operator makes the entry when it is missing, so a result row is written even while
    // the result is still waiting.
    EstimateRecordVersion &result = r.versions[kResultVersion];
    result.price = m_winPrice->text().trimmed();
    result.date = m_awardDate->displayText().trimmed();
    result.currency = m_currency[2]->text();
    result.result = m_result[1]->isChecked() ? 1 : m_result[2]->isChecked() ? 2 : 0;
    result.comments = m_lastComments->toPlainText();
    // The version boxes are stored only while they show the newest version. With three versions
    // and the first on screen, storing would put the old values under version 3. A closed
    // quotation's versions are left as they were stored.
    if (m_state >= 1 && m_state < kClosedState && m_revisionShown + 1 == m_lastRevision) {
        EstimateRecordVersion &version = r.versions[m_state];
        version.price = m_price->text().trimmed();
        for (int i = 0; i < 4; ++i) {
            version.variantPrices[i] = m_variantPrice[i]->text().trimmed();
            version.variantTexts[i] = m_variantText[i]->text().trimmed();
        }
        version.whoQuote = m_whoQuote->currentText();
        version.date = m_emissionDate->displayText();
        version.time = m_emissionTime->displayText();
        version.qualityNumber = m_chrono->text().trimmed();
        version.currency = m_currency[1]->text();
        version.comments = m_versionComments->toPlainText();
    }
    try {
        writeEstimateRecord(m_estimate.MyWorkspace(), m_estimate.WPRObject(), r);
    } catch (const db::Error &error) {
        showMessage(msg(3268) + QLatin1Char(' ') + EstimateWindows[CurrentWindowIndex].WindowFilePath + QStringLiteral("\n\n") +
                        error.description(),
                    MessageIcon::Critical);
        return;
    }
    try {
        // Copies the register's definitions into the estimate, where showEstimateCopyOnly finds
        // them. Without a register they came from the estimate itself and need no writing back.
        if (m_definitions && !m_withoutBase)
            writeLocalColumnDefinitions(m_estimate.MyWorkspace(), m_estimate.WPRObject(), *m_definitions);
        if (m_grid && m_definitions)
            m_grid->storeLocalValues(m_estimate.MyWorkspace(), m_estimate.WPRObject(), *m_definitions);
    } catch (const db::Error &error) {
        showMessage(msg(3268) + QLatin1Char(' ') + EstimateWindows[CurrentWindowIndex].WindowFilePath + QStringLiteral("\n\n") +
                        error.description(),
                    MessageIcon::Critical);
        return;
    }
    // The estimate holds everything first; then a changed delayed date goes
    // into the register, where a failure is reported.
    if (m_delayChanged && !m_withoutBase && m_register && m_state > 0) {
        try {
            // The estimate has been written by now, so a refusal or an error here is reported but
            // undoes nothing in it.
            m_register->writeDelayedDate(m_virtualNumber, m_delayedDate->displayText(), m_delayedTime->displayText());
        } catch (const reg::Refusal &refusal) {
            refused(refusal);
        } catch (const db::Error &error) {
            showRegisterError(m_path, error.description());
        }
    }
}

// --- Printing ------------------------------------------------------------------------------------

PrintedRecord GestionForm::printedRecord()
{
    // Reads m_record, so storeRecordInEstimate must have run just before; printRecord sees to
    // that.
    const EstimateRecord &r = m_record;
    PrintedRecord p;
    p.quotationNumber = r.quotationNumber;
    p.title = r.title;
    p.estimatedPrice = r.estimatedPrice;
    p.currency = r.currency;
    p.projectKind = r.projectKind;
    p.boundDate = r.boundDate;
    p.boundTime = r.boundTime;
    p.delayedDate = r.delayedDate;
    p.delayedTime = r.delayedTime;
    p.comments = r.comments;
    p.clientNumber = r.clientNumber;
    p.company = r.company;
    // Civility, name, street, post code and town come from the boxes, since the record holds
    // contact and address only as joined texts.
    p.civility = m_sex->currentText();
    p.contactName = m_client[2]->text();
    p.street = m_client[1]->text();
    p.postCode = m_client[7]->text();
    p.town = m_client[8]->text();
    p.telephone = r.telephone;
    p.telefax = r.telefax;
    p.email = r.email;
    p.state = m_state;
    p.virtualNumber = m_virtualNumber;
    p.projectKindName = m_listLabels[0]->text();
    p.whoManageName = m_listLabels[1]->text();
    p.whoQuoteName = m_listLabels[2]->text();
    // The register's rows win over the estimate's copy, as the dialog shows them.
    std::map<int, reg::VersionRow> registered;
    // Collected into a map by number, so that the loop below can choose a source for each version.
    if (m_register && !m_withoutBase) {
        try {
            for (const reg::VersionRow &row : m_register->versions(m_virtualNumber))
                registered[row.versionNumber] = row;
        } catch (const db::Error &) {
            // The estimate's copy is printed.
        }
    }
    for (int number = 1; number <= m_lastRevision; ++number) {
        PrintedVersion v;
        v.letter = reg::versionLetters(number - 1);
        v.currency = m_currency[1]->text();
        // The last version may hold what is typed and not yet recorded: the estimate keeps it.
        const auto row = registered.find(number);
        const auto kept = r.versions.find(number);
        // Earlier versions are taken from the register. The last one comes from the estimate when
        // it has it: with m_lastRevision at 3, versions 1 and 2 are the registered rows and 3 is
        // what was typed. A version found in neither place prints with just its letter and
        // currency.
        if (row != registered.end() && (number != m_lastRevision || kept == r.versions.end())) {
            const reg::VersionRow &x = row->second;
            v.price = reg::priceText(x.price);
            for (int i = 0; i < 4; ++i) {
                v.variantPrices[i] = reg::priceText(x.variantPrices[i]);
                v.variantTexts[i] = x.variantTexts[i];
            }
            if (!x.currency.isEmpty())
                v.currency = x.currency;
            v.whoQuote = x.whoQuote;
            v.date = reg::dateText(x.date);
            v.time = reg::timeText(x.date);
            v.qualityNumber = QString::number(x.qualityNumber);
            v.comments = x.comments;
        } else if (kept != r.versions.end()) {
            const EstimateRecordVersion &x = kept->second;
            v.price = x.price;
            for (int i = 0; i < 4; ++i) {
                v.variantPrices[i] = x.variantPrices[i];
                v.variantTexts[i] = x.variantTexts[i];
            }
            if (!x.currency.trimmed().isEmpty())
                v.currency = x.currency;
            v.whoQuote = x.whoQuote;
            v.date = x.date;
            v.time = x.time;
            v.qualityNumber = x.qualityNumber;
            v.comments = x.comments;
        }
        p.versions.push_back(v);
    }
    p.result = m_result[1]->isChecked() ? 1 : m_result[2]->isChecked() ? 2 : 0;
    p.winPrice = m_winPrice->text();
    p.winCurrency = m_currency[2]->text();
    p.awardDate = m_awardDate->displayText();
    p.resultComments = m_lastComments->toPlainText();
    p.filePath = GetWindowFileName(CurrentWindowIndex);
    return p;
}

void GestionForm::printRecord()
{
    // The estimate holds what the dialog shows; the print draws from it.
    storeRecordInEstimate();
    // The revision is passed on counted from one, unlike m_revisionShown.
    const RecordDialogPosition position{m_tabs->currentIndex(), m_revisionShown + 1, m_lastRevision,
                                        m_state >= kClosedState};
    PrintGestion dialog(printedRecord(), position, this);
    dialog.exec();
}

void GestionForm::closeRecordDialog()
{
    // Closing the window runs closeEvent, and Qt's handling of it goes on to done(), so this
    // method can be reached twice. The flag makes the second call do nothing.
    if (m_closed)
        return;
    m_closed = true;
    storeRecordInEstimate();
    // A plain estimate keeps a safety copy beside it: it gets the record too.
    const QString working = EstimateWindows[CurrentWindowIndex].WindowFilePath;
    // Swaps the last three characters of the path for "Bak": "Offer.abc" gives "Offer.Bak".
    // Shorter paths have nothing to swap. The copy is mirrored only when it already exists, and a
    // failure there is not reported.
    if (working.size() > 3) {
        const QString copy = working.left(working.size() - 3) + QStringLiteral("Bak");
        if (QFileInfo::exists(copy))
            mirrorEstimateRecord(working, copy);
    }
    // Released last, because storing the record may still write the delayed date to the register.
    m_register.reset();
}

void GestionForm::closeEvent(QCloseEvent *event)
{
    // Stores the record before the base class closes the dialog, while the boxes still hold their
    // values.
    closeRecordDialog();
    QDialog::closeEvent(event);
}

void GestionForm::done(int result)
{
    // Escape ends the dialog through done() without a close event, so the record has to be stored
    // from here too.
    closeRecordDialog();
    QDialog::done(result);
}

// --- Recording ---------------------------------------------------------------------------------

bool GestionForm::confirmRecordChange()
{
    // A new quotation on an unlocked register is recorded without a question. Versions and results
    // are recorded with a state above zero, so they are confirmed each time.
    if (!m_baseLocked && m_state == 0)
        return true;
    return showMessage(msg(1128) + QStringLiteral("\n\n") + msg(6060), MessageIcon::Question, QString(), MessageButtons::YesNo, 2)
           == MessageAnswer::Yes;
}

QWidget *GestionForm::boxOf(reg::Field field)
{
    // Finds the widget for a field named in a refusal, so that refused() can put the cursor there.
    // Fields without a box give null, which the caller must test.
    switch (field) {
    case reg::Field::Title: return m_title;
    case reg::Field::ClientNumber: return m_client[6];
    case reg::Field::Company: return m_client[0];
    // A disabled box cannot take the focus, so the comments stand in when the number is locked.
    // The cast gives both branches a common type.
    case reg::Field::QuotationNumber: return m_number->isEnabled() ? static_cast<QWidget *>(m_number) : m_comments;
    case reg::Field::EstimatedPrice: return m_estimatedPrice;
    case reg::Field::BoundDate: return m_boundDate;
    case reg::Field::DelayedDate: return m_delayedDate;
    case reg::Field::SellingPrice: return m_price;
    case reg::Field::VariantPrice1: return m_variantPrice[0];
    case reg::Field::VariantPrice2: return m_variantPrice[1];
    case reg::Field::VariantPrice3: return m_variantPrice[2];
    case reg::Field::VariantPrice4: return m_variantPrice[3];
    case reg::Field::EmissionDate: return m_emissionDate;
    case reg::Field::QualityNumber: return m_chrono;
    case reg::Field::Result: return m_result[0];
    case reg::Field::WinPrice: return m_winPrice;
    case reg::Field::AwardDate: return m_awardDate;
    default: return nullptr;
    }
}

void GestionForm::refused(const reg::Refusal &refusal)
{
    // The message comes first and the focus after it, so the cursor is in the offending box when
    // the user returns to the dialog.
    showRefusal(refusal, m_path);
    if (QWidget *box = boxOf(refusal.field()))
        box->setFocus();
}

void GestionForm::record(bool update)
{
    // Stored before anything can be refused, so what was typed is kept in the estimate even if the
    // register rejects it.
    storeRecordInEstimate();
    if (m_withoutBase || !m_register) {
        showMessage(msg(3888), MessageIcon::Exclamation);
        return;
    }
    const int tab = m_tabs->currentIndex();
    const QList<reg::ExtendedValue> extended = extendedValues();
    // The values of the fourth tab reach a registered quotation whatever
    // else the click records (a closed one included).
    auto writeExtendedAlone = [&] {
        // A quotation not yet registered has no row to attach the values to; they go along with
        // recordQuotation instead.
        if (extended.isEmpty() || m_state == 0)
            return;
        m_estimate.SetNeedToSave();
        try {
            m_register->writeExtendedValues(m_virtualNumber, extended);
        } catch (const reg::Refusal &refusal) {
            refused(refusal);
        } catch (const db::Error &error) {
            showRegisterError(m_path, error.description());
        }
    };
    // A closed quotation takes nothing but the extended variables; the message then says that it
    // is closed to the rest.
    if (m_state > 9998) {
        writeExtendedAlone();
        showMessage(msg(4263), MessageIcon::Exclamation);
        return;
    }
    // Recording may open questions and messages; with the buttons off, a second click cannot start
    // another run meanwhile. They are enabled again as a group, and tabChosen then sets those that
    // depend on tab and state.
    for (QPushButton *b : {m_recordButton, m_update, m_print, m_close})
        b->setEnabled(false);
    // Sorts the click by state and tab. A new quotation, or Update on the first tab of an unlocked
    // register, goes to recordQuotation; the version and result tabs have their own methods; the
    // first tab of a locked register and the fourth tab write the extended variables only.
    if (m_state != 0 && (m_baseLocked || tab != 0 || !update)) {
        if (tab == 1)
            recordVersion();
        else if (tab == 2)
            recordResult();
        else
            writeExtendedAlone();
    } else {
        recordQuotation(update && m_state != 0);
    }
    // On a locked register the update writes nothing, and says it ran.
    if (update && m_baseLocked && tab == 0 && m_state != 0)
        showMessage(msg(7700), MessageIcon::Information);
    for (QPushButton *b : {m_recordButton, m_update, m_print, m_close})
        b->setEnabled(true);
    tabChosen(m_tabs->currentIndex());
}

void GestionForm::recordQuotation(bool update)
{
    // Checked in this order, so the first empty box is the one reported. The focus goes to the
    // comments when the quotation number is empty but locked.
    const struct
    {
        QLineEdit *box;
        int message;
    } required[] = {{m_title, 4200}, {m_client[6], 4228}, {m_number, 4231}};
    for (const auto &r : required)
        if (r.box->text().trimmed().isEmpty()) {
            showMessage(msg(r.message), MessageIcon::Exclamation);
            (r.box == m_number && !m_number->isEnabled() ? static_cast<QWidget *>(m_comments) : r.box)->setFocus();
            return;
        }
    // The client: the register's row must agree with the frame, or be made.
    reg::ClientWrite clientWrite = reg::ClientWrite::Keep;
    const reg::ClientRow frame = frameClient();
    try {
        if (const std::optional<reg::ClientRow> known = m_register->client(frame.number)) {
            // Blanks at the ends and capitals do not count as a difference.
            auto same = [](const QString &a, const QString &b) { return a.trimmed().toUpper() == b.trimmed().toUpper(); };
            // The register may hold the contact with or without the civility, so the stored text
            // is compared with both forms.
            const bool contactAgrees = same(known->contactName, frame.contactName) || same(known->contactName, m_client[2]->text());
            const bool agrees = same(known->company, frame.company) && same(known->address, frame.address) && contactAgrees &&
                                same(known->telephone, frame.telephone) && same(known->telefax, frame.telefax) &&
                                same(known->email, frame.email);
            if (!agrees) {
                DialogAnswer.clear();
                ExistingCustomer question(this);
                question.exec();
                const QString answer = DialogAnswer;
                DialogAnswer.clear();
                // Whatever the answer, this run ends here: the frame or the register has been
                // brought into line, or the user is sent back to the client number. The next click
                // finds both in agreement and goes on.
                if (answer == QLatin1String("USEDATABASE")) {
                    showClient(*known, false);
                    boxOf(reg::Field::QuotationNumber)->setFocus();
                } else if (answer == QLatin1String("UPDATEDATABASE")) {
                    m_register->saveClient(frame, known->number);
                    m_recordButton->setFocus();
                } else {
                    m_client[6]->setFocus();
                }
                return;
            }
        } else if (const std::optional<reg::ClientRow> elsewhere = m_register->sameClientElsewhere(frame)) {
            if (showMessage(msg(6497) + QLatin1Char(' ') + m_path + QStringLiteral(".\n") + msg(3251), MessageIcon::Question,
                            QString(), MessageButtons::YesNo, 2)
                == MessageAnswer::Yes) {
                // Takes the client over together with its number. With No the boxes stay as typed,
                // and this run stops in either case.
                showClient(*elsewhere, true);
                boxOf(reg::Field::QuotationNumber)->setFocus();
            }
            return;
        } else {
            // Neither the number nor the client is known, so recordQuotation is told to make the
            // client along with the quotation.
            clientWrite = reg::ClientWrite::Create;
        }
    } catch (const reg::Refusal &refusal) {
        refused(refusal);
        return;
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return;
    }
    if (m_client[0]->text().trimmed().isEmpty()) {
        showMessage(msg(4218), MessageIcon::Exclamation);
        m_client[0]->setFocus();
        return;
    }
    // Only an empty date is caught here; any other text goes on to the register as typed.
    if (reg::readTypedDate(m_boundDate->displayText()).state == reg::Typed::Empty) {
        showMessage(msg(3844), MessageIcon::Exclamation);
        m_boundDate->setFocus();
        return;
    }
    if (!update && !confirmRecordChange())
        return;
    reg::QuotationInput input;
    // Zero asks for a new row; otherwise the key names the row to change.
    input.virtualNumber = update ? m_virtualNumber : 0;
    input.clientNumber = frame.number;
    input.quotationNumber = m_number->text();
    input.estimatedPrice = m_estimatedPrice->text();
    input.boundDate = m_boundDate->displayText();
    input.boundTime = m_boundTime->displayText();
    input.delayedDate = m_delayedDate->displayText();
    input.delayedTime = m_delayedTime->displayText();
    input.currency = m_currency[0]->text();
    input.title = m_title->text();
    input.projectKind = m_projectKind->currentText();
    input.whoManage = m_whoManage->currentText();
    input.comments = m_comments->toPlainText();
    try {
        // The returned key is kept, as versions, results and later updates address the quotation
        // by it. The typed texts are passed as they stand, and a refusal names the field it
        // concerns.
        m_virtualNumber = m_register->recordQuotation(input, frame, clientWrite, extendedValues());
    } catch (const reg::Refusal &refusal) {
        refused(refusal);
        return;
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return;
    }
    // The dialog follows only what was committed.
    if (!update) {
        // State 1 means that the quotation is registered and its first version is open, with none
        // recorded yet.
        m_state = 1;
        m_lastRevision = 1;
        m_revisionShown = 0;
    }
    // The state must be set before these calls, because the locks, the tabs and the buttons are
    // all worked out from it.
    lockPageZero();
    enableTabs();
    m_tabs->setCurrentIndex(1);
    if (!update) {
        m_emissionDate->setText(today());
        m_emissionTime->setText(now());
    }
    showRevisionLetter();
    // A second store, after the one in record(): only now do the state and the key of the new row
    // exist for the estimate to keep.
    storeRecordInEstimate();
    if (update)
        showMessage(msg(7700), MessageIcon::Information);
}

void GestionForm::recordVersion()
{
    if (m_price->text().trimmed().isEmpty()) {
        showMessage(msg(4251), MessageIcon::Exclamation);
        m_price->setFocus();
        return;
    }
    // The state is the number of the version about to be recorded, so 700 still passes and 701 is
    // refused.
    if (m_state > kVersionsAllowed) {
        showMessage(msg(6839), MessageIcon::Exclamation);
        return;
    }
    if (reg::readTypedDate(m_emissionDate->displayText()).state == reg::Typed::Empty) {
        showMessage(msg(3844), MessageIcon::Exclamation);
        m_emissionDate->setFocus();
        return;
    }
    if (!confirmRecordChange())
        return;
    reg::VersionInput input;
    input.virtualNumber = m_virtualNumber;
    input.versionNumber = m_lastRevision;
    input.price = m_price->text();
    for (int i = 0; i < 4; ++i) {
        input.variantPrices[i] = m_variantPrice[i]->text();
        input.variantTexts[i] = m_variantText[i]->text();
    }
    input.whoQuote = m_whoQuote->currentText();
    input.date = m_emissionDate->displayText();
    input.time = m_emissionTime->displayText();
    input.qualityNumber = m_chrono->text();
    input.comments = m_versionComments->toPlainText();
    input.currency = m_currency[1]->text();
    try {
        m_register->recordVersion(input, extendedValues());
    } catch (const reg::Refusal &refusal) {
        refused(refusal);
        return;
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return;
    }
    // Read before the boxes are cleared. The next version is offered the following number: 41
    // leads to 42, and a box without a readable number leads to 1.
    const qint32 chrono = reg::readQualityNumber(m_chrono->text()).value_or(0);
    // State and last revision move on together to open the next version: after the first recording
    // both go from 1 to 2, and m_revisionShown goes from 0 to 1.
    ++m_state;
    ++m_lastRevision;
    lockPageZero();
    enableTabs();
    m_tabs->setCurrentIndex(1);
    ++m_revisionShown;
    m_filling = true;
    // Empties the boxes for the next version. The quoter is not cleared, so the same name is
    // proposed again.
    m_price->clear();
    for (int i = 0; i < 4; ++i) {
        m_variantPrice[i]->clear();
        m_variantText[i]->clear();
    }
    m_versionComments->clear();
    m_emissionDate->setText(today());
    m_emissionTime->setText(now());
    m_chrono->setText(QString::number(chrono + 1));
    m_filling = false;
    showRevisionLetter();
    // Stores the still empty next version with the new state, before the view steps back.
    storeRecordInEstimate();
    // The version just recorded is shown again.
    previousVersion();
}

void GestionForm::recordResult()
{
    // Waiting is the starting value and not a result, so there is nothing to record.
    if (m_result[0]->isChecked()) {
        showMessage(msg(4088), MessageIcon::Exclamation);
        m_result[0]->setFocus();
        return;
    }
    const bool won = m_result[1]->isChecked();
    // A price is demanded only for a win; a lost quotation can be recorded without one.
    if (won && m_winPrice->text().trimmed().isEmpty()) {
        showMessage(msg(4251), MessageIcon::Exclamation);
        m_winPrice->setFocus();
        return;
    }
    if (!confirmRecordChange())
        return;
    try {
        m_register->recordResult({m_virtualNumber, won ? 1 : 2, m_winPrice->text(), m_awardDate->displayText(),
                                  m_lastComments->toPlainText(), m_currency[2]->text()},
                                 extendedValues());
    } catch (const reg::Refusal &refusal) {
        refused(refusal);
        return;
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return;
    }
    // Set after the register has accepted the result. The calls below read it to lock the pages,
    // and resultChosen leaves the winning price and date in place because the quotation now counts
    // as closed.
    m_state = kClosedState;
    m_tabs->setCurrentIndex(2);
    enableTabs();
    lockPageZero();
    resultChosen();
    enableVersionFields(false);
    storeRecordInEstimate();
}

void GestionForm::previousVersion()
{
    // Has to come before the step back: showRevision clears the boxes, and storeRecordInEstimate
    // saves them only while m_revisionShown still points to the newest version.
    storeRecordInEstimate();
    if (m_revisionShown > 0) {
        --m_revisionShown;
        showRevisionLetter();
        m_next->setEnabled(true);
        showRevision(m_revisionShown + 1);
    } else {
        // Already at the first version, so the arrow goes dead until the user steps forward again.
        m_previous->setEnabled(false);
        QApplication::beep();
    }
}

void GestionForm::nextVersion()
{
    // With three versions the last index is 2, so a step is possible from 0 and 1.
    if (m_revisionShown < m_lastRevision - 1) {
        storeRecordInEstimate();
        ++m_revisionShown;
        showRevisionLetter();
        m_previous->setEnabled(true);
        showRevision(m_revisionShown + 1);
        return;
    }
    // At the newest version the arrow goes dead, and the message names the letter that is shown.
    QApplication::beep();
    m_next->setEnabled(false);
    showMessage(msg(1178) + QLatin1Char(' ') + m_letter->text(), MessageIcon::Exclamation);
}

// --- Lists and clients ----------------------------------------------------------------------------

void GestionForm::chooseClient()
{
    if (!m_register)
        return;
    // The list reports its choice through this shared variable. It is emptied first, so that
    // leaving the list without a choice does not bring back an earlier client. Empty and "0" both
    // mean none.
    ChosenClientNumber.clear();
    ClientList list(*m_register, m_canManageCustomers, this);
    list.exec();
    const QString chosen = ChosenClientNumber.trimmed();
    if (chosen.isEmpty() || chosen == QLatin1String("0"))
        return;
    if (const std::optional<reg::ClientRow> row = m_register->client(chosen))
        showClient(*row, true);
    else
        showMessage(msg(9204).arg(chosen), MessageIcon::Exclamation);
}

void GestionForm::copyQuotation()
{
    if (!m_register)
        return;
    if (m_register->quotations().isEmpty()) {
        showMessage(msg(4121) + QLatin1Char(' ') + m_path.trimmed() + QLatin1Char(' ') + msg(4917), MessageIcon::Exclamation);
        return;
    }
    QuotationsList list(*m_register, this);
    list.exec();
    // Zero means that no quotation was chosen in the list.
    if (ChosenQuotationNumber == 0)
        return;
    // The list gives only the key, so the full row is fetched here.
    const std::optional<reg::QuotationRow> row = m_register->quotation(ChosenQuotationNumber);
    if (!row) {
        showMessage(msg(9203).arg(m_path), MessageIcon::Exclamation);
        return;
    }
    // Only boxes that can be edited are filled. A registered quotation therefore keeps its number
    // when another one is copied into it.
    if (m_number->isEnabled())
        m_number->setText(row->quotationNumber);
    // The currency is that of this estimate, not that of the copied quotation.
    m_currency[0]->setText(m_estimate.window().MasterMoney.trimmed().toUpper());
    if (m_title->isEnabled())
        m_title->setText(row->title.trimmed());
    if (m_boundDate->isEnabled()) {
        m_boundDate->setText(row->boundDate == 0 ? QString() : reg::dateText(row->boundDate));
        m_boundTime->setText(row->boundDate == 0 ? QString() : reg::timeText(row->boundDate));
    }
    if (m_delayedDate->isEnabled()) {
        m_delayedDate->setText(row->delayedDate == 0 ? QString() : reg::dateText(row->delayedDate));
        m_delayedTime->setText(row->delayedDate == 0 ? QString() : reg::timeText(row->delayedDate));
    }
    if (m_projectKind->isEnabled())
        m_projectKind->setCurrentText(row->projectKind);
    if (m_whoManage->isEnabled())
        m_whoManage->setCurrentText(row->whoManage);
    if (m_comments->isEnabled())
        m_comments->setPlainText(row->comments.trimmed());
    // The client is asked about separately, so a quotation can serve as a pattern for another
    // client.
    if (!row->clientNumber.trimmed().isEmpty()
        && showMessage(msg(7311), MessageIcon::Question, msg(7312), MessageButtons::YesNo, 2) == MessageAnswer::Yes) {
        if (const std::optional<reg::ClientRow> client = m_register->client(row->clientNumber))
            showClient(*client, true);
        else
            showMessage(msg(9204).arg(row->clientNumber), MessageIcon::Exclamation);
    }
}

void GestionForm::addListEntry(reg::LookupList list)
{
    if (!m_register)
        return;
    QComboBox *combo = list == reg::LookupList::ProjectKinds ? m_projectKind
                       : list == reg::LookupList::WhoQuote   ? m_whoQuote
                                                             : m_whoManage;
    // Indexed by the value of the list, so the order must follow that of LookupList: project
    // kinds, quoters, managers.
    const int names[] = {9269, 9267, 9268};
    const QString name = msg(names[int(list)]);
    const std::optional<QString> typed = prompts().inputText(name, name, QString());
    if (!typed || typed->trimmed().isEmpty())
        return;
    // Cutting at 50 characters can leave a blank at the end, hence the second trim.
    const QString entry = typed->trimmed().left(50).trimmed();
    try {
        m_register->addListEntry(list, entry);
    } catch (const reg::Refusal &refusal) {
        showRefusal(refusal, m_path);
        return;
    } catch (const db::Error &error) {
        showRegisterError(m_path, error.description());
        return;
    }
    // Reached only when the register has taken the entry; after a failure the combo keeps its
    // former text.
    showEntry(combo, entry);
}

double GestionForm::forcedSellingTotal()
{
    // A total flagged as wrong is not proposed; zero is returned instead, just as for a failed
    // query.
    if (m_estimate.window().GlobalPVIsWrong != 0)
        return 0;
    double total = 0;
    bool first = true;
    try {
        m_estimate.WPRObject().readRows(QStringLiteral("SELECT WPRForcedSellingTotalPrice FROM WordProc ORDER BY WPRPosOnScreen"), {},
                                        [&](const db::RowValues &row) {
                                            // The rows are sorted by their place on screen, and
                                            // the first one supplies the total. An empty table
                                            // leaves zero.
                                            if (first)
                                                total = row.number(0);
                                            first = false;
                                        });
    } catch (const db::Error &) {
        return 0;
    }
    return total;
}

// --- The extended variables ---------------------------------------------------------------------

void GestionForm::buildGrid(const VariableValues &values)
{
    // Rebuilds the grid from nothing, so rows of a register opened earlier do not linger. Without
    // definitions m_grid stays null, which the other grid methods test for.
    m_grid.reset();
    if (!m_definitions) {
        m_tabs->setTabVisible(kGridTab, false);
        return;
    }
    m_grid = std::make_unique<RecordGrid>();
    const EnvironmentVariables &environment = environmentVariables(m_estimate);
    QStringList names, texts;
    // The names and values are parallel lists; the loop runs over the names and expects a value
    // for each.
    for (size_t i = 0; i < environment.EnvVarNames.size(); ++i) {
        names << environment.EnvVarNames[i];
        texts << environment.EnvVarValues[i];
    }
    m_grid->build(*m_definitions, values, names, texts);
    // The tab appears only if the definitions lead to rows that are recorded.
    m_tabs->setTabVisible(kGridTab, m_grid->hasRecordedRows());
    showGrid();
}

void GestionForm::showGrid()
{
    if (!m_grid)
        return;
    // Filling the cells would otherwise emit cellChanged and make gridEdited treat the refill as
    // typing.
    const QSignalBlocker blocker(m_gridView);
    m_gridView->clearContents();
    // Leaving out hidden rows makes the position in the table differ from that in the grid, so
    // edits must go by the row number kept with the cells.
    QList<RecordGrid::Row> shown;
    for (const RecordGrid::Row &row : m_grid->rows())
        if (!row.hidden || m_hiddenRowsShown)
            shown << row;
    m_gridView->setRowCount(int(shown.size()));
    const bool editable = !m_withoutBase && m_state < kClosedState;
    for (int i = 0; i < shown.size(); ++i) {
        const RecordGrid::Row &row = shown[i];
        // Computed variables light orange, the others the estimate feeds grey.
        showFreeFieldRow(m_gridView, i, row, row.value, editable, true, [this](int dataRow, const QString &text) {
            m_grid->type(dataRow, text);
            // Queued, because showGrid clears the table's contents; doing that inside the handler
            // would remove the cell that is still reporting its change.
            QMetaObject::invokeMethod(this, [this] { showGrid(); }, Qt::QueuedConnection);
        });
    }
}

void GestionForm::gridEdited(int row, int column)
{
    // Column 2 holds the value; changes in the other columns are ignored.
    if (!m_grid || column != 2)
        return;
    // The first cell of the row carries the number of the row in the grid, which holds also when
    // hidden rows are left out.
    const int dataRow = m_gridView->item(row, 0)->data(Qt::UserRole).toInt();
    // A refused text beeps; the queued redraw then shows again what the grid holds.
    if (!m_grid->type(dataRow, m_gridView->item(row, 2)->text()))
        QApplication::beep();
    QMetaObject::invokeMethod(this, [this] { showGrid(); }, Qt::QueuedConnection);
}

QList<reg::ExtendedValue> GestionForm::extendedValues() const
{
    // An empty list tells the recording methods that there are no extended variables to write.
    if (!m_grid || !m_grid->hasRecordedRows())
        return {};
    return m_grid->recordedValues();
}

StandardValues GestionForm::standardValues() const
{
    // Collects the dialog's present values by slot number for RecordGrid::fillStandard. They are
    // read from the boxes, so they include text that has not been recorded.
    StandardValues values;
    auto &slot = values.bySlot;
    slot[1] = m_virtualNumber;
    slot[2] = m_client[6]->text().trimmed();
    slot[3] = m_client[0]->text().trimmed();
    slot[4] = m_number->text().trimmed();
    slot[5] = m_title->text().trimmed();
    double delayed = 0;
    const reg::TypedDate date = reg::readTypedDate(m_delayedDate->displayText());
    const reg::TypedTime time = reg::readTypedTime(m_delayedTime->displayText());
    // An empty time is accepted with a valid date, but an invalid time or a missing date leaves
    // the slot at 0.
    if (date.state == reg::Typed::Valid && time.state != reg::Typed::Invalid)
        delayed = reg::dateSerialOf(date.date, time);
    slot[6] = delayed;
    slot[7] = m_estimate.quotation().number(1, 3, 9);
    slot[8] = m_estimate.window().MasterMoney.trimmed().toUpper();
    slot[9] = msg(m_result[1]->isChecked() ? 2969 : m_result[2]->isChecked() ? 5287 : 2348);
    if (m_state < 1)
        slot[10] = msg(5031);
    else if (m_state == 1)
        slot[10] = msg(3648);
    else if (m_state <= 9998)
        slot[10] = reg::versionLetters(m_state - 2);
    else
        slot[10] = msg(1134);
    slot[11] = m_projectKind->currentText().trimmed();
    slot[12] = m_whoQuote->currentText().trimmed();
    slot[13] = m_whoManage->currentText().trimmed();
    // A price that is empty or cannot be read counts as 0.
    slot[14] = reg::readPrice(m_estimatedPrice->text()).value_or(0.0);
    return values;
}

} // namespace kz
