// The data path on the real table engine: an empty folder becomes a complete data path, an old
// layout is upgraded without losing a record, re-indexing builds what the keys say, and the
// tables and index files written here are read by independent readers (Python dbfread, Perl
// XBase::Index).

#include "real_tables_fixture.h"

// The tests run the start-up check, the re-index, the chain repair and the lock and append
// functions on real files below dp, then compare what lies on disk with the expected records, keys
// and digests. Dialogs go through ui: a test queues its answers in replies before the call and
// afterwards searches boxes for what was shown, so boxes is cleared just before a step whose
// messages count. A FailingEngine makes chosen operations fail while its block lasts. Tables
// opened by hand are closed or dropped before a step that needs the table alone.
TEST_F(RealTables, EmptyFolderBecomesCompleteDataPath)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
        << ui->log().join("\n").toStdString();

    // The four tables, announced in this order; no ZUGANG without the login.
    QStringList created;
    // The table name is cut out of the message: everything before the first ".DBF", and of that
    // the last word. A text with "... PRUEFER.DBF ..." yields "PRUEFER", so the list keeps the
    // order of the announcements.
    for (const auto& b : ui->boxes)
        if (b.caption == "Datenbank-Überprüfung")
            created << b.text.section(".DBF", 0, 0).section(' ', -1);
    EXPECT_EQ(created, (QStringList{"PRUEFUNG", "PRUEFER", "BERUFE", "PARAM"}));
    EXPECT_FALSE(QFileInfo::exists(dp + "ZUGANG.DBF"));
    EXPECT_TRUE(QFileInfo::exists(dp + "PRUEFUNG.FPT"));

    // Every table as the independent reader sees it: the layout of its definition.
    const std::pair<const char*, Structure> defs[] = {
        {"PRUEFUNG", DBSTRUC_PRUEFUNG()},
        {"PRUEFER", DBSTRUC_PRUEFER()},
        {"BERUFE", DBSTRUC_BERUFE()},
        {"PARAM", DBSTRUC_PARAM()},
        {"2024SO/24SO_WICHTUNG", DBSTRUC_WICHTUNG()},
    };
    for (const auto& [name, def] : defs) {
        const QJsonObject t = readDbf(dp + name + ".DBF");
        const QJsonArray fields = t["fields"].toArray();
        // The assertion ends the test on a different field count, which keeps def[i] below within
        // range.
        ASSERT_EQ(fields.size(), int(def.size())) << name;
        for (int i = 0; i < fields.size(); ++i) {
            const QJsonArray f = fields[i].toArray();
            EXPECT_EQ(f[0].toString(), def[size_t(i)].name) << name;
            // The definition holds the type as a single character, the reader reports it as text,
            // so 'C' is turned into the string "C" first.
            EXPECT_EQ(f[1].toString(), QString(QChar(def[size_t(i)].type))) << name;
            EXPECT_EQ(f[2].toInt(), def[size_t(i)].length) << name;
        }
        // The name may contain a period folder. For "2024SO/24SO_WICHTUNG" the path goes in as the
        // folder and "24SO_WICHTUNG" as the table, because the structure check takes the two
        // separately.
        const QFileInfo fi(dp + name);
        EXPECT_TRUE(
            PRUEFDB_STRUC(testsupport::context(), nullptr, fi.absolutePath(), fi.fileName()))
            << name;
    }
    const QJsonArray berufe = readDbf(dp + "BERUFE.DBF")["records"].toArray();
    // Eight records must be there before the last one is addressed as berufe[7].
    ASSERT_EQ(berufe.size(), 8);
    EXPECT_EQ(berufe[0].toObject()["BERUF"].toString(), "Energie- und Gebäudetechnik");
    EXPECT_EQ(berufe[7].toObject()["KURZ"].toString(), "Masch");

    // Index files of every order, period folders with their markers.
    for (const IndexOrder& o : indexOrders())
        EXPECT_TRUE(QFileInfo::exists(dp + o.order + ".CDX")) << o.order.toStdString();
    for (const char* p : {"2024SO", "2024WI", "2025SO", "2025WI", "2026SO"}) {
        EXPECT_TRUE(periodPresent(testsupport::context(), p)) << p;
        // The weighting table carries the short period in its name: the last four characters of
        // "2024SO" give "24SO_WICHTUNG.DBF".
        EXPECT_TRUE(QFileInfo::exists(dp + p + "/" + QString(p).right(4) + "_WICHTUNG.DBF")) << p;
        EXPECT_TRUE(QFileInfo::exists(dp + p + "/Tabellen/8_Masch/Liesmich.Txt")) << p;
        EXPECT_TRUE(QFileInfo::exists(dp + p + "/PDF/1_EnGeb/Liesmich.Txt")) << p;
    }
    // The set-up has filled the list with its announcements. Only from an empty list can the
    // checks below show that nothing more is reported.
    ui->boxes.clear();
    EXPECT_TRUE(PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF"));
    EXPECT_TRUE(ui->boxes.empty());
    // A second check finds everything in place.
    EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
}

