// The CSV import run's writes: failures of the engine leave no blank record, new rows go in
// under one file lock, a cancel stops after the current row, a field changed meanwhile is kept,
// index files follow, the file calls per row, and a run killed at any write.
#include "csv_lauf_fixture.h"

using namespace edk::imports;
using namespace importstest;
using namespace csvlauftest;

namespace
{

// The protocol line of a row that could not go in names the cause, and the closing box counts
// the rows read in, not the rows looked at.
TEST_F(ImportsCsvLauf, EngineFailuresLeaveNoBlankRecord)
{
    struct Fall {
        Stoerung s;
        const char* zeile;
        const char* kasten;
    } faelle[] = {
        {{1, 0, {}},
         "Datensatz 1 konnte nicht übernommen werden ! Grund: Die Tabelle nimmt keinen neuen "
         "Datensatz an.",
         "Es wurden 0 von 1 Datensätzen eingelesen. Siehe Protokoll."},
        {{0, 0, "PERSNR"},
         "Datensatz 1 konnte nicht übernommen werden ! Grund: Ein Wert des Datensatzes konnte "
         "nicht in die Tabelle geschrieben werden.",
         "Es wurden 0 von 1 Datensätzen eingelesen. Siehe Protokoll."},
        {{0, 0, {}},
         "Datensatz 1 - 7 Sieben wurde zu Teil 1 übernommen.",
         "Es wurden 1 von 1 Datensätzen eingelesen. Siehe Protokoll."},
    };
    for (const Fall& f : faelle) {
        makePruefung({});
        lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"}, {{"7", "Sieben", "S", "77777", "O"}});
        StoerEngine e(context.engine());
        e.s = f.s;
        context.setEngine(&e);
        vorschau({0});
        ui->boxes.clear();
        lauf();
        context.setEngine(nullptr);
        EXPECT_EQ(protokoll()[8], QString::fromUtf8(f.zeile));
        EXPECT_TRUE(ui->shown("FERTIG !", QString::fromUtf8(f.kasten)))
            << ui->log().join("\n").toStdString();
        int lebend = 0;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
            lebend += v.toObject()["AVNR"].toString().isEmpty() ? 0 : 1;
        EXPECT_EQ(lebend, f.s.appends || !f.s.feld.isEmpty() ? 0 : 1);
    }
}

// New rows are appended under one file lock that the run keeps from row to row, not one lock
// per row; it is given up at the end.
TEST_F(ImportsCsvLauf, NewRowsAreAppendedUnderOneFileLock)
{
    makePruefung({});
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
          {{"1", "Eins", "", "", ""}, {"2", "Zwei", "", "", ""}, {"3", "Drei", "", "", ""}});
    StoerEngine e(context.engine());
    context.setEngine(&e);
    SperrenBeiBox zaehler(e.s, QStringLiteral("FERTIG !"));
    context.setUi(&zaehler);
    vorschau({0, 1, 2});
    EXPECT_EQ(lauf().zugefuegt, 3);
    context.setUi(&ui.get());
    context.setEngine(nullptr);
    EXPECT_EQ(zaehler.gezaehlt, 1);
    EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF").size(), 3);
    // Nothing of the run's lock is left: another workstation locks the table.
    EXPECT_TRUE(tabelleFrei(context, dp + "PRUEFUNG.DBF"));
}

// A cancel requested while the run asks about row 1 stops the loop before row 2.
TEST_F(ImportsCsvLauf, CancelDuringTheLoopStopsAfterTheCurrentRow)
{
    struct AbbruchUi : ui::ScriptedUi {
        edk::CancelToken* abbruch = nullptr;
        ui::Reply box(QWidget* o, ui::Kind k, const QString& c, const QString& t, ui::Buttons b,
                      ui::Reply d) override
        {
            if (c == QLatin1String("Anfrage"))
                abbruch->request();
            return ScriptedUi::box(o, k, c, t, b, d);
        }
    } abbruchUi;
    abbruchUi.abbruch = &m.abbruch;
    makePruefung({{{"AVNR", "1"}, {"NAME", "A"}}});
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
          {{"1", "B", "", "", ""}, {"2", "C", "", "", ""}, {"3", "D", "", "", ""}});
    context.setUi(&abbruchUi);
    vorschau({0, 1, 2});
    abbruchUi.replies.push_back(ui::Reply::No);
    const CsvLaufErgebnis r = lauf();
    context.setUi(&ui.get());
    EXPECT_EQ(r.bearbeitet, 1);
    EXPECT_FALSE(m.abbruch.requested());
    // The count names the rows chosen, not only those the loop took up before the cancel.
    EXPECT_TRUE(protokoll().contains(
        "Einlesevorgang wurde abgebrochen. Es wurden 0 von 3 Datensätze eingelesen."));
    EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF").size(), 1);
}

