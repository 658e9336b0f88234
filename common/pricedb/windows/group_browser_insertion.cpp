// Groups into a group, the check of groups against their databases, and the
// insertion of groups into the estimate.
#include "list_group_matrix.h"
#include "group_browser_shared.h"

namespace kz {

// --- Groups into a group ---------------------------------------------------------------------

namespace {

// A quantity typed as "12," reads as "12".
QString withoutTrailingSeparator(const QString &typed, const QString &separator)
{
    return typed.endsWith(separator) ? typed.left(typed.size() - separator.size()) : typed;
}

// The group browser whose list or tree a drag carries, else null.
ListGroupMatrix *draggedGroups(const QMimeData *data)
{
    QWidget *dragged = sheet::controlDragSource(data);
    for (QWidget *widget = dragged; widget; widget = widget->parentWidget())
        if (auto *browser = qobject_cast<ListGroupMatrix *>(widget))
            return dragged == &browser->groupList() || dragged == &browser->groupTree() ? browser : nullptr;
    return nullptr;
}

} // namespace

namespace {

// Whether a drag carries an article browser's grid.
bool draggedArticles(const QMimeData *data)
{
    QWidget *dragged = sheet::controlDragSource(data);
    const ArticleBrowserServices &services = articleBrowserServices();
    return dragged && services.isArticleGrid && services.isArticleGrid(dragged);
}

} // namespace

void GroupGrid::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void GroupGrid::dragMoveEvent(QDragMoveEvent *event)
{
    const bool groups = draggedGroups(event->mimeData()) != nullptr;
    // The drop marker shows where the lines open; the pointer says whether
    // the drag can drop here.
    if (m_index == 1 && (groups || draggedArticles(event->mimeData()))
        && m_browser.linesDragOver(event->position().toPoint(), groups) >= 0) {
        event->acceptProposedAction();
    } else {
        if (m_index == 1)
            m_browser.hideDropMarker();
        event->ignore();
    }
}

void GroupGrid::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The drag went elsewhere or was given up: no marker is left behind.
    if (m_index == 1)
        m_browser.hideDropMarker();
    QTableWidget::dragLeaveEvent(event);
}