TEST_F(RealTables, OldLayoutIsUpgradedWithoutLosingARecord)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    // The table just made is replaced by one with the old layout, while the other tables stay
    // current. That leaves exactly one structure for the check to change.
    ASSERT_TRUE(
        testsupport::context().engine().create(dp + "PRUEFUNG.DBF", oldCandidateLayout(), false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    // Taken after the records are in and before the upgrade, so that the backup can be compared
    // byte for byte at the end.
    const QByteArray original = digest(dp + "PRUEFUNG.DBF");
    ui->boxes.clear();
    ui->replies.push_back(ui::Reply::Yes); // the question before the structure change

    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Datenbank-Strukturprüfung", "PRUEFUNG.DBF"));
    EXPECT_FALSE(ui->shown("Anfrage")); // the re-index runs without its question
    EXPECT_TRUE(PRUEFDB_STRUC(testsupport::context(), nullptr, dp, "PRUEFUNG"));

    const QJsonObject t = readDbf(dp + "PRUEFUNG.DBF");
    EXPECT_EQ(t["deleted"].toInt(), 0);
    const QJsonArray recs = t["records"].toArray();
    // The deleted sample records are left out of the expectation, since the upgrade drops them.
    // The rest must come back in their old order, because the comparison below goes by position.
    std::vector<Candidate> live;
    for (const Candidate& c : sampleCandidates())
        if (!c.deleted)
            live.push_back(c);
    ASSERT_EQ(recs.size(), int(live.size()));
    for (size_t i = 0; i < live.size(); ++i) {
        const QJsonObject r = recs[int(i)].toObject();
        EXPECT_EQ(r["AVNR"].toString(), live[i].avnr);
        EXPECT_EQ(r["NAME"].toString(), live[i].name);
        EXPECT_EQ(r["JAHR_G"].toString(), live[i].jahrG);
        EXPECT_EQ(r["NOTIZ"].toString(), live[i].notiz);
        // ANFORD is compared with an empty text instead of a sample value: after the upgrade the
        // field must exist and be blank in the records carried over.
        EXPECT_EQ(r["ANFORD"].toString(), "");
    }
    // The original stays as the backup of the run.
    EXPECT_EQ(digest(dp + "PRUEFUNG.DBF.BAK"), original);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RealTables, FailedBuildsStopTheStart)
{
    // A table that cannot be created is a failure of the check.
    {
        // The failure is limited to this block. The complete set-up right after it has to succeed
        // on the same folder.
        FailingEngine failing;
        failing.fail = FailingEngine::Create;
        EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
        EXPECT_TRUE(ui->shown("", "konnte nicht erzeugt werden"));
    }
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    // The empty marker file is put in place by hand; a run without errors would remove it, so its
    // presence later shows that the failed run left it alone.
    QFile(env.prog() + "Reindex.dat").open(QIODevice::WriteOnly);

    // One index that cannot be built: the others are still built, the run fails, the marker
    // stays; the file that could not be built anew stays as it was. Its box names the reason,
    // the closing box the file.
    {
        FailingEngine failing;
        failing.failIndex = "INNAME";
        // INAVNR is removed so that its return can only come from this run. INNAME is kept and its
        // digest taken, because the failed build must not touch the old file.
        QFile::remove(dp + "INAVNR.CDX");
        const QByteArray inname = digest(dp + "INNAME.CDX");
        ui->boxes.clear();
        EXPECT_FALSE(REINDEX(testsupport::context(), nullptr, false));
        EXPECT_TRUE(ui->shown("Indizieren", "Fehler bei Indizierung"));
        // The text is matched up to the full file name, so both the count of 1 and the path have
        // to be right.
        EXPECT_TRUE(ui->shown("Problem !", "beim Indizieren sind 1 Fehler aufgetreten !\r\n\r\n"
                                           "Index " +
                                               dp + "INNAME.CDX"));
        EXPECT_TRUE(QFileInfo::exists(dp + "INAVNR.CDX"));
        EXPECT_EQ(digest(dp + "INNAME.CDX"), inname);
        EXPECT_TRUE(QFileInfo::exists(env.prog() + "Reindex.dat"));
        // The start-up index check reports the failure instead of going on.
        QFile::remove(dp + "INNAME.CDX");
        // INNAME is gone from the disk and still cannot be built, so the check has something to
        // repair and must pass the failure on to its caller.
        EXPECT_FALSE(INDEX_PRUEF(testsupport::context(), nullptr));

        // An old layout whose re-index fails: the check fails with its box.
        ASSERT_TRUE(testsupport::context().engine().create(dp + "PRUEFER.DBF",
                                                           {{"PRNAME", 'C', 40, 0}}, false));
        ui->boxes.clear();
        // One Yes lets the structure change of PRUEFER go ahead. The engine still refuses INNAME,
        // so the error arises only in the re-index that follows.
        ui->replies.push_back(ui::Reply::Yes);
        EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
        EXPECT_TRUE(ui->shown("Datenbank-Strukturprüfung"));
        EXPECT_TRUE(ui->shown("Datenbank-Reindex konnte nicht fehlerfrei ausgeführt werden !"));
    }
    // A reorganisation that fails is a failure of the check, and no re-index follows.
    {
        FailingEngine failing;
        // Only appending fails here. Creating still works, which the test itself needs for the old
        // PARAM table in the next statement.
        failing.fail = FailingEngine::Append;
        ASSERT_TRUE(
            testsupport::context().engine().create(dp + "PARAM.DBF", {{"TEIL", 'C', 1, 0}}, false));
        ui->boxes.clear();
        ui->replies.push_back(ui::Reply::Yes);
        EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
        EXPECT_TRUE(
            ui->shown("Datenbank-Reorganisation", "PARAM.DBF konnte nicht reorganisiert werden !"));
        // This box would announce the re-index. Its absence shows that the check ended at the
        // failed reorganisation.
        EXPECT_FALSE(ui->shown("Hinweis", "Der jetzt folgende Vorgang"));
    }
    // PARAM still has its one-field layout because its reorganisation failed, so the check asks
    // again and needs another Yes. With no failing engine left, the same folder must now come
    // through.
    ui->replies.push_back(ui::Reply::Yes);
    EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    // INNAME was deleted and refused above, so the file can only exist if the later runs built it.
    EXPECT_TRUE(QFileInfo::exists(dp + "INNAME.CDX"));
}

TEST_F(RealTables, ReindexTextsNameTheIndexWithoutItsExtension)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    // A local window that keeps each status text in the order it arrives. It is not handed to
    // REINDEX, yet it has to stay alive during the call for the texts to be collected.
    struct StatusBar : testsupport::FakeMainWindow {
        QStringList texts;
        void showStatusText(const QString& t) override { texts << t; }
    } statusBar;
    QStringList& status = statusBar.texts;
    FailingEngine failing;
    failing.failIndex = "INNAME";
    ui->boxes.clear();
    // Limiting the run to PRUEFUNG makes the first status texts those of its indexes, which the
    // fixed positions below rely on.
    EXPECT_FALSE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG"));

    const QString table = dp + "PRUEFUNG.DBF";
    // Five texts must be there before status[4] is read. The fifth is the one for INTIND.
    ASSERT_GE(status.size(), 5);
    EXPECT_EQ(status[0], "Erstelle Index " + dp + "INNR in " + table);
    EXPECT_EQ(status[4], "Erstelle Index " + dp + "INTIND in " + table);
    EXPECT_EQ(status.last(), "Ende der Indizierung");
    // Other boxes may be shown in the same run, so the one for the failed index is looked up by
    // the start of its text.
    const auto box = std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
        return b.text.startsWith("Fehler bei Indizierung");
    });
    // Without a match the iterator must not be dereferenced, so the test stops here.
    ASSERT_NE(box, ui->boxes.end());
    // The reason follows the file and the index.
    const QString named = "Fehler bei Indizierung\r\nDatei " + table + "\r\nIndex " + dp + "INNAME";
    EXPECT_TRUE(box->text.startsWith(named + "\r\n")) << box->text.toStdString();
    // The 2 stands for the line break after the index name. The text has to be longer than that,
    // which means at least one character of a reason follows.
    EXPECT_GT(box->text.size(), named.size() + 2);
}

