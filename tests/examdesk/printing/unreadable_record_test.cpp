// The prints and exports that walk the candidates: the result CSV, the report sheet, the result
// list and the pupil list. A candidate whose record cannot be read (once or for good) is no
// deleted candidate: each run stops on it with a box that names the record and its table, and
// nothing goes out (no PDF, no CSV file left in part) rather than a paper without him.
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "examdesk/printing/Berichtsbogen.h"
#include "examdesk/printing/Ergebnis_CSV.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/printing/Prueflingsliste.h"
#include "printing_fixture.h"
#include "support/run_context.h"
#include "support/seek_fault_engine.h"

#include <QDirIterator>
#include <functional>
#include <optional>

using namespace printingtest;

namespace
{

class UnreadableRecord : public PrintingTest
{
  protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        for (const char* name : {"Anna", "Bert", "Carl"}) {
            Fields k = teil2(QLatin1String(name), QString::number(kandidaten.size() + 1));
            k["JAHR"] = "2024SO";
            kandidaten << kandidat(k);
        }
    }
    // The CSV files anywhere under the test's folder (temp folder and data path).
    QStringList csvDateien() const
    {
        QStringList out;
        QDirIterator it(root.path(), {QStringLiteral("*.csv"), QStringLiteral("*.CSV")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }
    QList<int> kandidaten;
};

} // namespace

TEST_F(UnreadableRecord, APrintOrExportStopsOnTheRecordNamingItAndNothingGoesOut)
{
    edk::RunContext& context = testsupport::context();
    const QString pdf = root.file(QStringLiteral("ausgabe.pdf"));
    const struct {
        const char* run;
        std::function<bool()> go; // true: the output went out
    } runs[] = {
        {"result CSV",
         [&] {
             edk::Tabellenadapter db(context);
             edk::printing::CsvAuftrag a;
             a.zeitraum = QStringLiteral("2024SO");
             a.teil2 = true;
             const edk::printing::CsvErgebnis r =
                 edk::printing::ERGEBNISEXPORT(context, nullptr, db, a, {}, nullptr);
             EXPECT_EQ(r.ok, !r.datei.isEmpty());
             return r.ok;
         }},
        {"report sheet",
         [&] {
             druckInDatei(pdf);
             edk::printing::BerichtAuftrag a;
             a.zeitraum = QStringLiteral("2024SO");
             a.teil2 = true;
             a.uebersicht = true;
             a.druckdatum = QDate(2024, 5, 3);
             a.anzahl = int(kandidaten.size());
             a.liste = kandidaten;
             return edk::printing::BERICHTSBOGEN(context, nullptr, a).ausgegeben;
         }},
        {"result list",
         [&] {
             druckInDatei(pdf);
             edk::Tabellenadapter db(context);
             edk::printing::Ergebnisliste l(context, nullptr, db);
             edk::printing::Listenauftrag a;
             a.zeitraum = QStringLiteral("2024SO");
             a.teil2 = true;
             a.liste = kandidaten;
             a.druckdatum = QDate(2024, 5, 3);
             return l.DRUCKLISTE(a).ausgegeben;
         }},
        {"pupil list",
         [&] {
             druckInDatei(pdf);
             edk::printing::Prueflingsliste l(context, nullptr);
             edk::printing::PListeAuftrag a;
             a.druckdatum = QDate(2024, 5, 3);
             return l.PSHDRUCK(a).ausgegeben;
         }},
        {"pupil list's ranking",
         [&] {
             druckInDatei(pdf);
             edk::printing::Prueflingsliste l(context, nullptr);
             edk::printing::PListeAuftrag a;
             a.sortierung = edk::printing::PListeAuftrag::Sortierung::Rangfolge;
             a.druckdatum = QDate(2024, 5, 3);
             return l.PSHDRUCK(a).ausgegeben;
         }},
    };
    for (const auto& r : runs)
        for (const testsupport::ReadFaultCase& c : testsupport::readFaults(2)) {
            if (c.fault.kind != testsupport::Fault::Read)
                continue; // these runs take no step through an order
            SCOPED_TRACE(std::string(r.run) + ", " + c.what);
            tables::DATABASECLOSE(context);
            QFile::remove(pdf);
            ui->boxes.clear();
            ui->dialogHandlers.clear();
            std::optional<testsupport::SeekFaultEngine> fault;
            testsupport::underFault(fault, context, c, {});
            EXPECT_FALSE(r.go());
            const bool failed = fault->failed();
            fault.reset();
            tables::DATABASECLOSE(context);
            EXPECT_TRUE(failed) << "the run never read record 2";
            EXPECT_TRUE(std::any_of(ui->boxes.begin(), ui->boxes.end(), [&](const auto& b) {
                return b.text.contains(QStringLiteral("Der Datensatz 2 der Tabelle ")) &&
                       b.text.contains(QStringLiteral("PRUEFUNG.DBF kann nicht gelesen werden"));
            })) << log().toStdString();
            EXPECT_FALSE(QFileInfo::exists(pdf)) << "a paper without the record went out";
            EXPECT_TRUE(csvDateien().isEmpty()) << csvDateien().join(' ').toStdString();
        }
    // The same runs over readable records go out whole: the fault, not the runs, stopped them.
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.run) + ", all readable");
        QFile::remove(pdf);
        ui->boxes.clear();
        ui->dialogHandlers.clear();
        EXPECT_TRUE(r.go()) << log().toStdString();
        tables::DATABASECLOSE(context);
        if (QByteArray(r.run) != "result CSV") {
            EXPECT_TRUE(QFileInfo::exists(pdf)) << log().toStdString();
        }
    }
}
