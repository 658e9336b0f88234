// The article browser's transfers: into the minute (at its cursor, in place
// of lines, into the nomenclature), into a group, into a virtual database.
#include "list_art_matrix.h"
#include "article_browser_shared.h"

namespace kz {

// --- Transfer into the minute ------------------------------------------------------------------

QString ListArtMatrix::databaseDesignation() const
{
    // The kz:: is needed: inside the class the plain name finds this method, which takes no
    // arguments, and hides the function of the same name.
    return kz::databaseDesignation(MyPathNum, FileNameOfPath(m_core.path()));
}

void ListArtMatrix::InsertFromMinute()
{
    WriteTransferBuffer(0, false, true);
}

void ListArtMatrix::InsertArticleInGroup(int targetSlot, int dropRow)
{
    // The chosen articles take the same form as for a minute, as transfer records, and are then
    // turned into group lines. A slot without a group browser ends the call before anything is
    // read.
    ListGroupMatrix *target = groupBrowser(targetSlot);
    if (!target)
        return;
    // The group browser is out of reach while its lines are written.
    ListGroupMatrix::DisabledRun writing(*target, true);
    ReinitTimer10();
    int unreachable = 0;
    const QList<TransferRecord> records = m_core.transferRecords(currentRow(), unreachable);
    QString error;
    writeTransferBuffer(transferBufferPath(), records, &error); // what the lines are made of, as for a minute
    QList<GroupLine> lines;
    const QString file = FileNameOfPath(m_core.path());
    for (const TransferRecord &record : records) {
        if (record[kTransferDescription].trimmed().isEmpty() && record[kTransferReference].trimmed().isEmpty())
            continue; // an article that could not be reached
        GroupLine line;
        line.quantity = TextToDouble(record[kTransferQuantity]);
        line.description = record[kTransferDescription];
        line.reference = record[kTransferReference];
        line.family = record[kTransferFamily];
        line.supplier = record[kTransferSupplier];
        line.userField = record[kTransferUserField];
        // Folder number and file name go with each line, so that the group can tell which database
        // its article came from.
        line.path = MyPathNum;
        line.database = file;
        lines << line;
    }
    // The selection is dropped only when the group has taken the lines. If it refuses them, the
    // articles stay chosen for another try.
    if (target->insertArticleLines(dropRow, lines)) {
        DeselectAllBmks();
        showPage(currentRow());
    }
}

void ListArtMatrix::ReplaceArticleInNoms()
{
    // The estimate side supplies two functions, one to read the target line and one to write it.
    // Unless both are installed, nothing happens at all.
    const NomenclatureReplacement &replacement = nomenclatureReplacement();
    if (!replacement.line || !replacement.write)
        return;
    // The window stays disabled until the method ends. The destructor of the local object enables
    // it again, so the many early returns below need no cleanup of their own.
    setEnabled(false);
    struct Enable
    {
        ListArtMatrix *window;
        ~Enable() { window->setEnabled(true); }
    } enable{this};
    const NomenclatureLine target = replacement.line();
    // A refusal either beeps or, when its number is positive, shows that message. A negative
    // number without the beep refuses silently.
    if (target.refusal != 0) {
        if (target.beep)
            QApplication::beep();
        else if (target.refusal > 0)
            showMessage(msg(target.refusal), MessageIcon::Exclamation, msg(4628));
        return;
    }
    // A line of a configuration tool or of a locked group keeps its article.
    const QChar mark = target.freeField.size() >= 4 ? target.freeField[3] : QLatin1Char(' ');
    // Marks T, S and R hold the article in any case, U and V only while group changes are locked.
    // The mark is the fourth character: "abcU" in an unlocked group goes through. A shorter text
    // counts as blank.
    if (mark == u'T' || mark == u'S' || mark == u'R' || ((mark == u'U' || mark == u'V') && target.groupChangeLocked)) {
        showMessage(msg(3474), MessageIcon::Exclamation, msg(1052));
        return;
    }
    const int row = currentRow();
    // This makes the chosen row the core's current record. The values, attachments and discount
    // below are all read from that record, so it must come before them.
    if (!m_core.positionOnRow(row)) {
        showMessage(msg(6559), MessageIcon::Critical);
        return;
    }
    auto value = [this](int field) { return m_core.currentValue(field); };
    // A null becomes an empty text here and 0.0 in the numeric helper further down, so an empty
    // field of the article clears the one on the line.
    auto text = [&value](int field) { return value(field).isNull() ? QString() : value(field).toString(); };
    const QString question = msg(2645) + target.description + QStringLiteral(" / ") + target.reference + msg(729)
                             + text(0) + QStringLiteral(" / ") + text(1) + QStringLiteral("} ?");
    // The dialog is spoken to through shared variables: the question goes in by ExchangeText, the
    // answer comes back as "OK" in HandOverText, and the fields to replace come in
    // ReplaceFieldsMask. HandOverText is cleared first so that an old text cannot pass for an
    // answer.
    ExchangeText = question;
    HandOverText.clear();
    {
        NomArt dialog(this);
        dialog.exec();
    }
    const bool chosen = HandOverText == QLatin1String("OK");
    HandOverText.clear();
    if (!chosen || ReplaceFieldsMask == 0)
        return;
    // Each bit stands for a field to replace: 3, being 1 + 2, replaces Description and Unit.
    const qint32 mask = ReplaceFieldsMask;
    // The fields are only gathered here. Nothing reaches the line until the single write at the
    // end, so a return on the way leaves it untouched.
    QList<std::pair<QString, db::Value>> fields;
    auto put = [&fields](const char *field, const db::Value &v) { fields.append({QString::fromLatin1(field), v}); };
    const std::pair<qint32, std::pair<const char *, int>> texts[] = {
        {1, {"Description", 0}}, {256, {"Reference", 1}}, {1024, {"Familly", 2}}, {2048, {"UserDefinedField", 3}},
        {512, {"Supplier", 4}}, {2, {"Unit", 5}}};
    for (const auto &[bit, field] : texts)
        if (mask & bit)
            put(field.first, text(field.second));
    if (mask & 8) {
        // A numeric currency is the index; a code is sought among the estimate's.
        const db::Value currency = value(6);
        if (!m_core.currencyIsText()) {
            put("LocalDouble", currency.isNull() ? 0.0 : currency.toDouble());
        } else {
            const QString code = text(6).trimmed().toUpper();
            // The place of the code in the estimate's list is what gets written: a match at place
            // 4 puts 4. Only codes of three letters count, so an empty place cannot match an
            // article without a currency. When none matches, the line keeps its currency.
            for (int n = 1; n < 100; ++n) {
                const QString own = target.currencyCodes[size_t(n)].trimmed().toUpper();
                if (own.size() == 3 && own == code) {
                    put("LocalDouble", n);
                    break;
                }
            }
        }
    }
    auto number = [&value](int field) { return value(field).isNull() ? 0.0 : value(field).toDouble(); };
    if (mask & 16)
        put("SupplyKind", number(7));
    if (mask & 128)
        put("TimeKind", number(9));
    // The article's attachments, as the transfer boxes ask: its text, its
    // sheet (one that prices the article also brings its price and time).
    QList<NomenclatureAttachment> attachments;
    bool pricedBySheet = false;
    const db::Recordset &article = m_core.recordset();
    if (m_transferSheets->isChecked()) {
        try {
            const db::Value kind = article.value(u"RealDotHeight");
            // The sheet prices the article unless this field is exactly -1; a null counts as
            // pricing.
            pricedBySheet = kind.isNull() || kind.toLongLong() != -1;
            const QByteArray sheet = article.value(u"SpreadSheet").toByteArray();
            if (sheet.size() > kArticleAttachmentExtracted)
                attachments.append({true, unzippedArticleAttachment(sheet), pricedBySheet});
        } catch (const db::Error &) {
        }
    }
    if (m_transferTexts->isChecked()) {
        try {
            const QByteArray document = article.value(u"DataTextString").toByteArray();
            if (document.size() > kArticleAttachmentExtracted)
                attachments.prepend({false, unzippedArticleAttachment(document), false});
        } catch (const db::Error &) {
        }
    }
    if ((mask & 64) || pricedBySheet)
        put("TimePerUnit", number(8));
    // A discount-code database: the discount and the list price of the supplier's family.
    ArticleDiscount discount;
    const bool discounts = m_core.discountBaseOpen();
    // The discount is looked up only if discount or price is to be replaced. Otherwise it stays
    // empty, and the price below falls back on the article's own.
    if (discounts && (mask & (4 | 32))) {
        const DiscountContext context = activeDiscountContext();
        discount = m_core.discountOfCurrent(context);
    }
    if (mask & 32) {
        // A discount that comes back with a message is not used: the user is told and the line
        // gets a rate of 0.
        if (discounts && discount.message) {
            showMessage(msg(851), MessageIcon::Exclamation);
            put("PriceOff", 0.0);
        } else {
            put("PriceOff", discounts ? discount.rate : number(11));
        }
    }
    if ((mask & 4) || pricedBySheet)
        put("PricePerUnit", discount.publicPrice ? *discount.publicPrice : number(10));
    if ((mask & 4096) && m_core.hasForcedPrice())
        put("FreeDouble2", number(24));
    // Both dates and the source are written whatever the mask says, so that they match the article
    // now on the line.
    put("ArticleDate", number(13));
    put("AlterDate", number(12));
    put("DatabaseSource", databaseDesignation());
    NomenclatureExtendedValues extended;
    if (m_core.isExtended()) {
        extended.extended = true;
        extended.standardCost = discount.standardCost;
        if (mask & 16384) {
            // Sixty columns are gone through, but only those with a name are passed on, each value
            // going with its column's name.
            for (int column = kFirstExtendedColumn; column < kFirstExtendedColumn + 60; ++column) { // the numeric ones
                const QString caption = m_core.extendedColumnName(column).trimmed();
                if (!caption.isEmpty())
                    extended.values.append({caption, number(column)});
            }
            // The comment is cut to 250 characters before it is trimmed. If nothing is left, the
            // line keeps the comment it had.
            const QString comment = text(27).left(250).trimmed();
            if (!value(27).isNull() && !comment.isEmpty())
                put("FreeUSERTextField", comment);
        }
    }
    replacement.write(target, fields, attachments, extended);
}

// Works in stages: the chosen articles become records, the records go to the buffer file, and the
// estimate then takes them from there. WriteOnly stops after the file, which is how
// InsertArticlesInVirtual borrows this method. BackToEstimate says whether to return to the
// estimate once the lines are in.
void ListArtMatrix::WriteTransferBuffer(int TransferMode, bool WriteOnly, bool BackToEstimate)
{
    // 0: at the cursor's line; 100: in place of the selected lines. The
    // picker only ever writes the buffer.
    if (isToolboxPicker())
        TransferMode = 0;
    if (TransferMode != 0 && TransferMode != 100)
        return;
    // A virtual database takes its own path, which makes its own test for emptiness.
    if (m_core.isVirtual()) {
        WriteVirtualTransferBuffer(TransferMode, WriteOnly, BackToEstimate);
        return;
    }
    // Counting up to 1 is enough to tell an empty database from a filled one, without going
    // through all the records.
    if (m_core.recordCountUpTo(1) == 0) {
        showMessage(msg(1142), MessageIcon::Exclamation);
        m_grid->setFocus();
        return;
    }
    const int lockTheConfig = m_core.IsBaseLocked() ? 3 : 0;
    // No second transfer from this window while one runs.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // From here on, each way out must call this once. A return added without it would leave the
    // window disabled and the wait cursor on.
    auto restore = [this] {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
    };
    int unreachable = 0;
    bool sheetUnreadable = false;
    TransferPricing pricing;
    pricing.attachTexts = m_transferTexts->isChecked();
    pricing.attachSheets = m_transferSheets->isChecked();
    const ArticleAttachmentWindows &windows = articleAttachmentWindows();
    // Without an installed sheet evaluator, priceSheet stays empty. Otherwise it passes the
    // evaluator's results on in the form the core expects.
    if (windows.evaluateSheet)
        pricing.priceSheet = [&windows](const QByteArray &sheet, const db::Recordset &article) {
            const ArticleSheetResults results = windows.evaluateSheet(sheet, article);
            return TransferPricing::SheetValues{results.labels, results.valid, results.price, results.discount,
                                                results.time};
        };
    pricing.discountContext = activeDiscountContext();
    pricing.rateOnly = isToolboxPicker();
    const QList<TransferRecord> records = m_core.transferRecords(currentRow(), unreachable, pricing, &sheetUnreadable);
    // Articles out of reach and unreadable sheets are reported, but the transfer goes on with what
    // could be gathered.
    if (unreachable > 0)
        showMessage(msg(1384) + QLatin1Char('\r') + msg(3215), MessageIcon::Exclamation);
    if (sheetUnreadable)
        showMessage(msg(2480), MessageIcon::Exclamation, msg(2440));
    QString error;
    if (!writeTransferBuffer(transferBufferPath(), records, &error)) {
        restore();
        showMessage(transferBufferPath() + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        m_grid->setFocus();
        return;
    }
    // For the picker the written file is the whole result: it closes here, and nothing is inserted
    // into the minute.
    if (isToolboxPicker()) {
        if (records.isEmpty())
            showMessage(msg(3491), MessageIcon::Critical);
        restore();
        closePickerAfterTransfer();
        return;
    }
    bool inserted = false;
    if (records.isEmpty())
        showMessage(msg(3491), MessageIcon::Critical);
    else if (!WriteOnly)
        inserted = transferIntoMinute({databaseDesignation(), TransferMode == 100, lockTheConfig});
    restore();
    // False also covers an empty selection and WriteOnly. The chosen articles then stay chosen,
    // and a caller that wants them dropped does so itself.
    if (!inserted) {
        showPage(currentRow());
        m_grid->setFocus();
        return;
    }
    if (closedAfterTransfer(BackToEstimate))
        return;
    DeselectAllBmks();
    showPage(currentRow());
    // The grid counts from 0 and currentRow() from 1, hence the -1, held at 0 when there is no
    // row. With row 5 and index 1, the cell is row 4, column 2.
    m_grid->setCurrentCell(std::max(0, currentRow() - 1), m_core.activeIndex() + 1);
    if (BackToEstimate)
        activateEstimateWindow();
}

void ListArtMatrix::closePickerAfterTransfer()
{
    // Set before closing, since close() runs closeEvent before it returns.
    m_closedByTransfer = true;
    CloseBrowserWindow();
}

bool ListArtMatrix::closedAfterTransfer(bool BackToEstimate)
{
    // The estimate's option closes the browser after a transfer.
    const std::optional<EstimateTransferOptions> options = activeTransferOptions();
    // True is returned only when the window has been closed, and the caller must then leave at
    // once without touching the grid.
    if (!options || !options->closeArticleBrowser || !BackToEstimate)
        return false;
    m_closedByTransfer = true;
    CloseBrowserWindow();
    return true;
}

void ListArtMatrix::activateEstimateWindow()
{
    // Without the kz:: this would call itself without end.
    kz::activateEstimateWindow();
}

// The counterpart of WriteTransferBuffer for a virtual database. Its rows can be refreshed while
// they are gathered, so the page is read again afterwards even when nothing is inserted.
void ListArtMatrix::WriteVirtualTransferBuffer(int TransferMode, bool WriteOnly, bool BackToEstimate)
{
    if (m_core.recordCountUpTo(1) == 0) {
        showMessage(msg(1142), MessageIcon::Exclamation);
        m_grid->setFocus();
        return;
    }
    const int lockTheConfig = m_core.IsBaseLocked() ? 3 : 0;
    const int row = currentRow();
    VirtualTransfer transfer;
    transfer.refreshMode = m_refreshMode->currentIndex();
    transfer.writeRight = m_core.checkFullRights(true);
    transfer.pricing = activeTransferPricing();
    transfer.pricing.rateOnly = isToolboxPicker();
    // The callback below lets events through while the rows are worked on. With the window
    // enabled, the user could start a second transfer in the middle of the first.
    setEnabled(false);
    // The row being worked on, on a panel the user cannot close.
    ShowRecord panel(msg(4023), this);
    panel.setWindowTitle(ProperCase(FileNameOfPath(ZeFullBaseName)));
    panel.setTitle(msg(3229));
    panel.hideLineNumber();
    transfer.showing = [&panel](const QStringList &keys, const QString &file, const QString &folder) {
        // The panel appears with the first row reported, so a run that reports none does not flash
        // an empty panel.
        if (!panel.isVisible())
            panel.show();
        panel.showRecord(keys.value(0), keys.value(1), keys.value(2), keys.value(3), keys.value(4), 0,
                         ProperCase(file), folder);
        // The loop over the rows keeps the event loop from running, so without this call the panel
        // would not be redrawn.
        QApplication::processEvents();
    };
    const QList<TransferRecord> records = m_core.virtualTransferRecords(row, transfer);
    panel.finish();
    setEnabled(true);
    // A stopped run leaves no buffer behind. InsertArticlesInVirtual tells from the missing file
    // that there is nothing to take over.
    if (transfer.stopped) {
        QFile::remove(transferBufferPath());
        RefreshTheScreen(false);
        m_grid->setFocus();
        return;
    }
    QString error;
    if (!writeTransferBuffer(transferBufferPath(), records, &error)) {
        showMessage(transferBufferPath() + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        m_grid->setFocus();
        return;
    }
    if (isToolboxPicker()) {
        closePickerAfterTransfer();
        return;
    }
    bool inserted = false;
    // A pair of quotes goes where the designation of a single database would, as the rows name
    // their file and folder one by one.
    if (!WriteOnly)
        inserted = transferIntoMinute({QStringLiteral("\"\""), TransferMode == 100, lockTheConfig, false, false, true});
    // The refreshed rows shown, the same row current again.
    RefreshTheScreen(false);
    if (!inserted) {
        m_grid->setFocus();
        return;
    }
    if (closedAfterTransfer(BackToEstimate))
        return;
    DeselectAllBmks();
    if (BackToEstimate)
        activateEstimateWindow();
}

void ListArtMatrix::InsertArticlesInVirtual(int PassedID)
{
    // The target is the browser in the given slot. An empty slot, or this browser itself, ends the
    // call.
    ListArtMatrix *target = articleBrowser(PassedID);
    if (!target || target == this)
        return;
    target->raise();
    target->activateWindow();
    if (!target->m_core.checkFullRights(false))
        return;
    // The methods that write the buffer return nothing, so the file's presence is the only sign
    // that they got through. A buffer left by an earlier transfer would be taken for this
    // selection.
    QFile::remove(transferBufferPath());
    const int mode = target->m_refreshMode->currentIndex();
    if (mode >= 4) {
        showMessage(msg(3140), MessageIcon::Exclamation, msg(4201));
        return;
    }
    // Between two virtual databases the refresh modes must be equal: a source in mode 1 is refused
    // by a target in mode 2.
    if (m_core.isVirtual() && m_refreshMode->currentIndex() != mode) {
        showMessage(msg(4282), MessageIcon::Exclamation, msg(6158));
        return;
    }
    // This browser's selection written as for a transfer, then read back.
    if (m_core.isVirtual())
        WriteVirtualTransferBuffer(0, true, false);
    else
        WriteTransferBuffer(0, true, false);
    QList<TransferRecord> records;
    if (!QFileInfo::exists(transferBufferPath()) || !readTransferBuffer(transferBufferPath(), records))
        return;
    QString error;
    if (!target->m_core.addVirtualRows(records, mode, MyPathNum, FileNameOfPath(ZeFullBaseName), m_core.isVirtual(),
                                        &error)) {
        showMessage(error, MessageIcon::Critical);
        return;
    }
    DeselectAllBmks();
    showPage(currentRow());
    // The target shows its new rows, the last one moved current.
    target->DeselectAllBmks();
    // A pattern still in force could keep the new rows off the target's page, so it is lifted
    // before they are looked for.
    if (!target->m_core.pattern().isEmpty())
        target->m_core.setPattern({}, target->m_core.activeIndex());
    if (!records.isEmpty()) {
        const TransferRecord &last = records.last();
        // The keys follow the order of the five indexes, where the user field comes before the
        // supplier. Swapping them would look for the row under the wrong keys.
        target->SizeColumns({last[kTransferDescription], last[kTransferReference], last[kTransferFamily],
                             last[kTransferUserField], last[kTransferSupplier]},
                            false);
    } else {
        target->RefreshTheScreen(true);
    }
    target->m_grid->setFocus();
}

// Exchanges the database inside the same window and slot. All questions and checks come before the
// state is saved, so until then a cancel or refusal leaves the present database open and
// unchanged.
void ListArtMatrix::changeDatabase()
{
    ChooserKind = QStringLiteral("XDB");
    {
        GetDataF chooser(this);
        chooser.exec();
    }
    if (DialogAnswer.isEmpty() || DialogAnswer2.isEmpty())
        return;
    const QString path = withSlash(DialogAnswer2) + DialogAnswer;
    if (!CheckArticleBase(path))
        return;
    if (ProperCase(path.trimmed()) == ZeFullBaseName) {
        QApplication::beep();
        showMessage(msg(3749) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ') + msg(2581),
                    MessageIcon::Exclamation, msg(1218));
        return;
    }
    for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
        ListArtMatrix *other = articleBrowser(slot);
        if (!other || other == this || other->ZeFullBaseName != ProperCase(path.trimmed()))
            continue;
        other->raise();
        const QString question = msg(3749) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ') + msg(2582)
                                 + QStringLiteral("\r\r") + msg(6071);
        if (showMessage(question, MessageIcon::Question, msg(1218), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return;
        // One other browser on the database is enough to ask about, so the search ends after the
        // first Yes.
        break;
    }
    // Saved while the core and MyPathNum still belong to the old database; further down they
    // already describe the new one.
    SaveBrowserState();
    CurrentDatabasePath = path;
    ArticleKeyTexts = {};
    CurrentDatabasePathNum = DialogAnswer3.toInt();
    // The window's own folder number is held between 1 and 10, so an answer of 0, or one that is
    // not a number, becomes 1.
    MyPathNum = std::clamp(CurrentDatabasePathNum, 1, 10);
    m_reopening = true;
    // The old database is closed before load() opens the new one, and the retrieval mode is
    // cleared so that no earlier search is applied to it.
    m_core.close();
    RetrievalMode.clear();
    load();
    m_reopening = false;
    // As in ExpandWindow, the close is left to the event loop, so that the window is not closed
    // while its own method is still running.
    if (m_loadFailed)
        QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
}


} // namespace kz