TEST_F(RealTables, NtxDriverWritesDbtMemosAndNtxIndexes)
{
    // The driver must be set before the set-up, because the table and index files are created
    // there. It decides the memo format (DBT instead of FPT) as well as the index extension.
    testsupport::context().STANDARDTREIBER = "DBFNTX";
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(dp + "PRUEFUNG.DBT"));
    EXPECT_FALSE(QFileInfo::exists(dp + "PRUEFUNG.FPT"));
    for (const IndexOrder& o : indexOrders())
        EXPECT_TRUE(QFileInfo::exists(dp + o.order + ".NTX")) << o.order.toStdString();
    // Finding the NTX files is not enough; no CDX file may have been written beside them.
    EXPECT_TRUE(QDir(dp).entryList({"*.CDX"}).isEmpty());
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG", {}, false));
    const QJsonArray recs = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
    // The sample has five records, one of them marked as deleted. The re-index packs the table, so
    // four remain.
    ASSERT_EQ(recs.size(), 4);
    // The memo text comes back through the independent reader, and its line break must have
    // survived in the DBT file.
    EXPECT_EQ(recs[2].toObject()["NOTIZ"].toString(), "Lange Notiz\r\nmit Zeilen");
    QString out;
    ASSERT_EQ(testsupport::runProgram(
                  "perl", {scripts() + "tables_index_dump.pl", dp + "INAVNR.NTX", "C"}, &out),
              0)
        << out.toStdString();
    QStringList keys;
    // Each line of the dump is a key, a tab and a record number. Only the key is kept, without the
    // blanks that fill it up to the index width.
    for (const QString& l : out.split('\n', Qt::SkipEmptyParts))
        keys << l.section('\t', 0, 0).trimmed();
    // The list is compared in the order of the dump, so this checks the sorting in the file as
    // well as its content.
    EXPECT_EQ(keys, (QStringList{"A-050", "A-100", "A-200", "A-300"}));
}