// Another workstation changes a field while the question is open: Yes writes only the fields
// that are still as they were compared, and the protocol names the other one.
TEST_F(ImportsCsvLauf, FieldChangedMeanwhileIsNotOverwritten)
{
    struct FremdUi : ui::ScriptedUi {
        QString dp;
        ui::Reply box(QWidget* o, ui::Kind k, const QString& c, const QString& t, ui::Buttons b,
                      ui::Reply d) override
        {
            if (c == QLatin1String("Anfrage")) {
                auto db = testsupport::context().engine().open(dp + "PRUEFUNG.DBF",
                                                               tables::Share::Shared);
                db->goTo(1);
                db->lockRecord();
                EXPECT_TRUE(db->putStr("ORT", "Fremdort"));
                EXPECT_TRUE(db->flush());
                EXPECT_TRUE(db->unlockAll());
                EXPECT_TRUE(db->close());
            }
            return ScriptedUi::box(o, k, c, t, b, d);
        }
    } fremdUi;
    fremdUi.dp = dp;
    makePruefung({{{"AVNR", "1"}, {"NAME", "Alt"}, {"ORT", "Altort"}}});
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"}, {{"1", "Neu", "", "", "Neuort"}});
    context.setUi(&fremdUi);
    vorschau({0});
    fremdUi.replies.push_back(ui::Reply::Yes);
    lauf();
    context.setUi(&ui.get());
    const QJsonObject rec = dbfread(dp + "PRUEFUNG.DBF")[0].toObject();
    EXPECT_EQ(rec["NAME"].toString(), "Neu");
    EXPECT_EQ(rec["ORT"].toString(), "Fremdort");
    EXPECT_EQ(protokoll()[8],
              "Datensatz 1 Ein Datensatz mit der AVNR 1 (Neu) ist bereits vorhanden. "
              "Übernahme geänderter Wert.  Feld ORT wurde inzwischen geändert und "
              "nicht überschrieben.");
}

// A changed value that cannot be written is named in the protocol, never reported as taken over.
TEST_F(ImportsCsvLauf, ChangedValuesThatCannotBeWrittenAreNotReportedAsTakenOver)
{
    struct Fall {
        const char* feld; // the field whose write fails
        const char* ort;  // ORT afterwards
        const char* ergebnis;
    } faelle[] = {
        {"", "Neuort", "Übernahme geänderter Wert. "},
        {"ORT", "Altort", "Geänderte Werte nicht vollständig gespeichert: "},
    };
    for (const Fall& f : faelle) {
        makePruefung({{{"AVNR", "1"}, {"NAME", "Alt"}, {"ORT", "Altort"}}});
        lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"}, {{"1", "Neu", "", "", "Neuort"}});
        StoerEngine e(context.engine());
        e.s.feld = QString::fromLatin1(f.feld);
        context.setEngine(&e);
        vorschau({0});
        ui->replies.push_back(ui::Reply::Yes);
        lauf();
        context.setEngine(nullptr);
        EXPECT_TRUE(protokoll()[8].startsWith(
            QStringLiteral(
                "Datensatz 1 Ein Datensatz mit der AVNR 1 (Neu) ist bereits vorhanden. ") +
            QString::fromUtf8(f.ergebnis)))
            << protokoll()[8].toStdString();
        const QJsonObject rec = dbfread(dp + "PRUEFUNG.DBF")[0].toObject();
        EXPECT_EQ(rec["ORT"].toString(), f.ort) << f.feld;
    }
}

