/*
 * Shows CSV rows in a modal list, has them checked shortly after the window opens and hands the
 * selected ones to the owner. What is marked, enabled and written in the text fields is decided in
 * the model m_. Most handlers read the list's selection, pass it to m_ and let anzeigen() carry
 * the result back to the widgets. CSVVORSCHAU drives the sequence: construct, SETUP, exec, then
 * read the held-back rows from the model while the window still exists.
 */
#include "examdesk/imports/Window_IMPORT.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "examdesk/imports/Listenansicht.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_Import_wnd.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeWidget>

namespace edk::imports
{

IMPORT_WND::IMPORT_WND(RunContext& context, QWidget* owner, int pruefVerzoegerung,
                       CancelToken* abbruch)
    : QDialog(owner), context_(context), pruefVerzoegerung_(pruefVerzoegerung), abbruch_(abbruch),
      ui_(std::make_unique<Ui::Import_wnd>()), timer_(new QTimer(this))
{
    ui_->setupUi(this);
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->PSHCANCEL->setToolTip(QStringLiteral("Fenster schliessen - Beenden"));
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHOK->setToolTip(QStringLiteral("ausgewählte Daten importieren"));
    ui_->LISTVIEW1->setToolTip(QStringLiteral("Zeile kann selektiert werden"));
    ui_->LISTVIEW1->header()->setSectionsClickable(true);
    ui_->LISTVIEW1->header()->setSectionsMovable(false);
    // Mouse events arrive at the viewport, key presses at the list itself, so eventFilter has to
    // be installed on both.
    ui_->LISTVIEW1->viewport()->installEventFilter(this);
    ui_->LISTVIEW1->installEventFilter(this);
    weissHinterlegen({ui_->TXT101, ui_->TXT102, ui_->TXT103, ui_->TXT104, ui_->TXT105, ui_->MLE1});
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &IMPORT_WND::timerTick);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &IMPORT_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &IMPORT_WND::PSHCANCEL);
    connect(ui_->PSHSELEKT, &QPushButton::clicked, this, &IMPORT_WND::PSHSELEKT);
    connect(ui_->LISTVIEW1->header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { LISTVIEWCOLUMNCLICK(logical + 1); });
}

IMPORT_WND::~IMPORT_WND() = default;

bool IMPORT_WND::SETUP(const QStringList& spalten, CsvZeilen& zeilen, const QString& teil,
                       const tables::Importwerte& tabelle, std::vector<int> dateiZeilen)
{
    // The notice comes before the timer starts, so time spent reading it does not use up the delay
    // of the check.
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        QStringLiteral("Der nachfolgende Dialog ist noch in der Erprobungsphase !") + kCrLf +
            QStringLiteral("Bitte melden Sie mir umgehend auftretende Fehler."));
    if (abbruch_)
        abbruch_->reset();
    m_.setup(spalten, zeilen, teil, tabelle, std::move(dateiZeilen));
    // One column per field, head text and identifier the field name, ten characters wide.
    QTreeWidget* lv = ui_->LISTVIEW1;
    lv->setColumnCount(int(spalten.size()));
    lv->setHeaderLabels(spalten);
    // With an average character width of 7 pixels this gives 7 * 10 + 8 = 78 pixels.
    const int breite = lv->fontMetrics().averageCharWidth() * 10 + 8;
    for (int c = 0; c < spalten.size(); ++c)
        lv->setColumnWidth(c, breite);
    anzeigen();
    // The delay is in milliseconds and the check runs from the event loop, so the unchecked rows
    // are already listed when it begins.
    timer_->start(pruefVerzoegerung_);
    return true;
}

void IMPORT_WND::timerTick()
{
    timer_->stop();
    PRUEFDATEN();
}

// Refreshes the window whether or not the check succeeds, so that the model's texts and button
// states show in both cases.
bool IMPORT_WND::PRUEFDATEN()
{
    const bool ok = m_.pruefen();
    anzeigen();
    return ok;
}