void GroupGrid::dropEvent(QDropEvent *event)
{
    ListGroupMatrix *source = draggedGroups(event->mimeData());
    const bool articles = !source && draggedArticles(event->mimeData());
    if (m_index != 1 || (!source && !articles)) {
        event->ignore();
        return;
    }
    // Where the marker stood: after the row under the pointer, before it near
    // the top of the grid; below the rows, after the last line.
    const int row = m_browser.linesDragOver(event->position().toPoint(), source != nullptr);
    m_browser.hideDropMarker();
    if (row < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    finishEdit();
    // The window receiving the drop is disabled while the lines are written
    // (its command bar left as it is, so that it does not flicker).
    ListGroupMatrix::DisabledRun dropping(m_browser, true);
    if (source) {
        source->InsertGroupInGroup(m_browser.MyID, row);
        return;
    }
    if (const ArticleBrowserServices &services = articleBrowserServices(); services.insertArticles)
        services.insertArticles(sheet::controlDragSource(event->mimeData()), m_browser.MyID, row);
}

QString ListGroupMatrix::typedMark(int row, const QString &separator)
{
    const QString typed = listText(row + 1, kMark + 1).trimmed();
    const QString mark = withoutTrailingSeparator(typed, separator);
    if (mark != typed) {
        const QSignalBlocker blocker(m_list);
        m_list->item(row, kMark)->setText(mark);
    }
    return mark;
}

void ListGroupMatrix::InsertGroupInGroup(int targetSlot, int dropRow)
{
    ListGroupMatrix *target = groupBrowser(targetSlot);
    if (!target)
        return;
    target->raise();
    target->activateWindow();
    if (target->SharedModeEdit != 1) {
        showMessage(msg(5314), MessageIcon::Exclamation, msg(1220));
        return;
    }
    if (target->m_groups.isEmpty()) {
        showMessage(msg(3764), MessageIcon::Critical, msg(1234));
        return;
    }
    if (target->m_shownGroupIndex <= 0) {
        QApplication::beep();
        return;
    }
    const auto plain = [](const QString &text, int defaultMessage) {
        return text.trimmed().compare(msg(defaultMessage).trimmed(), Qt::CaseInsensitive) == 0 ? QString() : text.trimmed();
    };
    QList<GroupLineToInsert> lines;
    const QString separator = decimalSeparator();
    if (SearchMode == 2) {
        const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
        if (node < 0 || m_treeNodes[node].folder) {
            QApplication::beep();
            return;
        }
        const QString typed = withoutTrailingSeparator(m_badge->text().trimmed(), separator);
        const std::optional<double> quantity = typed.isEmpty() ? std::optional<double>(1.0) : typedGroupNumber(typed);
        if (!quantity) {
            showMessage(msg(3931) + QLatin1Char(' ') + typed + QLatin1Char(' ') + msg(526), MessageIcon::Critical);
            return;
        }
        lines << GroupLineToInsert{*quantity, plain(m_treeNodes[node].name, 5040), plain(m_treeNodes[node].reference, 5041)};
        m_badge->clear();
        m_badge->hide();
    } else {
        // The marked groups in the order they were marked.
        QList<std::pair<int, int>> marked; // marking number, row
        for (int row = 0; row < m_groups.size(); ++row) {
            const QString mark = typedMark(row, separator);
            if (mark.isEmpty())
                continue;
            if (!typedGroupNumber(mark)) {
                moveToRow(row);
                showMessage(msg(6844) + QLatin1Char(' ') + mark + QLatin1Char(' ') + msg(531) + QStringLiteral("\n\n")
                                + m_groups[row].name,
                            MessageIcon::Critical);
                return;
            }
            marked << std::pair{listText(row + 1, kMarkOrder + 1).toInt(), row};
        }
        std::stable_sort(marked.begin(), marked.end());
        for (const auto &[order, row] : marked)
            lines << GroupLineToInsert{*typedGroupNumber(listText(row + 1, kMark + 1)), plain(m_groups[row].name, 5040),
                                       plain(m_groups[row].reference, 5041)};
    }
    target->insertGroupLines(dropRow, lines, MyPathNum, FileNameOfPath(m_path));
    if (SearchMode != 2)
        ClearAllMarks();
}

void ListGroupMatrix::insertGroupLines(int after, const QList<GroupLineToInsert> &lines, int sourceFolder,
                                       const QString &sourceFile)
{
    const QSignalBlocker blocker(m_lines);
    int row = std::clamp(after, 0, m_lines->rowCount());
    for (const GroupLineToInsert &line : lines) {
        m_lines->insertRow(row);
        const QString cells[] = {DotToDecimalSeparator(NumberTextNoTrailingZeros(line.quantity)), line.name, line.reference,
                                 msg(3054), msg(3054), msg(3054),
                                 QStringLiteral("%1").arg(sourceFolder, 2, 10, QLatin1Char('0')), sourceFile, QString()};
        for (int column = 0; column < 9; ++column)
            m_lines->setItem(row, column, cell(cells[column], column == 0 || column >= 6 ? Qt::AlignCenter
                                                                                           : Qt::AlignLeft | Qt::AlignVCenter));
        ++row;
    }
    for (int column = 1; column <= 5; ++column)
        m_lines->resizeColumnToContents(column);
    BooklWasChanged = true;
    RecordTheCurrentGroupShown();
}

// --- Group check -------------------------------------------------------------------------------

void ListGroupMatrix::showCheckPanel(const QString &title, bool stoppable)
{
    if (!m_checkPanel) {
        m_checkPanel = new QFrame(this);
        m_checkPanel->setObjectName(QStringLiteral("SSPanel1"));
        m_checkPanel->setFrameShape(QFrame::Panel);
        m_checkPanel->setFrameShadow(QFrame::Raised);
        m_checkPanel->setAutoFillBackground(true);
        auto *box = new QVBoxLayout(m_checkPanel);
        m_checkTitle = new QLabel(m_checkPanel);
        m_checkTitle->setObjectName(QStringLiteral("Label31"));
        m_checkTitle->setAlignment(Qt::AlignCenter);
        QFont bold = m_checkTitle->font();
        bold.setBold(true);
        m_checkTitle->setFont(bold);
        m_checkedGroup = new QLabel(m_checkPanel);
        m_checkedGroup->setObjectName(QStringLiteral("Label30"));
        m_checkedGroup->setAlignment(Qt::AlignCenter);
        m_stopCheck = new QPushButton(m_checkPanel);
        m_stopCheck->setObjectName(QStringLiteral("Command1"));
        box->addWidget(m_checkTitle);
        box->addWidget(m_checkedGroup, 1);
        box->addWidget(m_stopCheck, 0, Qt::AlignCenter);
        // Stop: the group being checked is finished, then the walk ends.
        connect(m_stopCheck, &QPushButton::clicked, this, [this] {
            m_stopCheck->setEnabled(false);
            m_stopCheck->setText(msg(148));
            StopRequested = true;
        });
    }
    StopRequested = false;
    m_checkTitle->setText(title);
    m_checkedGroup->clear();
    m_stopCheck->setText(msg(151));
    m_stopCheck->setEnabled(stoppable);
    m_stopCheck->setVisible(stoppable);
    const QSize size(std::min(width() - 20, 6000 / kTwipsPerPixel), (stoppable ? 2535 : 1935) / kTwipsPerPixel);
    m_checkPanel->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                              size.height());
    m_checkPanel->show();
    m_checkPanel->raise();
    m_checkPanel->setFocus();
}