TEST_F(RealTables, ReindexBuildsIndexFilesMatchingTheirKeys)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    {
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(dp + "PRUEFER.DBF", Share::Exclusive);
        // The names are entered out of order and with one small initial. By plain bytes "arndt"
        // would come after "Weber", since small letters follow capitals; only an index on the
        // upper-case name puts it first.
        for (const char* n : {"Weber, Otto", "arndt, Lea", "Kranz, Udo"}) {
            EXPECT_TRUE(db->appendBlank());
            EXPECT_TRUE(db->putStr("PRNAME", n));
            EXPECT_TRUE(db->putStr("GRUPPE", "1"));
        }
        // The exclusive open has to end here, otherwise the re-index could not get the table for
        // itself.
        EXPECT_TRUE(db->close());
    }
    QFile(dp + "INPERSNR.CDX").open(QIODevice::WriteOnly); // a stray index file
    QFile(env.prog() + "Reindex.dat").open(QIODevice::WriteOnly);
    // Answers the question whether to index again, which this call puts because it does not pass
    // false as the third argument.
    ui->replies = {ui::Reply::Yes};

    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Anfrage", "Wünschen Sie eine erneute Indizierung ?"));
    EXPECT_TRUE(ui->shown("Hinweis", "bin fix und fertig mit dem Indizieren"));
    EXPECT_FALSE(QFileInfo::exists(dp + "INPERSNR.CDX"));
    EXPECT_FALSE(QFileInfo::exists(env.prog() + "Reindex.dat"));

    // The pack removed the deleted record; each index holds the keys of its expression in order.
    const QJsonArray recs = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
    ASSERT_EQ(recs.size(), 4);
    // Pads a value to its field width, as the table stores it. JAHR "2024SO" and PNR "1" give
    // "2024SO1" plus four blanks, 11 characters in all. Without the padding a composed key would
    // not have its second part at a fixed place.
    auto field = [&](int i, const char* f, int width) {
        return recs[i].toObject()[f].toString().leftJustified(width, ' ');
    };
    // Each entry pairs an index with a function that rebuilds its key from the record read back.
    // The expected keys therefore come from the table file and not from the index under test.
    struct Expect {
        const char* order;
        std::function<QString(int)> key;
    } expects[] = {
        {"INNR", [&](int i) { return field(i, "JAHR", 6) + field(i, "PNR", 5); }},
        {"INNRG2", [&](int i) { return field(i, "JAHR_G", 6) + field(i, "PNR_G", 5); }},
        {"INNAME", [&](int i) { return field(i, "NAME", 40).toUpper(); }},
        {"INAVNR", [&](int i) { return field(i, "AVNR", 30); }},
    };
    for (const Expect& e : expects) {
        // Expected: the keys in the byte order of the table's code page (OEM 850), ties by record.
        std::vector<std::pair<std::string, int>> want;
        // Records are numbered from 1 in the table but from 0 in the array, hence i + 1. The key
        // is converted first because the order of the bytes counts: in code page 850 "Ä" is 0x8E
        // and sorts after "Z", which is 0x5A.
        for (int i = 0; i < recs.size(); ++i)
            want.emplace_back(sys::fromUtf8(e.key(i).toStdString(), sys::CodePage::Oem850), i + 1);
        // Pairs are ordered by key and then by number, so equal keys are expected in the order of
        // their records.
        std::sort(want.begin(), want.end());
        const QStringList lines = readIndex(dp + e.order + ".CDX");
        ASSERT_EQ(lines.size(), int(want.size())) << e.order;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(lines[int(i)].section('\t', 1).toInt(), want[i].second)
                << e.order << " position " << i;
            const QString key = lines[int(i)].section('\t', 0, 0);
            // A single OEM byte above 0x7F is not valid UTF-8, and fromStdString decodes UTF-8, so
            // such names could not be compared as text.
            if (QString(e.order) !=
                "INNAME") { // keys with OEM letters are compared by position only
                // Both sides are trimmed because the blanks at the end of a key are only filling.
                EXPECT_EQ(key.trimmed(), QString::fromStdString(want[i].first).trimmed())
                    << e.order;
            }
        }
    }
    const QStringList examiners = readIndex(dp + "INPRNAME.CDX");
    ASSERT_EQ(examiners.size(), 3);
    EXPECT_TRUE(examiners[0].startsWith("ARNDT, LEA"));
    EXPECT_TRUE(examiners[2].startsWith("WEBER, OTTO"));
}

