// Every export of the program run with nothing to export: the CSV result export, the export of
// listed candidates into a hand-over folder, the ODAV and ESCAPE exports, the xHandwerk export and
// the group list. Each says so in one box and hands out no file: no empty file, no file without a
// candidate, no working file, no folder. Where the run looked at candidates and handed none over,
// the protocol that names each one's reason stays (it is no export and never empty).
#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Export.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/escape_odav/ESC_Export.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/escape_odav/escape_fixture.h"
#include "examdesk/groups/GroupListExport.h"
#include "examdesk/printing/Ergebnis_CSV.h"
#include "examdesk/support/xhw_still_window.h"
#include "examdesk/xhandwerk/XHW_Export.h"
#include "support/file_tree.h"
#include "support/run_context.h"
#include "ui_OUT_ODAV_WND.h"

#include <functional>

using namespace edk;

namespace
{

class NothingToExport : public escapetest::EscapeTest
{
  protected:
    void SetUp() override
    {
        EscapeTest::SetUp();
        now.reset();
        now = std::make_unique<ScopedJetzt>(QDateTime(QDate(2024, 6, 3), QTime(9, 30, 0)));
        makeTable(table(QStringLiteral("2024SO")), standardRecords());
        // One candidate of the period without points; a second one whose record is gone.
        stored({{{"PNR", "01"},
                 {"NAME", "Ohne, Punkte"},
                 {"AVNR", "4711"},
                 {"PERSNR", "8000_1"},
                 {"JAHR", "2024SO"},
                 {"VERSION", "VO2021"},
                 {"BERUF", "1"}},
                {{"PNR", "02"},
                 {"NAME", "Weg, Willi"},
                 {"AVNR", "4712"},
                 {"JAHR", "2024SO"},
                 {"VERSION", "VO2021"},
                 {"BERUF", "1"}}});
        // A period whose weighting table holds no record, with its task-table folder.
        makeTable(table(QStringLiteral("2023WI")), {});
        QDir().mkpath(dp + QStringLiteral("2023WI/Tabellen/1_EnGeb"));
        QFile liesmich(dp + QStringLiteral("2023WI/Tabellen/1_EnGeb/Liesmich.Txt"));
        ASSERT_TRUE(liesmich.open(QIODevice::WriteOnly));
        liesmich.close();
        handover = root.path() + QStringLiteral("/Uebergabe/");
        QDir().mkpath(handover);
    }

    // The list row of record 2, whose record is then deleted.
    candidates::ListenZeile goneRow()
    {
        candidates::ListenZeile row;
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        EXPECT_TRUE(db && db->isOpen() && db->goTo(2));
        if (!db || !db->isOpen())
            return row;
        row = candidates::listenZeile(testsupport::context(), *db, false);
        EXPECT_TRUE(db->deleteRecord());
        EXPECT_TRUE(db->close());
        return row;
    }

