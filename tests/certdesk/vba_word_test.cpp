// VBA_WORD's operations as the print run and other callers use them, checked on the saved
// document with python-docx and lxml (and LibreOffice's PDF where installed).
#include "certdesk/Druckausgabe.h"
#include "certdesk/VBA_Word.h"
#include "druckausgabe_fixture.h"
#include "platform/wordproc/docx_peers.h"
#include "support/run_context.h"

#include <QImage>
#include <QJsonArray>

using namespace docs;
using edk::certdesk::VBA_WORD;

// Holds the factor at 28.34645 points a centimetre: 1.5 × 28.34645 = 42.519675 and 4 × 28.34645 =
// 113.3858. EXPECT_DOUBLE_EQ allows only a few units in the last place, so the longer quotient 72
// / 2.54 would already fail here.
TEST(DocsVbaUnits, CentimetresAndPoints)
{
    EXPECT_DOUBLE_EQ(edk::certdesk::CENTIMETERSTOPOINTS(1.5), 42.519675);
    EXPECT_DOUBLE_EQ(edk::certdesk::CENTIMETERSTOPOINTS(4.0), 113.3858);
    EXPECT_DOUBLE_EQ(edk::certdesk::POINTSTOCENTIMETERS(28.34645), 1.0);
}

TEST_F(DocsFixture, VbaSessionSaveRulesAndProtection)
{
    VBA_WORD w(testsupport::context(), nullptr, true);
    EXPECT_TRUE(ui->shown(QStringLiteral("Dokumentausgabe"), VBA_WORD::layerName()));
    EXPECT_EQ(w.DOCCOUNT(), 0);
    ASSERT_TRUE(w.DOKUMENTNEU());
    // The setter takes centimetres, the getter gives points: 4 cm are 113.3858 points or 2267.7
    // twips, rounded to 2268, which read back as 2268 / 20 = 113.4.
    w.setDEFAULTTABSTOP(4.0);
    EXPECT_NEAR(w.DEFAULTTABSTOP(), 113.4, 1e-9); // points, stored as 2268 twips
    w.TYPETEXT(QStringLiteral("Inhalt"));
    // The target exists before SAVEAS is called. A refused save has to leave three things as they
    // were: the return is false, the document keeps its name, and the file still holds "alt".
    const QString taken = root.file(QStringLiteral("da.docx"));
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alt");
    f.close();
    const QString before = w.DOKUMENTNAME();
    EXPECT_FALSE(w.SAVEAS(taken));
    EXPECT_EQ(w.DOKUMENTNAME(), before);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("alt"));
    // False does not mean a failure here: lastError stays empty, and the file saved next carries
    // the protection "comments".
    EXPECT_FALSE(w.DOKUMENTSCHUETZEN(QStringLiteral("Kennwort")));
    EXPECT_TRUE(w.lastError().isEmpty());
    const QString neu = root.file(QStringLiteral("neu.docx"));
    EXPECT_TRUE(w.SAVEAS(neu));
    EXPECT_EQ(w.DOKUMENTNAME(), "neu.docx");
    EXPECT_EQ(w.DOKUMENTNAME(true), QFileInfo(neu).absoluteFilePath());
    EXPECT_EQ(peers::docxSummary(neu)["protection"].toObject()["edit"].toString(), "comments");
    // Closing all discards unsaved changes without asking; operations then report no document.
    w.DOKUMENTALLESCHLIESSEN();
    EXPECT_EQ(w.DOCCOUNT(), 0);
    EXPECT_FALSE(w.SAVEAS(root.file(QStringLiteral("x.docx"))));
    EXPECT_FALSE(w.lastError().isEmpty());
    w.QUIT_();
    EXPECT_FALSE(w.VALID());
    // A damaged start document: the box of the layer with the reason, no layer.
    QFile bad(root.file(QStringLiteral("Start.dotm")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("kaputt");
    bad.close();
    // Emptied so that shown() can only find a box raised by the OPENWORD call that follows.
    ui->boxes.clear();
    EXPECT_EQ(edk::certdesk::OPENWORD(testsupport::context(), nullptr, bad.fileName()), nullptr);
    EXPECT_TRUE(ui->shown(QStringLiteral("Word-Information"),
                          QStringLiteral("Das Objekt 'Dokument' konnte nicht gestartet werden !")));
    // A missing start document: asked, and "No" gives no layer.
    ui->boxes.clear();
    // The answer is queued before the call, because the question comes up inside OPENWORD.
    ui->replies.push_back(ui::Reply::No);
    EXPECT_EQ(edk::certdesk::OPENWORD(testsupport::context(), nullptr,
                                      root.file(QStringLiteral("fehlt.dotm"))),
              nullptr);
    EXPECT_TRUE(ui->shown(QStringLiteral("Microsoft-Word"),
                          QStringLiteral("Soll diese Datei neu angelegt werden ?")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Microsoft-Word ist bereits aktiv !")));
}

// One document takes all the operations in turn, so each step depends on where the one before left
// the caret. The saved file is then checked as a whole.
TEST_F(DocsFixture, VbaOperationsTheRunDoesNotCallMakeAValidDocument)
{
    VBA_WORD w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.DOKUMENTNEU());
    EXPECT_NEAR(w.SEITENHOEHE(), 29.7, 0.01);
    EXPECT_NEAR(w.SEITENBREITE(), 21.0, 0.01);
    w.TRENNLINIE(QStringLiteral("Kopfzeile"));
    w.INSERTAFTER(QStringLiteral("danach"));
    w.ENTMARKIEREN();
    w.TABSTOPSCLEARALL();
    w.TABSTOPSADD(2.5, 1, 1);
    w.TYPETEXT(QStringLiteral("a\tb"));
    w.TABELLE(2, 3, 3.0);
    // Row and column count from 1, so (2, 3) is the last cell and row 3 does not exist. After both
    // calls the caret is in the first cell, where "Zelle 1" lands.
    EXPECT_TRUE(w.TABELLENZELLE(2, 3));
    EXPECT_FALSE(w.TABELLENZELLE(3, 1));
    w.TYPETEXT(QStringLiteral("Zelle 1"));
    // Moves go cell by cell and run on into the next row: 1 + 4 reaches cell 5, the middle of row
    // 2, and one step back reaches cell 4.
    w.MOVERIGHT(4);
    w.TYPETEXT(QStringLiteral("Zelle 5"));
    w.MOVELEFT(1);
    w.TYPETEXT(QStringLiteral("Zelle 4"));
    w.ENDKEY();
    w.INSERTBREAK(7);
    // The break starts page 2 with the caret at its top, hence the vertical position 0.
    EXPECT_EQ(w.SEITEAKTUELL(), 2);
    EXPECT_EQ(w.CMPOSVERT(), 0.0);
    const QString bild = root.file(QStringLiteral("bild.png"));
    QImage pixel(16, 16, QImage::Format_RGB32);
    pixel.fill(Qt::darkGreen);
    ASSERT_TRUE(pixel.save(bild));
    EXPECT_TRUE(w.ADDPICTURE(bild));
    EXPECT_FALSE(w.ADDPICTURE(root.file(QStringLiteral("fehlt.png"))));
    w.TEXTBOX(1, 100, 100, 150, 40); // leaves the whole story selected, centred
    // Gives up the selection TEXTBOX left, so that the page number and the italic text go to the
    // end instead of acting on the whole story.
    w.ENDKEY();
    w.SEITENZAHL();
    w.FONTSTYLE(VBA_WORD::ITALIC, true);
    w.TYPETEXT(QStringLiteral("kursiv"));
    const QString out = root.file(QStringLiteral("alles.docx"));
    ASSERT_TRUE(w.SAVEAS(out));
    QString raw;
    const QJsonObject s = peers::docxSummary(out, QString(), &raw);
    ASSERT_FALSE(s.isEmpty()) << raw.toStdString();
    // The picture must be tied to its part by a known relationship, and the missing one must leave
    // no reference behind.
    EXPECT_TRUE(s["unknown_rel_refs"].toArray().isEmpty());
    EXPECT_TRUE(s["dangling_targets"].toArray().isEmpty());
    EXPECT_TRUE(s["docpr_unique"].toBool());
    EXPECT_EQ(s["page_breaks"].toInt(), 1);
    const QStringList cells = peers::strings(s["cells"]);
    // The cells come row by row, so the first six are the 2 × 3 table.
    EXPECT_EQ(cells.mid(0, 6), QStringList({"Zelle 1", "", "", "Zelle 4", "Zelle 5", ""}));
    const QStringList paras = peers::strings(s["paragraphs"]);
    // InsertAfter at the caret adds to the line and ends it; the text typed next starts anew.
    EXPECT_EQ(paras[0], "Kopfzeiledanach");
    EXPECT_EQ(paras[1], "a\tb");
    if (peers::haveOffice()) {
        EXPECT_EQ(peers::pdfPages(out, root.path()), 2);
    }
}

TEST_F(DocsFixture, VbaEmbeddedDocumentIsShownByOffice)
{
    if (!peers::haveOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    VBA_WORD w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.DOKUMENTNEU());
    w.TYPETEXT(QStringLiteral("Vorher\r\n"));
    EXPECT_FALSE(w.INSERTFILEOBJECT(root.file(QStringLiteral("fehlt.docx"))));
    ASSERT_TRUE(w.INSERTFILEOBJECT(
        QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/Zeugnis.dotx")));
    const QString out = root.file(QStringLiteral("eingebettet.docx"));
    ASSERT_TRUE(w.SAVEAS(out));
    const QString text = peers::officeText(out, root.path());
    EXPECT_TRUE(text.contains(QStringLiteral("Vorher")));
    // The word was never typed here, so it can only come from the embedded document. That shows
    // LibreOffice renders its content beside the paragraph "Vorher".
    EXPECT_TRUE(text.contains(QStringLiteral("Prüfungszeugnis"))) << text.toStdString();
}