void ListGroupMatrix::CheckGroups()
{
    if (SearchMode == 2) {
        if (showMessage(msg(4068) + QStringLiteral("\r\r") + msg(6078), MessageIcon::Question, msg(1539),
                        MessageButtons::YesNo)
            != MessageAnswer::Yes) {
            m_tree->setFocus();
            return;
        }
        SearchMode = 1; // the names come after the tree
        SwitchSearchField();
    }
    const MessageAnswer which = showMessage(msg(6940) + QStringLiteral("\r\r") + msg(6781), MessageIcon::Question,
                                            msg(1755), MessageButtons::YesNoCancel, 2);
    if (which == MessageAnswer::Cancel) {
        m_list->setFocus();
        return;
    }
    std::optional<DisabledRun> checking(std::in_place, *this);
    if (RecordTheCurrentGroupShown())
        return;
    const QString report = TempPath + QStringLiteral("UDTERROR.TMP");
    if (QFileInfo::exists(report) && !QFile::remove(report)) {
        showMessage(msg(3434) + QLatin1Char(' ') + report, MessageIcon::Critical);
        return;
    }
    const bool every = which == MessageAnswer::Yes;
    QList<int> rows;
    if (every) {
        for (int row = 0; row < m_groups.size(); ++row)
            rows << row;
    } else if (m_list->currentRow() >= 0 && m_list->currentRow() < m_groups.size()) {
        rows << m_list->currentRow();
    }
    showCheckPanel(msg(every ? 977 : 979), every);
    const int shownRow = m_list->currentRow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray text;
    bool errors = false, stopped = false;
    for (const int row : rows) {
        if (StopRequested) {
            text += msg(5497).toUtf8() + "\r\n";
            stopped = true;
            break;
        }
        // The list follows the check: the group checked is the current one.
        if (every) {
            const QScopedValueRollback<bool> driven(m_searchDriven, true);
            m_list->setCurrentCell(row, kName);
        }
        const GroupRow &group = m_groups[row];
        m_checkedGroup->setText(msg(4443) + QLatin1Char(' ') + group.name + QStringLiteral("\r\n") + msg(5722)
                                + QLatin1Char(' ') + group.reference);
        // The panel painted and the stop button heard between two groups.
        QCoreApplication::processEvents();
        text += "\r\n" + (group.reference.toUpper() + QStringLiteral(" / ") + group.name.toUpper()).toUtf8() + "\r\n\r\n";
        QList<TransferRecord> records;
        QStringList problems;
        GroupTransferRequest request{m_path, MyPathNum, group, 0, activeTransferPricing()};
        request.matchKeys = matchKeys();
        // An IntelliGroup is checked on every line of its sheet.
        std::optional<IntelliGroupSheet> intelligent;
        if (const QByteArray stored = calculationSheetOf(group.index); stored.size() >= kIntelliGroupSheetBytes) {
            request.variables = intelliGroupServices().variables();
            intelligent = readIntelliGroup(stored, request.variables, true);
            request.intelligent = intelligent ? &*intelligent : nullptr;
        }
        groupTransferRecords(request, records, [](const QString &) { return true; }, &problems);
        for (const QString &problem : problems)
            text += problem.toUtf8() + "\r\n";
        if (problems.isEmpty())
            text += msg(3058).toUtf8() + "\r\n";
        errors = errors || !problems.isEmpty();
    }
    QSaveFile file(report);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && sys::commitDurably(file);
    const QString writeError = file.errorString();
    if (every && shownRow >= 0 && shownRow < m_groups.size()) {
        const QScopedValueRollback<bool> driven(m_searchDriven, true);
        m_list->setCurrentCell(shownRow, kName);
    }
    QApplication::restoreOverrideCursor();
    m_checkPanel->hide();
    if (!written)
        // The problems found are in no file: said, and nothing is opened.
        showMessage(msg(2423) + QLatin1Char(' ') + report + QStringLiteral("\n\n") + writeError, MessageIcon::Critical);
    else if (errors)
        sys::openWithDesktop(report);
    else if (stopped)
        showMessage(msg(5496), MessageIcon::Information, msg(3632));
    else
        showMessage(msg(5241), MessageIcon::Information, msg(5105));
    checking.reset();
    m_list->setFocus();
}