// While another workstation holds the table the final re-index cannot run; the index files the
// run attached have followed its appends all the same (read back by Perl's XBase::Index).
TEST_F(ImportsCsvLauf, AttachedIndexFilesFollowTheAppends)
{
    makePruefung({{{"AVNR", "1"}, {"NAME", "A"}}});
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
          {{"3", "C", "", "", ""}, {"2", "B", "", "", ""}});
    auto andere = context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(andere && andere->isOpen());
    vorschau({0, 1});
    EXPECT_EQ(lauf().zugefuegt, 2);
    EXPECT_TRUE(andere->close());
    QString out;
    ASSERT_EQ(testsupport::runProgram(
                  "perl",
                  {QStringLiteral(EDK_SOURCE_DIR "/tests/platform/xbase/scripts/index_dump.pl"),
                   dp + "INAVNR.CDX", "C"},
                  &out),
              0)
        << out.toStdString();
    QStringList schluessel;
    for (const QString& l : out.split('\n', Qt::SkipEmptyParts))
        if (!l.startsWith('#'))
            schluessel << l.section('\t', 0, 0).trimmed() + "@" + l.section('\t', 1, 1);
    EXPECT_EQ(schluessel, (QStringList{"1@1", "2@3", "3@2"}));
}

// Notes the engine's and the protocol's system calls when the box with the caption `bei` appears.
struct AufrufeBisBox : ui::ScriptedUi {
    explicit AufrufeBisBox(const QString& caption) : bei(caption) {}
    ui::Reply box(QWidget* o, ui::Kind k, const QString& c, const QString& t, ui::Buttons b,
                  ui::Reply d) override
    {
        if (c == bei && !gesehen) {
            beiBox = xbase::ioCalls();
            protokollBeiBox = edk::protokollAufrufe();
            gesehen = true;
        }
        return ScriptedUi::box(o, k, c, t, b, d);
    }
    QString bei;
    bool gesehen = false;
    xbase::IoCalls beiBox;
    quint64 protokollBeiBox = 0;
};

// A 500-row run under its file lock costs at most three system calls on the table, memo and
// index files and its protocol per row on average, from the start of the run to its closing
// box: rows that become new records, and rows that supplement stored candidates; also beside a
// table four times as large as the file, whose stored exam numbers the run reads once.
TEST_F(ImportsCsvLauf, A500RowRunCostsAtMostThreeFileCallsPerRow)
{
    const int zeilen = 500;
    struct Fall {
        const char* name;
        int ersteAvnr;
        int zugefuegt;
        int gespeichert; // stored candidates: the run reads their exam numbers once
    } faelle[] = {
        {"new rows", 1001, zeilen, zeilen},
        {"supplements", 1, 0, zeilen},
        {"new rows beside four times as many stored", 4 * zeilen + 1, zeilen, 4 * zeilen}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        tables::DATABASECLOSE(context);
        std::vector<Satz> gespeichert;
        for (int i = 1; i <= f.gespeichert; ++i)
            gespeichert.push_back(
                {{"AVNR", QString::number(i)}, {"NAME", QStringLiteral("Alt %1").arg(i)}});
        makePruefung(gespeichert);
        std::vector<QStringList> rows;
        std::vector<int> alle;
        for (int i = 0; i < zeilen; ++i) {
            // The stored name again: a stored candidate gets supplements only.
            rows.push_back({QString::number(f.ersteAvnr + i),
                            QStringLiteral("Alt %1").arg(f.ersteAvnr + i),
                            QStringLiteral("Weg %1").arg(i), "12345", "Ort"});
            alle.push_back(i);
        }
        lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"}, rows);
        AufrufeBisBox zaehler(QStringLiteral("FERTIG !"));
        context.setUi(&zaehler);
        vorschau(alle);
        const xbase::IoCalls vorher = xbase::ioCalls();
        const quint64 protokollVorher = edk::protokollAufrufe();
        const CsvLaufErgebnis r = lauf();
        context.setUi(&ui.get());
        EXPECT_EQ(r.bearbeitet, zeilen);
        EXPECT_EQ(r.zugefuegt, f.zugefuegt);
        ASSERT_TRUE(zaehler.gesehen);
        const xbase::IoCalls c = zaehler.beiBox - vorher;
        const quint64 protokoll = zaehler.protokollBeiBox - protokollVorher;
        EXPECT_LE(double(c.total() + protokoll) / zeilen, 3.0)
            << c.reads << " reads, " << c.writes << " writes, " << c.locks << " locks, " << c.stats
            << " stats, " << c.other << " other, " << protokoll << " on the protocol";
    }
}