void IMPORT_WND::PSHSELEKT()
{
    m_.umschalten();
    anzeigen();
}

void IMPORT_WND::PSHOK()
{
    const CsvZeilen gewaehlt = m_.ausgewaehlt(auswahl());
    // The rows go to the parent widget, which must also implement CsvDatenEmpfaenger; the cast
    // yields null for a missing parent as well as for an unsuitable one.
    auto* empfaenger = dynamic_cast<CsvDatenEmpfaenger*>(parentWidget());
    if (!empfaenger) {
        // Without an owner that takes the rows nothing can be imported: end as cancelled.
        done(Abbrechen);
        return;
    }
    // Handed over before done(), so the owner has the rows by the time exec returns.
    empfaenger->CSVDATEN(gewaehlt);
    done(Ausfuehren);
}

void IMPORT_WND::PSHCANCEL()
{
    if (abbruch_)
        abbruch_->reset();
    // A check that is still pending must not start once the window has been cancelled.
    timer_->stop();
    done(Abbrechen);
}

// Qt calls this for Escape and for closing by the title bar, so both take the same path as the
// cancel button. PSHCANCEL ends with done() and not with reject(), which would call itself
// endlessly.
void IMPORT_WND::reject()
{
    PSHCANCEL();
}

// Takes the column counted from 1; the header's index 0 arrives as 1.
void IMPORT_WND::LISTVIEWCOLUMNCLICK(int spalte)
{
    m_.spaltenKlick(spalte, auswahl());
    anzeigen();
}

void IMPORT_WND::LISTVIEWMOUSEBUTTONDOWN()
{
    if (m_.anzahl() == 0)
        return;
    if (!m_.klick(auswahl()))
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
    // Also runs after a refused click, putting the list back to the marking held in the model.
    anzeigen();
}

bool IMPORT_WND::eventFilter(QObject* obj, QEvent* e)
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    if (obj == lv->viewport() && e->type() == QEvent::MouseButtonRelease) {
        // The list settles its selection after this filter; read it once it has.
        QTimer::singleShot(0, this, &IMPORT_WND::LISTVIEWMOUSEBUTTONDOWN);
    } else if (obj == lv && e->type() == QEvent::KeyPress) {
        // Keys without a case of their own still reach the model, as Andere.
        Taste t = Taste::Andere;
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Down:
            t = Taste::Runter;
            break;
        case Qt::Key_Up:
            t = Taste::Hoch;
            break;
        case Qt::Key_PageDown:
            t = Taste::BildRunter;
            break;
        case Qt::Key_PageUp:
            t = Taste::BildHoch;
            break;
        case Qt::Key_End:
            t = Taste::Ende;
            break;
        case Qt::Key_Home:
            t = Taste::Anfang;
            break;
        default:
            break;
        }
        const QModelIndex oben = lv->indexAt(QPoint(1, 1));
        // sizeHintForRow gives -1 for an empty list; the lower bound of 1 keeps the division below
        // valid.
        const int zeilenHoehe = std::max(1, lv->sizeHintForRow(0));
        // Whole lines per page: a viewport of 300 pixels with lines of 17 gives 17.
        const int k = std::max(1, lv->viewport()->height() / zeilenHoehe);
        // The filter runs before the list handles the key, so auswahl() is still the selection
        // before the move. The top line is passed counted from 1.
        m_.taste(t, auswahl(), k, oben.isValid() ? oben.row() + 1 : 1);
        // Only these two fields are set; anzeigen() would also reset the selection while the list
        // has yet to process the key.
        ui_->TXT104->setText(m_.txt104);
        ui_->TXT105->setText(m_.txt105);
    }
    return QDialog::eventFilter(obj, e);
}

