// The birth-date rule in the xHandwerk import: the cases of geburtsdaten_faelle.h, one participant
// each in a file the test writes itself, through the real window; a participant whose birth date
// the rule refuses is held back and named in the protocol, the others keep their date. The table
// is read back with Debian's dbfread.
#include "examdesk/support/geburtsdaten_faelle.h"
#include "import_fixture.h"

#include <QPushButton>

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;
using geburtstest::faelle;

namespace
{
// A contract number of the form the xHandwerk files give.
QString avnr(size_t i)
{
    return QStringLiteral("AV99") + geburtstest::avnr(i);
}
} // namespace

TEST_F(XhwImport, TheBirthDateRuleHoldsInTheImport)
{
    stored({});
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Teilnehmerliste>\n"
                     "<Teilnahme jahr=\"2024\" zeitraum=\"Sommer\" zeitpunkt=\"GP/AP\">\n";
    for (size_t i = 0; i < faelle().size(); ++i)
        xml += "<Pruefling><Ausbildungsnummer>" + avnr(i).toUtf8() +
               "</Ausbildungsnummer><Nachname>Geburt</Nachname><Vorname>Nr" +
               QByteArray::number(qulonglong(i)) + "</Vorname><Geburtsdatum>" + faelle()[i].text +
               "</Geburtsdatum></Pruefling>\n";
    xml += "</Teilnahme>\n</Teilnehmerliste>\n";
    BUE_IN_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(schreibe("geburt.xml", xml));
    ASSERT_TRUE(w.form().PSHOK->isEnabled()) << ui->log().join('\n').toStdString();
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    for (size_t i = 0; i < faelle().size(); ++i) {
        const geburtstest::Fall& f = faelle()[i];
        SCOPED_TRACE(f.text);
        const QJsonObject r = byAvnr(recs, avnr(i));
        if (f.gespeichert) {
            EXPECT_EQ(r.value("GEBDATUM").toString(), QString::fromLatin1(f.gespeichert))
                << log.toStdString();
        } else {
            EXPECT_TRUE(r.isEmpty()) << r.value("GEBDATUM").toString().toStdString();
            EXPECT_TRUE(log.contains("Prüfling mit AVNR >" + avnr(i) + "<")) << log.toStdString();
        }
    }
}
