// The help: the book over a folder of pages, the help window and the F1 key.
#include "common/foundation/help/HelpBook.h"
#include "common/foundation/help/HelpKey.h"
#include "common/foundation/help/Window_HILFE.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

// Both %1 places take the title, so the head and the h1 agree. The multi-argument arg() fills all
// places in one pass, so a percent sign inside a body is not expanded again. Keywords are one
// string separated by semicolons.
void writePage(const QString& path, const QString& title, const QString& keywords,
               const QString& body)
{
    QFile f(path);
    // An ASSERT leaves only this helper: SetUp would go on with the remaining pages, and the test
    // is marked as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"de\"><head>"
                           "<meta charset=\"utf-8\"/><title>%1</title>"
                           "<meta name=\"keywords\" content=\"%2\"/></head><body><h1>%1</h1>%3"
                           "</body></html>\n")
                .arg(title, keywords, body)
                .toUtf8());
}

// A small help folder: a contents page with one nested section and three topic pages.
class HelpTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    ui::ScopedUi ui;
    // Ends with a slash, so page names are appended directly.
    QString folder;

    void SetUp() override
    {
        folder = root.file("Hilfe") + "/";
        QDir().mkpath(folder);
        // Two entries at the top level: "Erste Schritte" with two children, then "Übergabe".
        // Start.html is linked twice, by the section and by its first child. The page's own
        // keyword makes "Inhalt" an index word too.
        writePage(folder + "Inhalt.html", "Inhalt der Hilfe", "Inhalt",
                  "<ul><li><a href=\"Start.html\">Erste Schritte</a><ul>"
                  "<li><a href=\"Start.html\">Beginn</a></li>"
                  "<li><a href=\"Erfassung.html\">Punkte erfassen</a></li></ul></li>"
                  "<li><a href=\"Uebergabe.html\">Übergabe</a></li></ul>");
        writePage(folder + "Start.html", "Beginn", "Zeitraum; Anmeldung",
                  "<p>Weiter mit <a href=\"Erfassung.html\">der Erfassung</a>.</p>");
        // "Prüfer" stands on this page and on Uebergabe.html, "Punkte" only here; the search
        // checks rely on that difference.
        writePage(folder + "Erfassung.html", "Punkte erfassen", "Prüfer; Ort",
                  "<p>Jeder Prüfer vergibt Punkte.</p>");
        writePage(folder + "Uebergabe.html", "Übergabe", "Übergabe; Ohm",
                  "<p>Die Prüfer übergeben die Liste.</p>");
    }
};

TEST_F(HelpTest, BookReadsContentsIndexAndTopics)
{
    const edk::HelpBook book = edk::HelpBook::load(folder);
    ASSERT_TRUE(book.isValid());
    ASSERT_EQ(book.contents().size(), 2);
    EXPECT_EQ(book.contents()[0].title, "Erste Schritte");
    ASSERT_EQ(book.contents()[0].children.size(), 2);
    EXPECT_EQ(book.contents()[0].children[1].page, "Erfassung.html");
    EXPECT_EQ(book.contents()[1].title, "Übergabe");
    // The index gathers the keywords of all four pages: two each from the three topics and one
    // from the contents page make the seven words below.
    QStringList words;
    for (const auto& e : book.index())
        words << e.word;
    // German order: Ü with U, not after Z
    EXPECT_EQ(words,
              QStringList({"Anmeldung", "Inhalt", "Ohm", "Ort", "Prüfer", "Übergabe", "Zeitraum"}));
    // A topic is the page's file name without ".html", with blanks around it ignored. An unknown
    // or empty topic leads to the contents page, so a help request still has a page to show.
    const struct {
        const char* topic;
        const char* page;
    } topics[] = {{"Erfassung", "Erfassung.html"},
                  {" Start ", "Start.html"},
                  {"Unbekannt", "Inhalt.html"},
                  {"", "Inhalt.html"}};
    for (const auto& t : topics)
        EXPECT_EQ(book.pageForTopic(t.topic), t.page) << t.topic;
    // Case is ignored and each word must occur: Uebergabe.html has "Prüfer" but not "Punkte" and
    // drops out.
    EXPECT_EQ(book.search("prüfer PUNKTE"), QStringList({"Erfassung.html"}));
    EXPECT_EQ(book.search("Prüfer"), QStringList({"Erfassung.html", "Uebergabe.html"}));
    EXPECT_TRUE(book.search("Zeugnis").isEmpty());
    EXPECT_FALSE(edk::HelpBook::load(root.file("fehlt")).isValid());
}