void IMPORT_WND::FILLLISTVIEW()
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    // After a sort the lines move to their rows' new places; made anew they would cost a text
    // per cell again.
    if (!m_.umordnung.empty() && m_.umordnung.size() == size_t(lv->topLevelItemCount())) {
        // Marks belong to the old positions; anzeigen() sets them again from m_.markiert after the
        // refill.
        lv->selectionModel()->clear();
        // Takes the items out without deleting them, so every one must go back in. umordnung
        // therefore has to name each old index exactly once: {2, 0, 1} puts the former third line
        // first, then the former first and second.
        const QList<QTreeWidgetItem*> alt = lv->invisibleRootItem()->takeChildren();
        QList<QTreeWidgetItem*> neu;
        neu.reserve(alt.size());
        for (size_t n : m_.umordnung)
            neu << alt[qsizetype(n)];
        lv->addTopLevelItems(neu);
        m_.umordnung.clear();
        m_.listeNeu = false;
        return;
    }
    // An order whose length does not match the list is dropped, and the lines are built anew from
    // the model's rows.
    m_.umordnung.clear();
    lv->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_.zeilen().size()));
    for (const CsvZeile& z : m_.zeilen()) {
        QStringList texte;
        for (const QVariant& v : z)
            texte << zellenText(v);
        items << new QTreeWidgetItem(texte);
    }
    lv->addTopLevelItems(items);
    m_.listeNeu = false;
}

void IMPORT_WND::anzeigen()
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    // The refill has to precede marking and scrolling, since both address lines by their position
    // in the new list.
    if (m_.listeNeu)
        FILLLISTVIEW();
    waehleZeilen(lv, m_.markiert);
    // sichtbar counts from 1, with 0 meaning no request. It is cleared after scrolling, so later
    // refreshes leave the scroll position alone.
    if (m_.sichtbar > 0 && m_.sichtbar <= lv->topLevelItemCount()) {
        lv->scrollToItem(lv->topLevelItem(m_.sichtbar - 1), QAbstractItemView::EnsureVisible);
        m_.sichtbar = 0;
    }
    ui_->PSHOK->setEnabled(m_.okAktiv);
    ui_->PSHSELEKT->setEnabled(m_.selektAktiv);
    ui_->PSHSELEKT->setText(m_.selektText);
    ui_->MLE1->setPlainText(m_.mle1);
    setzeTexte({ui_->TXT101, ui_->TXT102, ui_->TXT103, ui_->TXT104, ui_->TXT105},
               {m_.txt101, m_.txt102, m_.txt103, m_.txt104, m_.txt105});
    lv->setFocus();
}

// One flag per line of the list, in display order.
std::vector<bool> IMPORT_WND::auswahl() const
{
    return gewaehlteZeilen(ui_->LISTVIEW1, size_t(ui_->LISTVIEW1->topLevelItemCount()));
}

// Returns Ausfuehren only when the rows were handed over; every other ending becomes Abbrechen and
// leaves zurueckgehalten and liste untouched. Both pointers, like abbruch, may be null.
int CSVVORSCHAU(RunContext& context, QWidget* owner, const QStringList& spalten, CsvZeilen& zeilen,
                const QString& teil, const tables::Importwerte& tabelle, int pruefVerzoegerung,
                CancelToken* abbruch, QString* zurueckgehalten, Zurueckgehaltene* liste,
                std::vector<int> dateiZeilen)
{
    IMPORT_WND w(context, owner, pruefVerzoegerung, abbruch);
    if (!w.SETUP(spalten, zeilen, teil, tabelle, std::move(dateiZeilen)))
        return IMPORT_WND::Abbrechen;
    const int r = context.ui().exec(w);
    if (r != IMPORT_WND::Ausfuehren)
        return IMPORT_WND::Abbrechen;
    if (zurueckgehalten)
        *zurueckgehalten = w.modell().zurueckText;
    if (liste)
        *liste = w.modell().zurueckListe;
    return r;
}

} // namespace edk::imports