TEST_F(RealTables, ReindexLeavesIndexFilesOfATableInUseAndFails)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    struct Case {
        const char* held;  // the table another workstation holds open
        const char* kept;  // an index file of it, left as it was
        const char* built; // an index file of the other table, rebuilt
    } cases[] = {
        {"PRUEFUNG", "INNR", "INPRNAME"},
        {"PRUEFER", "INPRNAME", "INNR"},
    };
    const QString marker = env.prog() + "Reindex.dat";
    for (const Case& c : cases) {
        // The marker is written anew in each round, so every round starts like a start-up that has
        // a re-index pending.
        QFile(marker).open(QIODevice::WriteOnly);
        const QByteArray kept = digest(dp + c.kept + ".CDX");
        // The file of the free table is deleted beforehand. If it exists after the run, this run
        // has built it.
        QFile::remove(dp + QString(c.built) + ".CDX");
        // An open in shared mode is enough to keep the re-index out, as it needs the table alone.
        std::unique_ptr<Db> holder = testsupport::context().engine().open(
            dp + QString(c.held) + ".DBF", Share::Shared, false);
        ASSERT_TRUE(holder) << c.held;
        ui->boxes.clear();
        EXPECT_FALSE(REINDEX(testsupport::context(), nullptr, false)) << c.held;
        EXPECT_TRUE(ui->shown("Tabelle öffnen", "Datei-Öffnungs-Fehler")) << c.held;
        // The closing box names the file and the reason.
        const QString named =
            "beim Indizieren sind 1 Fehler aufgetreten !\r\n\r\nDatei " + dp + c.held + ".DBF: ";
        // The comparison with named.size() requires some text behind the colon, so a box with the
        // file but no reason would fail.
        EXPECT_TRUE(std::any_of(ui->boxes.begin(), ui->boxes.end(), [&](const ui::ShownBox& b) {
            return b.caption == "Problem !" && b.text.startsWith(named) &&
                   b.text.size() > named.size();
        })) << c.held;
        EXPECT_TRUE(QFileInfo::exists(marker)) << c.held;        // the start-up must try again
        EXPECT_EQ(digest(dp + c.kept + ".CDX"), kept) << c.held; // its files were not deleted
        EXPECT_TRUE(QFileInfo::exists(dp + QString(c.built) + ".CDX")) << c.held;
        // The table has to be free again before the next round, in which it is the one to be
        // rebuilt, and before the final run.
        EXPECT_TRUE(holder->close());
    }
    EXPECT_TRUE(QFileInfo::exists(dp + "INTIND.CDX"));
    // With no table held any more the same call succeeds, and only now does the marker disappear.
    EXPECT_TRUE(REINDEX(testsupport::context(), nullptr, false));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(RealTables, RecordChainsOnDiskAreRepairedOnceAndReadBackIndependently)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    fill(dp + "PRUEFUNG.DBF",
         {
             {"11111", "Eins, A", "1", "2024SO", "1", "2024SO", "1", ""},
             {"12345", "Muster, Max", "80331", "2024SO", "2", "2024SO", "2", ""},
             {"22222", "Zwei, B", "2", "2024SO", "3", "2024SO", "3", ""},
             {"12345", "Muster, Max", "80331", "2024WI", "4", "2025SO", "4", ""},
             {"33333", "Muster, Max", "80331", "2024WI", "5", "2025SO", "5", ""},
         });
    // The last argument switches off the chain check inside the re-index. Otherwise the repair
    // would already be done and FOLGENUMMER would have nothing left to write.
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, {}, {}, false));
    ui->boxes.clear();
    const FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr);
    // The chain of record 2; record 5 (other contract, same name and postcode) is reported
    // against both records of that chain, each pair once.
    ASSERT_EQ(r.berichte.size(), 2u);
    // The two entries are the repaired link from record 2 to record 4 and the doubtful pair 2 and
    // 5. The pair 4 and 5 belongs to the second report, which starts at record 5.
    EXPECT_EQ(r.berichte[0].anzahl, 2);
    EXPECT_TRUE(
        r.berichte[0].protokoll.contains("Zweifelhafte Verknüpfung: Satz >2< und Satz >5<"));
    EXPECT_EQ(r.berichte[1].recno, 5u);
    EXPECT_EQ(r.berichte[1].anzahl, 1);
    EXPECT_EQ(r.berichte[1].protokoll.count("Zweifelhafte Verknüpfung"), 1);
    EXPECT_TRUE(r.berichte[1].protokoll.contains("Satz >4< und Satz >5<"));

    const QJsonArray recs = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
    const QJsonObject a = recs[1].toObject(), b = recs[3].toObject(), c = recs[4].toObject();
    // Both records with contract 12345 get the same stem, and the ending counts along the chain:
    // _000 for record 2, _001 for record 4.
    EXPECT_EQ(a["PERSNR"].toString(), "F12345_000");
    EXPECT_EQ(b["PERSNR"].toString(), "F12345_001");
    // The link is the record number of the predecessor in the table, so it holds 2 and not the
    // array position 1.
    EXPECT_EQ(b["VRECNO"].toInt(), 2);
    // The follower takes over the first 22 characters of the time index of its predecessor and
    // gets its own ending _01. That keeps the chain together when sorted by TINDEX.
    EXPECT_EQ(b["TINDEX"].toString(), a["TINDEX"].toString().left(22) + "_01");
    EXPECT_TRUE(a["ZU1"].toBool());
    EXPECT_TRUE(a["ZU2"].toBool());
    EXPECT_FALSE(b["ZU1"].toBool());
    EXPECT_EQ(c["VRECNO"].toInt(), 0); // the doubtful record stays apart
    EXPECT_EQ(c["PERSNR"].toString(), "");

    // The table is complete at this point, so a second check must leave it unchanged down to the
    // byte. Rewriting links that are already right would show up here.
    const QByteArray before = digest(dp + "PRUEFUNG.DBF");
    FOLGENUMMER(testsupport::context(), nullptr);
    EXPECT_EQ(digest(dp + "PRUEFUNG.DBF"), before);
}

