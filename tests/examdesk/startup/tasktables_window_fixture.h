// The batch capture window offscreen on a stand-in capture window and page, shown and active,
// with the helpers its tests type, drop and pump with.
#pragma once

#include "examdesk/support/aufgabentabelle_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

using namespace edk::groups;
using tasktest::kKey;
using tasktest::StubErfassung;
using tasktest::TaskTest;

namespace tasktablestest
{

inline void pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Types `text` into the field and leaves it with Tab (or Enter, which moves on the same way).
inline void tippe(QLineEdit* e, const QString& text, Qt::Key key = Qt::Key_Tab)
{
    e->setFocus();
    pump();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, key);
    pump();
}

// Drags `files` onto `target` and lets the window take the drop, as the mouse does.
inline void dropFiles(QWidget* target, const QStringList& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent ev(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &ev);
    pump();
}

inline QStringList spalte(const Zeilen& z, int c)
{
    QStringList out;
    for (const Zeile& r : z)
        out << r[c];
    return out;
}

} // namespace tasktablestest

using namespace tasktablestest;

class TasktablesWindow : public TaskTest
{
  protected:
    StubErfassung erf;
    std::unique_ptr<SLEGRP_WND> w;

    // The window on the page for row `field`, shown and active, with a new table of `n` tasks.
    void oeffne(const QString& field = "SLE1", int n = 0)
    {
        w = std::make_unique<SLEGRP_WND>(testsupport::context(), testsupport::merkwerte(),
                                         erf.seite);
        ASSERT_TRUE(w->SETUP(erf.seite, field));
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        if (n > 0) {
            w->sle(5)->setText(QString::number(n));
            w->TABELLECREATE(nullptr);
            pump();
        }
    }
    void TearDown() override
    {
        if (w)
            w->hide();
        w.reset();
        TaskTest::TearDown();
    }
};