TEST_F(HelpTest, WindowShowsPagesAndGoesBackAndForward)
{
    edk::HILFE_WND w(edk::HelpBook::load(folder));
    // Lets show() run and isVisible() answer true without a window appearing on the screen.
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    EXPECT_EQ(w.findChild<QTreeWidget*>("INHALT")->topLevelItemCount(), 2);
    w.showContents();
    EXPECT_EQ(w.currentPage(), "Inhalt.html");
    EXPECT_EQ(w.currentTab(), edk::HILFE_WND::Tab::Contents);
    w.showTopic("Start");
    // a link on the page is followed inside the window
    auto* page = w.findChild<QTextBrowser*>("SEITE");
    // Setting the source stands in for a click on the link. The history is now Inhalt, Start,
    // Erfassung, so one step back must reach Start.html.
    page->setSource(page->source().resolved(QUrl("Erfassung.html")));
    EXPECT_EQ(w.currentPage(), "Erfassung.html");
    auto* back = w.findChild<QPushButton*>("PSHZURUECK");
    auto* forward = w.findChild<QPushButton*>("PSHVOR");
    ASSERT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(w.currentPage(), "Start.html");
    ASSERT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(w.currentPage(), "Erfassung.html");
    QTest::mouseClick(w.findChild<QPushButton*>("PSHINHALT"), Qt::LeftButton);
    EXPECT_EQ(w.currentPage(), "Inhalt.html");
    EXPECT_TRUE(page->toPlainText().contains("Erste Schritte"));

    // the index: typing jumps to the first fitting word, Enter opens its page
    w.showIndex();
    EXPECT_EQ(w.currentTab(), edk::HILFE_WND::Tab::Index);
    auto* filter = w.findChild<QLineEdit*>("INDEXFILTER");
    // The match is at the start of the word and ignores case: "Prüfer" comes earlier in the list
    // and contains an "ü", yet "Übergabe" is chosen.
    filter->setText("ü");
    ASSERT_TRUE(w.findChild<QListWidget*>("INDEX")->currentItem());
    EXPECT_EQ(w.findChild<QListWidget*>("INDEX")->currentItem()->text(), "Übergabe");
    // The key goes to the filter field, not to the list, so the user can type and open a page
    // without changing the focus.
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(w.currentPage(), "Uebergabe.html");

    // the search lists the pages by title
    EXPECT_EQ(w.runSearch("Prüfer"), 2);
    EXPECT_EQ(w.currentTab(), edk::HILFE_WND::Tab::Search);
    auto* hits = w.findChild<QListWidget*>("TREFFER");
    ASSERT_EQ(hits->count(), 2);
    // The hit shows the title "Punkte erfassen", not the file name Erfassung.html.
    EXPECT_EQ(hits->item(0)->text(), "Punkte erfassen");
    EXPECT_EQ(w.runSearch("Zeugnis"), 0);
}

