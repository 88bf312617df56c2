// The xHandwerk import tests' set-up: an exchange and a program folder inside the test's folder,
// the converter's style sheet, a real candidate table, and the fixture files.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/groups_fixture.h"
#include "examdesk/xhandwerk/Window_IN_XHW.h"
#include "support/run_context.h"
#include "ui_BUE_In_wnd.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

namespace xhwtest
{

using namespace edk;
using namespace edk::xhw;

inline const QString kFix = QStringLiteral(EDK_FIXTURES "/xhandwerk/");

inline QByteArray utf8File(const QString& name)
{
    return groupstest::readAll(kFix + name);
}

class XhwImport : public groupstest::GroupsTest
{
  protected:
    void SetUp() override
    {
        GroupsTest::SetUp();
        exchange = root.path() + QStringLiteral("/tausch/");
        QDir().mkpath(exchange);
        testsupport::context().settings().ImExportPath = exchange;
        // The program folder holds the converter's style sheet.
        programm = root.path() + QStringLiteral("/programm/");
        QDir().mkpath(programm);
        altProgramm_ = testsupport::context().PROGRAMMPFAD;
        testsupport::context().PROGRAMMPFAD = programm;
        ASSERT_TRUE(
            tables::DAT_CREATE(testsupport::context(), nullptr, dp + QStringLiteral("PRUEFUNG")));
        makeTable(table(QStringLiteral("2024SO")), standardRecords());
    }
    void TearDown() override
    {
        testsupport::context().PROGRAMMPFAD = altProgramm_;
        tables::DATABASECLOSE(testsupport::context());
        GroupsTest::TearDown();
    }

    void stored(const std::vector<groupstest::Fields>& records)
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (const groupstest::Fields& rec : records) {
            ASSERT_TRUE(db->appendBlank());
            for (const auto& [k, v] : rec)
                ASSERT_TRUE(db->putStr(k, v)) << k.toStdString();
        }
        ASSERT_TRUE(db->createIndex(dp + "INAVNR.CDX", "AVNR", {}));
        EXPECT_TRUE(db->close());
    }

    QString copy(const QString& name)
    {
        QFile::remove(exchange + name);
        QFile::copy(kFix + name, exchange + name);
        return exchange + name;
    }

    // An empty candidate table again, and no box seen yet.
    void neuerBestand()
    {
        tables::DATABASECLOSE(testsupport::context());
        for (const QString& alt : QDir(dp).entryList({"PRUEFUNG.*", "IN*.*"}, QDir::Files))
            QFile::remove(dp + alt);
        ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, dp + "PRUEFUNG"));
        stored({});
        ui->boxes.clear();
    }

    // The program folder's style sheet copies the announcement's whole text into a surname, so
    // that whatever the converter read of the file shows in its result.
    void textKopierendeStilvorlage()
    {
        QFile xsl(programm + "karno.xsl");
        ASSERT_TRUE(xsl.open(QIODevice::WriteOnly | QIODevice::Truncate));
        xsl.write("<xsl:stylesheet version=\"1.0\" "
                  "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                  "<xsl:output encoding=\"UTF-8\"/>"
                  "<xsl:template match=\"/\"><Teilnehmerliste><Teilnahme><Pruefling><Nachname>"
                  "<xsl:value-of select=\".\"/></Nachname></Pruefling></Teilnahme>"
                  "</Teilnehmerliste></xsl:template></xsl:stylesheet>");
    }

    // The announcement `meldung` is refused with a box "Fehler" that holds `befund`, by the
    // converter step and by the window, and no converter result is left.
    void wederSchrittNochFensterKonvertiert(const QString& meldung, const char* befund)
    {
        EXPECT_FALSE(XMLKONVERT(testsupport::context(), nullptr,
                                QString::fromLatin1(kJavaBatVorgabe), exchange, meldung));
        EXPECT_TRUE(ui->shown("Fehler", befund)) << ui->log().join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(exchange + "Import.xml"));
        ui->boxes.clear();
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(meldung);
        EXPECT_TRUE(ui->shown("Fehler", befund));
        EXPECT_FALSE(ui->shown("Hinweis", "muss für den Import konvertiert werden"));
        EXPECT_FALSE(QFileInfo::exists(exchange + "Import.xml"));
        EXPECT_FALSE(w.form().PSHOK->isEnabled());
    }

    // Writes `name` in the exchange folder; its path.
    QString schreibe(const QString& name, const QByteArray& inhalt)
    {
        QFile out(exchange + name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(inhalt);
        return exchange + name;
    }

    // Runs the import window over the file `datei`, which it must accept; its protocol's text.
    QString importiere(const QString& datei, candidates::Services* dienste = nullptr)
    {
        BUE_IN_WND w(testsupport::context(), nullptr, dienste);
        EXPECT_TRUE(w.SETUP());
        w.PSHDATEI(datei);
        EXPECT_TRUE(w.form().PSHOK->isEnabled()) << ui->log().join('\n').toStdString();
        w.PSHOK();
        return QString::fromLatin1(groupstest::readAll(w.protokoll()));
    }

    QJsonObject byAvnr(const QJsonArray& recs, const QString& avnr)
    {
        for (const QJsonValue& v : recs)
            if (v.toObject().value("AVNR").toString().trimmed() == avnr)
                return v.toObject();
        return {};
    }

    QString exchange;
    QString programm; // the program folder of the run

  private:
    QString altProgramm_;
};

} // namespace xhwtest