// --- Insertion into the estimate ----------------------------------------------------------------

bool ListGroupMatrix::InsertCurrentGroup(bool replace)
{
    // Nothing of the window can be reached while the groups go in: the
    // questions on the way and the estimate's pauses must not let a click
    // change the list the insertion walks through.
    DisabledRun inserting(*this);
    // The marked rows with their quantities, the last marked first.
    struct Chosen
    {
        int row;
        double quantity;
        int order;
    };
    QList<Chosen> chosen;
    const QString separator = decimalSeparator();
    if (SearchMode == 2) {
        // The group of the selected node, with the quantity typed in the tree.
        const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
        if (node < 0 || m_treeNodes[node].folder) {
            QApplication::beep();
            return false;
        }
        const QString typed = withoutTrailingSeparator(m_badge->text().trimmed(), separator);
        const std::optional<double> quantity = typed.isEmpty() ? std::optional<double>(1.0) : typedGroupNumber(typed);
        if (!quantity) {
            showMessage(msg(3931) + QLatin1Char(' ') + typed + QLatin1Char(' ') + msg(526), MessageIcon::Critical);
            return false;
        }
        for (int row = 0; row < m_groups.size(); ++row)
            if (m_groups[row].index == m_treeNodes[node].index)
                chosen << Chosen{row, *quantity, 0};
        if (chosen.isEmpty()) {
            QApplication::beep();
            return false;
        }
    }
    for (int row = 0; row < m_groups.size() && SearchMode != 2; ++row) {
        const QString mark = typedMark(row, separator);
        if (mark.isEmpty())
            continue;
        const std::optional<double> quantity = typedGroupNumber(mark);
        if (!quantity) {
            moveToRow(row);
            showMessage(msg(6844) + QLatin1Char(' ') + mark + QLatin1Char(' ') + msg(531) + QStringLiteral("\n\n")
                            + m_groups[row].name,
                        MessageIcon::Critical);
            return false;
        }
        chosen << Chosen{row, *quantity, listText(row + 1, kMarkOrder + 1).toInt()};
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const Chosen &a, const Chosen &b) { return a.order > b.order; });
    const bool marked = !chosen.isEmpty() && SearchMode != 2;
    if (chosen.isEmpty()) {
        const int row = m_list->currentRow();
        if (row < 0 || row >= m_groups.size()) {
            QApplication::beep();
            return false;
        }
        chosen << Chosen{row, 1.0, 0};
    }
    // Options of the estimate: one empty line between two groups, the browser
    // closed after a successful insertion.
    const std::optional<EstimateTransferOptions> estimate = activeTransferOptions();
    const bool blankLine = estimate && estimate->blankLineBetweenGroups;
    const bool closeAfter = estimate && estimate->closeGroupBrowser;
    const TransferPricing pricing = activeTransferPricing();
    // Marked groups go in one after the other with every other window of the
    // program disabled; whatever way the insertion ends, they come back.
    std::optional<ProgramWindowsDisabled> keepWindowsDisabled;
    if (marked)
        keepWindowsDisabled.emplace(true);
    const auto unmark = [&](int row) {
        if (!marked)
            return;
        const QSignalBlocker blocker(m_list);
        m_list->item(row, kMark)->setText(QString());
        m_list->item(row, kMarkOrder)->setText(QStringLiteral("0"));
        paintRow(row);
    };
    // The progress panel covers the window while the groups go in, and
    // leaves it whatever way the insertion ends.
    m_transferPanel->cover();
    const auto uncover = qScopeGuard([this] { m_transferPanel->uncover(); });
    bool first = true;
    for (const Chosen &group : chosen) {
        if (SearchMode != 2)
            moveToRow(group.row);
        QList<TransferRecord> records;
        GroupTransferRequest request{m_path, MyPathNum, m_groups[group.row], group.quantity,
                                     pricing};
        request.subGroupHeadings = !estimate || estimate->subGroupHeadings;
        request.headRecords = !estimate || estimate->headRecords;
        request.matchKeys = matchKeys();
        if (estimate)
            request.newDataOptions = estimate->newDataOptions;
        request.pricing.attachTexts = m_articleTexts->isChecked();
        request.pricing.attachSheets = m_articleSheets->isChecked();
        // An IntelliGroup: its sheet computed with the estimate's variables gives its lines.
        std::optional<IntelliGroupSheet> intelligent;
        const QByteArray stored = calculationSheetOf(m_groups[group.row].index);
        if (stored.size() >= kIntelliGroupSheetBytes) {
            const EstimateVariablePairs variables = intelliGroupServices().variables();
            int badRow = 0;
            intelligent = readIntelliGroup(stored, variables, false, &badRow);
            if (badRow) {
                showMessage(msg(3932) + QLatin1Char(' ') + QString::number(badRow) + QLatin1Char(' ') + msg(4869),
                            MessageIcon::Critical);
                return false;
            }
            // A sheet whose first line names no database is an empty group,
            // told as such by the transfer before anything is asked.
            if (intelligent && intelligent->lines.isEmpty()
                && !intelligent->book->text(2, kIntelliGroupFirstRow, 8).trimmed().isEmpty()) {
                if (showMessage(msg(4008) + QStringLiteral("\n\n") + msg(6114), MessageIcon::Question, msg(5240),
                                MessageButtons::YesNoCancel, 2)
                    != MessageAnswer::Yes)
                    return false;
                intelligent = readIntelliGroup(stored, variables, true);
            }
        }
        request.intelligent = intelligent ? &*intelligent : nullptr;
        if (intelligent)
            request.variables = intelliGroupServices().variables();
        request.progress = m_transferPanel;
        request.insertWithoutLines = [] {
            return showMessage(msg(3930) + QStringLiteral("\n\n") + msg(6115), MessageIcon::Question, msg(5240),
                               MessageButtons::YesNoCancel, 2)
                   == MessageAnswer::Yes;
        };
        const GroupTransferResult result = groupTransferRecords(request, records, [](const QString &problem) {
                QApplication::beep();
                return showMessage(msg(4563) + QLatin1Char('\n') + problem + QLatin1Char('\n') + msg(6938)
                                       + QStringLiteral("\n\n") + msg(6064),
                                   MessageIcon::Question, {}, MessageButtons::YesNo)
                       == MessageAnswer::Yes;
            });
        if (result.empty) {
            // Nothing to insert: the next marked group goes on.
            showMessage(msg(1143) + QLatin1Char(' ') + m_groups[group.row].name, MessageIcon::Information, msg(5239));
            unmark(group.row);
            continue;
        }
        if (!result.ok) {
            if (result.refusal != 0)
                showMessage(result.refusalText, MessageIcon::Critical);
            return false;
        }
        prepareGroupAttachments(m_groups[group.row], request.intelligent);
        // Each group goes in above the one before: the empty line between them
        // closes this one.
        if (blankLine && !first) {
            TransferRecord blank;
            blank[0] = QString(100, QLatin1Char(' '));
            records << blank;
        }
        QString error;
        if (!writeTransferBuffer(transferBufferPath(), records, &error)) {
            showMessage(transferBufferPath() + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            return false;
        }
        MinuteTransfer transfer;
        transfer.designation = QStringLiteral("%1 - ").arg(MyPathNum, 2, 10, QLatin1Char('0')) + FileNameOfPath(m_path);
        transfer.replaceSelection = replace && first;
        transfer.lockTheConfig = m_groups[group.row].locked ? 2 : 0;
        transfer.groupInserting = true;
        transfer.keepUndoPoint = !first;
        if (!transferIntoMinute(transfer))
            return false;
        // Only an insertion that succeeded hands the sheet's values back to the estimate.
        if (intelligent)
            intelliGroupServices().writeBack(*intelligent->book);
        first = false;
        unmark(group.row);
    }
    RefreshSelectionTools();
    if (SearchMode == 2) {
        m_badge->clear();
        m_badge->hide();
    }
    if (closeAfter && activeEstimateView() == EstimateView::Minute)
        QTimer::singleShot(0, this, &ListGroupMatrix::closeNow);
    return true;
}