// The run with its closing re-index killed at its writes (records, header, index pages, the
// pack's files and renames): the next start's checks keep every record that was there with its
// own note, leave no blank record, find every index file there and agreeing with its table, and
// leave no file of the run behind (its working index files in the temp folder included).
TEST_F(ImportsCsvLauf, KilledAtAnyWriteTheNextStartKeepsEveryRecordAndLeavesNothingHalfDone)
{
    const std::vector<Satz> vorher = {
        {{"AVNR", "5"}, {"NAME", "Alt, Fuenf"}, {"NOTIZ", "Notiz von 5"}},
        {{"AVNR", "6"}, {"NAME", "Alt, Sechs"}, {"*", ""}},
        {{"AVNR", "8"}, {"NAME", "Alt, Acht"}, {"NOTIZ", "Notiz von 8"}},
    };
    makePruefung(vorher);
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
          {{"7", "Sieben", "S", "77777", "O"}, {"3", "Drei", "D", "33333", "O"}});
    tables::DATABASECLOSE(context);
    ASSERT_TRUE(tables::DAT_PRUEF(context, nullptr, {}, false));
    ASSERT_TRUE(tables::REINDEX(context, nullptr, false, {}, {}, false))
        << ui->log().join("\n").toStdString();
    tables::DATABASECLOSE(context);
    const QString vorlage = root.path() + "/vorlage";
    // Recursively: the period folders the import asks for come along.
    std::filesystem::copy(dp.toStdString(), vorlage.toStdString(),
                          std::filesystem::copy_options::recursive);
    const QStringList indexe{"INAVNR", "INNAME", "INNR", "INNRG2", "INTIND"};
    int n = 1, zuletzt = 0;
    for (;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        ASSERT_LT(n, 500);
        QDir(dp).removeRecursively();
        std::filesystem::copy(vorlage.toStdString(), dp.toStdString(),
                              std::filesystem::copy_options::recursive);
        const pid_t pid = fork();
        if (pid == 0) {
            // Kill points: every append and record write, every fourth of the other writes
            // (index pages, the pack's files and renames, which have kill tests of their own).
            int schritte = 0, punkte = 0;
            xbase::setFaultHook([&](std::string_view schritt) {
                if (schritt == "record.read")
                    return false;
                const bool punkt = schritt.starts_with("append.") || schritt == "record.write" ||
                                   ++schritte % 4 == 0;
                if (punkt && ++punkte == n)
                    ::raise(SIGKILL);
                return false;
            });
            vorschau({0, 1});
            const bool gelaufen = lauf().zugefuegt == 2;
            _exit(gelaufen && tables::REINDEX(context, nullptr, false) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        // The next start.
        ui->boxes.clear();
        EXPECT_TRUE(tables::DAT_PRUEF(context, nullptr)) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(tables::INDEX_PRUEF(context, nullptr)) << ui->log().join("\n").toStdString();
        tables::DATABASECLOSE(context);
        // The records the table counts, as the engine reads them.
        QStringList da;
        {
            auto db = context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared, true);
            ASSERT_TRUE(db && db->isOpen());
            for (uint32_t r = 1; r <= db->recordCount(); ++r)
                if (db->goTo(r) && !db->deleted())
                    da << db->str("AVNR").trimmed() + "=" + db->str("NOTIZ");
        }
        EXPECT_TRUE(da.contains("5=Notiz von 5") && da.contains("8=Notiz von 8"))
            << da.join(",").toStdString();
        EXPECT_FALSE(da.contains("6="));
        for (const QString& d : da)
            EXPECT_FALSE(d.startsWith(QLatin1Char('='))) << "a blank record survived";
        // Every index file is there (a missing one is never attached, so a check of the table
        // alone would not see it) and agrees with the table.
        for (const QString& i : indexe) {
            EXPECT_TRUE(QFileInfo::exists(dp + i + ".CDX")) << i.toStdString() << " missing";
            EXPECT_FALSE(context.engine().indexInterrupted(dp + i + ".CDX")) << i.toStdString();
            EXPECT_FALSE(context.engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + i + ".CDX"))
                << i.toStdString();
        }
        EXPECT_EQ(QDir(dp).entryList({"~*", "*_IMP*", "*.BAK"}, QDir::Files | QDir::Hidden),
                  QStringList());
        EXPECT_EQ(QDir(temp).entryList({"INPERSNR*"}, QDir::Files), QStringList());
        if (!WIFSIGNALED(status) || HasFailure())
            break;
        zuletzt = n;
    }
    std::printf("[ CSV import ] kill points: %d\n", zuletzt);
    EXPECT_GT(zuletzt, 0);
}

} // namespace