// The time indexes the chain check writes are in INTIND afterwards, whether the check kept the
// file current record by record (a shared run) or built it anew (the re-index, which holds the
// table alone).
TEST_F(RealTables, TimeIndexFileHoldsTheTimeIndexesTheChainCheckWrote)
{
    edk::RunContext& context = testsupport::context();
    for (const bool reindex : {true, false}) {
        // Adds the value of the flag to each failure message, since both rounds run through the
        // same expectations.
        SCOPED_TRACE(reindex);
        // Both rounds start with newly created tables. Records and time indexes of the first round
        // would otherwise count in the second.
        for (const char* t : {"PRUEFUNG", "PRUEFER"})
            ASSERT_TRUE(DAT_CREATE(context, nullptr, dp + t));
        fill(dp + "PRUEFUNG.DBF",
             {
                 {"11111", "Eins, A", "1", "2024SO", "1", "2024SO", "1", ""},
                 {"12345", "Muster, Max", "80331", "2024SO", "2", "2024SO", "2", ""},
                 {"22222", "Zwei, B", "2", "2024SO", "3", "2024SO", "3", ""},
                 {"12345", "Muster, Max", "80331", "2024WI", "4", "2025SO", "4", ""},
             });
        if (reindex)
            ui->replies.push_back(ui::Reply::Yes); // the chain repair is written
        // With the flag set the re-index runs the chain check itself; without it the check follows
        // as a separate call on the finished index.
        ASSERT_TRUE(REINDEX(context, nullptr, false, {}, {}, reindex));
        if (!reindex)
            FOLGENUMMER(context, nullptr);
        const QJsonArray recs = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
        ASSERT_EQ(recs.size(), 4);
        std::vector<std::pair<QString, int>> want;
        for (int i = 0; i < recs.size(); ++i) {
            // Empty time indexes would sort and compare equal without proving anything, so each
            // record must have received one.
            EXPECT_FALSE(recs[i].toObject()["TINDEX"].toString().trimmed().isEmpty());
            want.emplace_back(recs[i].toObject()["TINDEX"].toString().trimmed(), i + 1);
        }
        // The record number is part of the pair, so equal time indexes would be expected in record
        // order.
        std::sort(want.begin(), want.end());
        const QStringList lines = readIndex(dp + "INTIND.CDX");
        ASSERT_EQ(lines.size(), 4);
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(lines[int(i)].section('\t', 0, 0).trimmed(), want[i].first);
            EXPECT_EQ(lines[int(i)].section('\t', 1).toInt(), want[i].second);
        }
        // The tables of the run are closed before the next round creates files of the same names.
        DATABASECLOSE(context);
    }
}