void ListGroupMatrix::matchKeyUsed(int box)
{
    ReinitTimer10();
    if (m_matchKeys[box]->isChecked())
        return;
    for (QCheckBox *key : m_matchKeys)
        if (key->isChecked())
            return;
    // An article is looked up by one key at least.
    showMessage(msg(3172), MessageIcon::Exclamation);
    const QSignalBlocker blocker(m_matchKeys[box]);
    m_matchKeys[box]->setChecked(true);
}

void ListGroupMatrix::showMatchKeys(const QList<GroupLine> &lines)
{
    // The boxes serve a group with a line of an undated database; a group of
    // dated lists is looked up by the reference alone.
    bool undated = false;
    for (const GroupLine &line : lines) {
        const QString file = line.database.trimmed();
        if (file.size() < 11
            || (!file.endsWith(QLatin1String("].KZB"), Qt::CaseInsensitive) && file.at(file.size() - 10) != QLatin1Char('['))) {
            undated = true;
            break;
        }
    }
    for (QCheckBox *key : m_matchKeys)
        key->setVisible(undated); // enabled by the window's rules
    m_keysLabel->setVisible(undated);
    m_datedKeysLabel->setVisible(!undated);
}

std::array<bool, 5> ListGroupMatrix::matchKeys() const
{
    std::array<bool, 5> keys{};
    for (size_t box = 0; box < keys.size(); ++box)
        keys[box] = m_matchKeys[box]->isChecked();
    return keys;
}