// F1 asks the control with the key for its topic, then its parents up to the window; an open
// menu answers with its highlighted item's topic.
TEST_F(HelpTest, HelpKeyOpensTheNearestTopic)
{
    // The widgets below are created later and never handed to this object, so it must notice F1 in
    // any window of the application.
    edk::HelpKey key(testsupport::context(), folder);
    QDialog dialog;
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    edk::setHelpTopic(&dialog, "Start");
    auto* layout = new QVBoxLayout(&dialog);
    auto* own = new QLineEdit;
    // Has no topic of its own, so F1 here must fall back to the dialog's "Start".
    auto* plain = new QLineEdit;
    layout->addWidget(own);
    layout->addWidget(plain);
    edk::setHelpTopic(own, "Erfassung");
    dialog.show();
    // Neither a topic nor a parent: the search up the parents ends empty and the contents page
    // opens.
    QWidget loose;
    loose.setAttribute(Qt::WA_DontShowOnScreen);
    loose.show();
    QMenu menu;
    QAction* item = menu.addAction("Übergabe");
    item->setProperty("helpContext", "Uebergabe");
    // Highlights the item without opening the menu, which is enough for F1 to find its topic.
    menu.setActiveAction(item);

    const struct {
        QWidget* target;
        const char* page;
    } cases[] = {{own, "Erfassung.html"},
                 {plain, "Start.html"},
                 {&dialog, "Start.html"},
                 {&loose, "Inhalt.html"},
                 {&menu, "Uebergabe.html"}};
    for (const auto& c : cases) {
        QTest::keyClick(c.target, Qt::Key_F1);
        ASSERT_NE(key.window(), nullptr);
        EXPECT_EQ(key.window()->currentPage(), c.page);
        EXPECT_TRUE(key.window()->isVisible());
    }
    // other keys and F1 with a modifier pass on
    const QString before = key.window()->currentPage();
    // The page shown last is Uebergabe.html, from the menu. Were one of these keys taken for F1,
    // the page would change to Erfassung.html or Start.html.
    QTest::keyClick(own, Qt::Key_F1, Qt::ControlModifier);
    QTest::keyClick(plain, Qt::Key_F2);
    EXPECT_EQ(key.window()->currentPage(), before);
    EXPECT_TRUE(ui->boxes.empty());
}

// Over a modal dialog the help window belongs to the dialog, so that it takes input while the
// dialog waits; without one it is a window of its own again, with its pages kept.
TEST_F(HelpTest, HelpWindowStaysUsableOverAModalDialog)
{
    edk::HelpKey key(testsupport::context(), folder);
    QDialog dialog;
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    edk::setHelpTopic(&dialog, "Erfassung");
    QWidget* ownerWhileModal = nullptr;
    // exec() blocks, so the key press is queued beforehand and runs inside the dialog's own event
    // loop, while the dialog is modal.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_F1);
        // A plain if, not an ASSERT: that would return from the lambda before done(), and exec()
        // would never end.
        if (key.window())
            ownerWhileModal = key.window()->parentWidget();
        dialog.done(0);
    });
    dialog.exec();
    EXPECT_EQ(ownerWhileModal, &dialog);
    // F1 from a window without a topic, after the dialog has closed, must detach the help window
    // from the dialog. As a child it would be deleted together with the dialog.
    QWidget plain;
    plain.setAttribute(Qt::WA_DontShowOnScreen);
    plain.show();
    QTest::keyClick(&plain, Qt::Key_F1);
    ASSERT_NE(key.window(), nullptr);
    EXPECT_EQ(key.window()->parentWidget(), nullptr);
    EXPECT_EQ(key.window()->currentPage(), "Inhalt.html");
    EXPECT_TRUE(key.window()->isVisible());
}

TEST_F(HelpTest, MissingPagesAreReported)
{
    edk::HelpKey key(testsupport::context(), root.file("fehlt") + "/");
    QLineEdit field;
    field.setAttribute(Qt::WA_DontShowOnScreen);
    field.show();
    QTest::keyClick(&field, Qt::Key_F1);
    // No window is created for a book without pages; the message box is the only answer, and
    // showContents() reports the failure by its result.
    EXPECT_EQ(key.window(), nullptr);
    EXPECT_TRUE(ui->shown("Hilfe", "Die Hilfe-Seiten wurden nicht gefunden"));
    EXPECT_FALSE(key.showContents(&field));
}

} // namespace