TEST_F(RealTables, LoginTableIsAnsiAndCreatedLast)
{
    // This setting is what adds ZUGANG. It has to be set before the check, which then creates that
    // table after the four others.
    testsupport::context().settings().PWStart = true;
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr));
    QStringList created;
    for (const auto& b : ui->boxes)
        if (b.caption == "Datenbank-Überprüfung")
            created << b.text.section(".DBF", 0, 0).section(' ', -1);
    EXPECT_EQ(created, (QStringList{"PRUEFUNG", "PRUEFER", "BERUFE", "PARAM", "ZUGANG"}));
    auto codePageByte = [&](const char* name) {
        QFile f(dp + name);
        f.open(QIODevice::ReadOnly);
        // The code page mark is byte 29 of the 32-byte DBF header. The cast to uchar keeps a value
        // above 0x7F from turning negative.
        return int(uchar(f.read(32).at(29)));
    };
    EXPECT_EQ(codePageByte("ZUGANG.DBF"), 0x03);   // Windows ANSI
    EXPECT_EQ(codePageByte("PRUEFUNG.DBF"), 0x02); // OEM 850
    EXPECT_EQ(codePageByte("BERUFE.DBF"), 0x02);
}

TEST_F(RealTables, LockHeldByAnotherOpenIsRetriedThenGivenUp)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    std::unique_ptr<Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared, false);
    // The conditions are evaluated from left to right, so a failed open ends the expression before
    // the null pointer is used. Afterwards record 2 is locked by this second open.
    ASSERT_TRUE(other && other->goTo(2) && other->lockRecord());

    ASSERT_TRUE(OPENDB(testsupport::context(), "PRUEFUNG"));
    ASSERT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->goTo(2));
    ui->boxes.clear();
    // The first refusal is answered with Yes, which tries again; the second with No, which gives
    // up. That accounts for the two boxes expected below.
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    EXPECT_FALSE(LOCK(testsupport::context(), nullptr,
                      testsupport::context().runTables().SERVER_PRUEFUNG.get(), "R"));
    EXPECT_EQ(ui->boxes.size(), 2u);
    EXPECT_TRUE(
        ui->shown("Satz-Verriegelung", "Der Satz konnte zur Speicherung nicht verriegelt werden "));
    // Another record and, after the holder let go, the same record are granted at once.
    ASSERT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->goTo(3));
    EXPECT_TRUE(LOCK(testsupport::context(), nullptr,
                     testsupport::context().runTables().SERVER_PRUEFUNG.get(), "R"));
    // The own lock on record 3 is released, so that the next attempt on record 2 depends only on
    // the other holder.
    EXPECT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->unlockAll());
    EXPECT_TRUE(other->unlockAll());
    ASSERT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->goTo(2));
    ui->boxes.clear();
    EXPECT_TRUE(LOCK(testsupport::context(), nullptr,
                     testsupport::context().runTables().SERVER_PRUEFUNG.get(), "R"));
    EXPECT_TRUE(ui->boxes.empty());
    // A file lock is refused while the other open holds a record.
    EXPECT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->unlockAll());
    ASSERT_TRUE(other->goTo(1) && other->lockRecord());
    // A single No ends the append at its first question, without another try.
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(ADD_REC(testsupport::context(), nullptr,
                         testsupport::context().runTables().SERVER_PRUEFUNG.get()));
    EXPECT_TRUE(ui->shown("Datei-Verriegelung"));
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(ADD_REC(testsupport::context(), nullptr,
                        testsupport::context().runTables().SERVER_PRUEFUNG.get()));
    // Five sample records are in the table, as no pack has run and the deleted one still counts.
    // The new record is number 6, which also shows that the refused append left nothing behind.
    EXPECT_EQ(testsupport::context().runTables().SERVER_PRUEFUNG->recno(), 6u);
    EXPECT_TRUE(other->close());
}

