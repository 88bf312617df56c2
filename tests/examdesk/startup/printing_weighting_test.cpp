// A weighting whose group does not add up to 100 % never produces a result: the result list,
// the CSV result export, the ESCAPE export, the ODAV export and the xHandwerk export refuse such
// a period with a box that names the group and write nothing. The sound weighting of the same
// period is the control: no entry refuses it.
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "examdesk/escape_odav/ESC_Export.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/printing/Ergebnis_CSV.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/printing/printing_fixture.h"
#include "examdesk/support/xhw_still_window.h"
#include "examdesk/xhandwerk/XHW_Export.h"
#include "support/run_context.h"

#include <QDirIterator>
#include <functional>

using namespace printingtest;

namespace
{

// Runs five result outputs over one candidate of period 2024SO, first with the sound weighting and
// then with a group of 125 %. The fixture supplies the edit that breaks the weighting and a
// listing of the test's folder. The test keeps each output as a callable in one table, so both
// rounds pass through the same calls with the same inputs. In the faulty round an entry has to
// show the box and leave the listing as it was; in the sound round only the absence of the box is
// checked.
class PrintingWeighting : public PrintingTest
{
  protected:
    // Group 1 of Teil 2: one sub-area of 100 beside the Fachgespräch of 25 makes 125 %.
    void kundenauftragBei125()
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF"), tables::Share::Exclusive);
        // The edit relies on record 2 being the one for Teil 2, so TEIL is checked before anything
        // is overwritten.
        ASSERT_TRUE(db && db->isOpen() && db->goTo(2));
        ASSERT_EQ(db->str(QStringLiteral("TEIL")).trimmed(), QStringLiteral("2"));
        ASSERT_TRUE(db->putStr(QStringLiteral("G11"), QStringLiteral("100")));
        // G12 is emptied so that no second sub-area adds to the sum: 100 from G11 and 25 from FG2
        // give the 125 % that the expected box text names.
        ASSERT_TRUE(db->putStr(QStringLiteral("G12"), QString()));
        ASSERT_TRUE(db->putStr(QStringLiteral("FG2"), QStringLiteral("25")));
        // The table is open exclusively here, so it is closed before the entries read the
        // weighting.
        EXPECT_TRUE(db->close());
    }
    // Every file below the test's folder with its size, settings files aside.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Path and size together make a new, a vanished or a resized file change the list.
            // Folders are not listed.
            const QFileInfo fi(it.next());
            if (fi.suffix() != QLatin1String("ini"))
                out << fi.filePath() + QLatin1Char(' ') + QString::number(fi.size());
        }
        // QDirIterator promises no order, so two listings can be compared only after sorting.
        out.sort();
        return out;
    }
};

} // namespace

TEST_F(PrintingWeighting, EveryResultEntryRefusesAFaultyPeriodAndWritesNothing)
{
    const int rec = kandidat(teil2(QStringLiteral("Anna Berger"), QStringLiteral("7")));
    indizieren();
    const QString exportDir = root.file(QStringLiteral("export")) + QLatin1Char('/');
    QDir().mkpath(exportDir);
    QDir().mkpath(testsupport::context().tempFolder());

    const struct Entry {
        const char* name;
        std::function<void()> run;
    } entries[] = {
        {"result list",
         [&] {
             druckInDatei(root.file(QStringLiteral("liste.pdf")));
             einzelErgebnisDrucken(rec);
         }},
        {"CSV result export",
         [&] {
             edk::Tabellenadapter db(testsupport::context());
             edk::printing::ERGEBNISEXPORT(testsupport::context(), nullptr, db,
                                           {QStringLiteral("2024SO"), true}, {});
         }},
        {"ESCAPE export",
         [&] {
             edk::escape::EscExportAuftrag a;
             a.ordner = exportDir;
             a.zeitraum = QStringLiteral("2024SO");
             a.teil2 = true;
             a.liste = {rec};
             edk::escape::ESCAPEEXPORTLAUF(testsupport::context(), nullptr, a);
         }},
        {"ODAV export",
         [&] {
             // The ODAV job gets no folder of its own here; the export folder is passed through
             // the settings, unlike the ESCAPE job, which carries it in ordner.
             testsupport::context().settings().ImExportPath = exportDir;
             edk::escape::OdavAuftrag a;
             a.zeitraum = QStringLiteral("2024SO");
             a.teil2 = true;
             a.pruefdatum = QDate(2024, 5, 31);
             a.liste = {rec};
             edk::escape::ODAVLAUF(testsupport::context(), nullptr, a);
         }},
        {"xHandwerk export",
         [&] {
             edk::Tabellenadapter db(testsupport::context());
             xhwtest::StillWindow w;
             edk::xhw::XHW_Export e(testsupport::context(), nullptr, db,
                                    edk::gradingSettings(testsupport::context()), w);
             edk::xhw::ExportAuftrag a;
             a.teil2 = true;
             a.zeitraum = QStringLiteral("2024SO");
             a.pruefTag = QDate(2024, 5, 31);
             a.pruefTagText = QStringLiteral("31.05.2024");
             a.ort = QStringLiteral("Musterstadt");
             a.liste = {rec};
             // PSHOK gets a changeable copy, so exportDir stays the same for the other entries.
             QString dir = exportDir;
             e.PSHOK(a, dir, testsupport::context().tempFolder());
         }},
    };
    const QString caption = QStringLiteral("Fehler: Gruppe 1 ist ungleich 100%");
    const QString text =
        QStringLiteral("Gruppe 1 (Kundenauftrag) (inkl. Fachgespräch) sind 125 %\r\nZeitraum "
                       "2024SO, Teil 2");
    // The sound round has to come first: kundenauftragBei125 changes the stored table and nothing
    // puts it back.
    for (const bool faulty : {false, true}) {
        if (faulty)
            kundenauftragBei125();
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(e.name) + (faulty ? " / 125 %" : " / sound"));
            // Boxes, replies and handlers left by the entry before are cleared, so that its box
            // cannot count for this one.
            ui->boxes.clear();
            ui->replies.clear();
            ui->dialogHandlers.clear();
            // Taken after the weighting was edited and anew for each entry, so neither the edit
            // nor an earlier entry's output shows up as a difference.
            const QStringList before = files();
            e.run();
            // One expectation serves both rounds: with faulty true the box must have appeared,
            // with faulty false it must not.
            EXPECT_EQ(ui->shown(caption, text), faulty) << ui->log().join("\n").toStdString();
            if (faulty) {
                EXPECT_EQ(files(), before);
            }
        }
    }
}
