/*
 * Carries the import settings between ImportVorgaben and the widgets: zeigen fills them, lesen
 * reads them back. Year 0 of the first period means open, held in the picker as its minimum date
 * under a special text. Season captions follow user clicks once jahreszeitenKoppeln has run.
 */
#include "examdesk/imports/Importfelder.h"

#include "common/foundation/Datumsfeld.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalBlocker>

namespace edk::imports
{

namespace
{

QString jahreszeit(bool winter)
{
    return winter ? QStringLiteral("WINTER [S]") : QStringLiteral("SOMMER [W]");
}

// An open year shows "----": the picker stands one below the lowest year it offers then, three
// years before `bezug`, so one step up gives a year a Teil 1 usually lies in.
const QString kOffen = QStringLiteral("----");

bool jahrOffen(const QDateEdit& d)
{
    // Both tests count: the special text stays set after the user steps up to a real year.
    return d.specialValueText() == kOffen && d.date() == d.minimumDate();
}

void jahrZeigen(QDateEdit& d, int jahr, int bezug)
{
    if (jahr == 0) {
        // With `bezug` 2025 the minimum is 01.01.2022, shown as "----"; one step up gives 2023.
        d.setMinimumDate(QDate(bezug - 3, 1, 1));
        d.setSpecialValueText(kOffen);
        datumSetzen(d, d.minimumDate());
        return;
    }
    d.setSpecialValueText({});
    // Lifted before the date is set, since a minimum left from an open year would bar earlier
    // years.
    d.clearMinimumDate();
    datumSetzen(d, QDate(jahr, 1, 1));
}

} // namespace

void Importfelder::jahreszeitenKoppeln() const
{
    for (QCheckBox* c : {chk3, chk4})
        QObject::connect(c, &QCheckBox::clicked, c, [c](bool an) { c->setText(jahreszeit(an)); });
}

void Importfelder::lesen(ImportVorgaben& v) const
{
    v.automatisch = chk1->isChecked();
    v.sle1 = sle1->text();
    v.sle5 = sle5->text();
    v.zusatz = sle2->text();
    v.zeitraeume.jahr1 = jahrOffen(*dtp3) ? 0 : dtp3->date().year();
    v.zeitraeume.winter1 = chk3->isChecked();
    v.zeitraeume.jahr2 = dtp4->date().year();
    v.zeitraeume.winter2 = chk4->isChecked();
}

void Importfelder::zeigen(const ImportVorgaben& v, bool frei) const
{
    chk1->setChecked(v.automatisch);
    sle1->setText(v.sle1);
    sle1->setEnabled(frei && v.automatisch);
    sle5->setText(v.sle5);
    sle2->setText(v.zusatz);
    const QSignalBlocker still3(dtp3), still4(dtp4);
    jahrZeigen(*dtp3, v.zeitraeume.jahr1, v.zeitraeume.jahr2);
    datumSetzen(*dtp4, QDate(v.zeitraeume.jahr2, 1, 1));
    chk3->setChecked(v.zeitraeume.winter1);
    chk4->setChecked(v.zeitraeume.winter2);
    // setChecked does not emit clicked, so the captions are set here.
    chk3->setText(jahreszeit(v.zeitraeume.winter1));
    chk4->setText(jahreszeit(v.zeitraeume.winter2));
    // sle1 is absent because it also depends on `automatisch`.
    for (QWidget* w : std::initializer_list<QWidget*>{chk1, chk3, chk4, sle2, sle5, dtp3, dtp4})
        w->setEnabled(frei);
}

} // namespace edk::imports