void ListGroupMatrix::applyInsertionOptions()
{
    const std::pair<QCheckBox *, bool> boxes[] = {{m_groupText, m_state.option2}, {m_articleTexts, m_state.option3},
                                                  {m_articleSheets, m_state.option4}, {m_groupSheet, m_state.option5}};
    for (const auto &[box, on] : boxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
}

void ListGroupMatrix::prepareGroupAttachments(const GroupRow &group, const IntelliGroupSheet *intelligent)
{
    const QString text = TempPath + QStringLiteral("KZMsWord000001.dot");
    const QString sheet = TempPath + QStringLiteral("KZMsXL000001.vts");
    for (const QString &earlier : {text, sheet})
        QFile::remove(earlier);
    // An IntelliGroup's sheet, as computed for this insertion.
    if (intelligent && m_groupSheet->isChecked()) {
        QFile file(sheet);
        const QByteArray bytes = intelligent->book->toBytes();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            file.close();
            QFile::remove(sheet);
        }
    }
    if (!m_groupText->isChecked())
        return;
    const QByteArray stored = m_database.document(group.index, GroupDocument::WordText);
    if (stored.size() <= 99)
        return;
    QFile file(text);
    // Stored as a document, or zipped as the one file of an archive.
    QByteArray document = stored;
    if (const std::optional<QList<zip::MemoryEntry>> entries = zip::unzipInMemory(stored); entries && entries->size() == 1)
        document = entries->front().data;
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.flush()) {
        showMessage(msg(3452) + QStringLiteral("\n\n") + file.errorString(), MessageIcon::Critical, msg(4318));
        file.close();
        QFile::remove(text);
        return;
    }
    file.close();
    // Its fields take the group's lines as the lines grid shows them: column
    // 1 the quantity per unit of the group, then the keys, the folder and the
    // file; an IntelliGroup's lines and cells come from its sheet.
    const QList<GroupLine> lines = m_database.linesOf(group.index);
    fillGroupDocumentFields(
        text,
        [&lines, intelligent](int row, int column, bool line) -> std::optional<QString> {
            if (intelligent)
                return intelligent->book->text(line ? 2 : 1, row, column);
            if (row < 1 || row > lines.size())
                return std::nullopt;
            const GroupLine &shown = lines.at(row - 1);
            switch (column) {
            case 1: return DotToDecimalSeparator(NumberTextNoTrailingZeros(shown.quantity));
            case 2: return shown.description;
            case 3: return shown.reference;
            case 4: return shown.family;
            case 5: return shown.supplier;
            case 6: return shown.userField;
            case 7: return QStringLiteral("%1").arg(shown.path, 2, 10, QLatin1Char('0'));
            case 8: return shown.database;
            default: return QString();
            }
        },
        intelligent ? kIntelliGroupFirstRow : 1);
}


} // namespace kz