TEST_F(RealTables, AppendWithAFillStepLeavesNoBlankRecord)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    ASSERT_TRUE(OPENDB(testsupport::context(), "PRUEFUNG"));
    // A plain pointer to the table that the run owns. It is valid only until DATABASECLOSE below.
    Db* db = testsupport::context().runTables().SERVER_PRUEFUNG.get();
    const uint32_t before = db->recordCount();
    // A fill step that fails after writing a field: the record goes away again.
    EXPECT_FALSE(ADD_REC(testsupport::context(), nullptr, db,
                         [](Db& r) { return r.putStr("NAME", "Halb") && false; }));
    // The step returned false although its field was written, so the result of the step decides
    // and not whether anything was stored.
    EXPECT_EQ(db->recordCount(), before);
    // A fill step that succeeds: the record is there, filled, and no lock is left.
    ASSERT_TRUE(ADD_REC(testsupport::context(), nullptr, db, [](Db& r) {
        // Both fields must be written for the step to count as successful; if the first fails, the
        // second is not tried.
        return r.putStr("NAME", "Voll") && r.putStr("AVNR", "A-900");
    }));
    EXPECT_EQ(db->recordCount(), before + 1);
    std::unique_ptr<Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared);
    ASSERT_TRUE(other && other->goTo(before + 1));
    // A lock from a second open would be refused if the append still held the record or the file,
    // so this is the proof that it let go.
    EXPECT_TRUE(other->lockRecord());
    EXPECT_EQ(other->str("NAME").trimmed(), "Voll");
    EXPECT_TRUE(other->close());
    // The run gives up its table before the file is read from outside the engine. From here on db
    // must not be used.
    DATABASECLOSE(testsupport::context());
    const QJsonArray records = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
    ASSERT_EQ(records.size(), int(before + 1));
    EXPECT_EQ(records.last().toObject()["AVNR"].toString(), "A-900");
}

TEST_F(RealTables, AWorkingIndexIsBuiltUnderAUniqueNameWhileOthersShareTheTable)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    testsupport::context().setTempFolder(env.dir.path() + "/temp/");
    QDir().mkpath(testsupport::context().tempFolder());
    // The same stem is asked for twice in a row. Two lists built at the same time must not write
    // to one file.
    const QString first = workingIndexFile(testsupport::context(), "LISTE"),
                  second = workingIndexFile(testsupport::context(), "LISTE");
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(testsupport::context().tempFolder()) && first.endsWith(".CDX"))
        << first.toStdString();
    std::unique_ptr<Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared, true);
    std::unique_ptr<Db> mine =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared);
    ASSERT_TRUE(other && mine);
    // Creating a new index file is allowed although the other open shares the table, because
    // nobody can be using a file that did not exist.
    EXPECT_TRUE(mine->createIndex(first, "AVNR", {})) << mine->lastError().toStdString();
    // An index file that exists (and others may have open) is not rebuilt while another open
    // shares the table.
    EXPECT_FALSE(mine->createIndex(first, "AVNR", {}));
    // The reason for the refusal has to name the other user of the table and not some general
    // error.
    EXPECT_TRUE(mine->lastError().contains("wird von einem anderen Programm benutzt"));
    // The context would otherwise keep a path inside the folder of this test.
    testsupport::context().setTempFolder({});
}