    QString handover; // the folder the candidates' export is pointed at
};

TEST_F(NothingToExport, EveryExportSaysSoInOneBoxAndHandsOutNoFile)
{
    RunContext& context = testsupport::context();
    const candidates::ListenZeile gone = goneRow();
    xhwtest::StillWindow xhwWindow;
    struct Case {
        const char* what;
        std::function<void()> run;
        // The one protocol that may stay: it names every candidate's reason (empty: none).
        QString protocol;
    };
    const auto odav = [&](std::vector<int> liste) {
        escape::OdavAuftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.pruefdatum = QDate(2024, 5, 30);
        a.liste = std::move(liste);
        (void)escape::ODAVLAUF(context, nullptr, a);
    };
    const auto xhandwerk = [&](std::vector<int> liste) {
        Tabellenadapter db(context, nullptr);
        xhw::XHW_Export run(context, nullptr, db, gradingSettings(context), xhwWindow);
        xhw::ExportAuftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.pruefTag = QDate(2024, 5, 30);
        a.pruefTagText = QStringLiteral("30.05.2024");
        a.ort = QStringLiteral("Musterstadt");
        a.liste = std::move(liste);
        QString pfad = ordner;
        run.PSHOK(a, pfad, context.tempFolder());
    };
    const std::vector<Case> cases = {
        {"the CSV result export of a part without a candidate",
         [&] {
             printing::CsvAuftrag a;
             a.zeitraum = QStringLiteral("2024SO");
             a.teil2 = true;
             Tabellenadapter db(context, nullptr);
             const printing::CsvErgebnis r = printing::ERGEBNISEXPORT(context, nullptr, db, a);
             EXPECT_FALSE(r.ok);
             EXPECT_TRUE(r.datei.isEmpty());
         },
         {}},
        {"the candidates' export of a list whose records are gone",
         [&] {
             const candidates::ExportErgebnis r = candidates::auslagern(
                 context, nullptr, nullptr, {gone}, QStringLiteral("AUS_ALLE_T1"), handover,
                 QDateTime(QDate(2024, 6, 3), QTime(9, 30)));
             EXPECT_FALSE(r.gelaufen);
         },
         {}},
        {"the ODAV export of an empty list", [&] { odav({}); }, {}},
        {"the ODAV export of a candidate without points", [&] { odav({1}); },
         QStringLiteral("temp/Prot_ODAV_EXP_20240603_093000.TXT")},
        {"the ODAV window's export of a candidate without points",
         [&] {
             escape::OUT_ODAV_WND w(context, nullptr);
             ASSERT_TRUE(w.SETUP());
             w.form().DTP1->setDate(QDate(2024, 1, 1));
             ASSERT_TRUE(w.form().PSHOK->isEnabled());
             w.form().PSHOK->click();
             EXPECT_TRUE(w.form().PSHOK->isEnabled());
             EXPECT_TRUE(w.form().PSHPROT->isEnabled());
         },
         QStringLiteral("temp/Prot_ODAV_EXP_20240603_093000.TXT")},
        {"the ESCAPE export of a candidate without a result",
         [&] {
             escape::EscExportAuftrag a;
             a.ordner = ordner;
             a.zeitraum = QStringLiteral("2024SO");
             a.liste = {1};
             a.para1 = QStringList{"111", "112", "113", "114", "115"};
             a.para2 = QStringList{"111", "112", "211", "212", "221", "222", "231", "232"};
             const escape::EscExportErgebnis r = escape::ESCAPEEXPORTLAUF(context, nullptr, a);
             EXPECT_FALSE(r.gestartet);
             EXPECT_FALSE(r.fertig);
         },
         {}},
        {"the xHandwerk export of an empty list", [&] { xhandwerk({}); }, {}},
        {"the xHandwerk export of a candidate without points", [&] { xhandwerk({1}); },
         QStringLiteral("tausch/Exportprotokoll_2024SO_Teil1_20240603_093000.TXT")},
        {"the group list of a weighting table without a record",
         [&] {
             const groups::ConfigContext ctx{context, nullptr, ui.get(), context.engine(), dp};
             ui->replies = {ui::Reply::Yes};
             EXPECT_TRUE(
                 groups::GroupListExport(ctx)
                     .run(QStringLiteral("2023WI"), QDateTime(QDate(2024, 6, 3), QTime(9, 30)))
                     .isEmpty());
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tables::DATABASECLOSE(context);
        const auto before = testsupport::treeOf(root.str());
        ui->boxes.clear();
        c.run();
        tables::DATABASECLOSE(context);
        // One box, apart from the group list's question before it.
        QStringList told;
        for (const auto& b : ui->boxes)
            if (b.caption != QLatin1String("Anfrage"))
                told << b.caption + QStringLiteral(": ") + b.text;
        EXPECT_EQ(told.size(), 1) << ui->log().join('\n').toStdString();
        const QString box = told.value(0);
        EXPECT_TRUE(box.startsWith(QStringLiteral("Keine Ausgabe: "))) << box.toStdString();
        EXPECT_TRUE(box.endsWith(QStringLiteral("Es wurde nichts ausgegeben.")));
        // Nothing new below the test's folder but the protocol that names the reasons.
        const auto after = testsupport::treeOf(root.str());
        QStringList neu;
        for (const auto& [path, content] : after)
            if (!before.count(path))
                neu << QString::fromStdString(path);
        const QStringList want = c.protocol.isEmpty() ? QStringList{} : QStringList{c.protocol};
        EXPECT_EQ(neu, want) << neu.join('\n').toStdString();
        for (const QString& p : neu) {
            EXPECT_FALSE(after.at(p.toStdString()).empty()) << p.toStdString();
            // the box names the protocol
            EXPECT_TRUE(box.contains(QDir::cleanPath(root.path() + "/" + p))) << box.toStdString();
            QFile::remove(root.path() + "/" + p);
        }
    }
}

} // namespace
