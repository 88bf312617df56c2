/*
 * Edits the two lists of piece codes the ESCAPE export needs and stores them as
 * semicolon-separated texts. The thirteen input fields sit in one array, the first five for
 * Escape1 and the other eight for Escape2, and loading, defaults and saving all rely on that
 * order. Save is open only while no field is empty, and eingabe_ records unsaved input so that
 * closing can ask first. After a save the parent window reloads its lists.
 */
#include "examdesk/escape_odav/Window_ESCPARA.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_ESCPARA_WND.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace edk::escape
{

// Puts a semicolon after the last code too, so five codes split into six entries when read back;
// escape2Text has none at the end and gives exactly eight.
QString escape1Text(const QStringList& codes)
{
    QString t;
    for (const QString& c : codes)
        t += c.trimmed() + QLatin1Char(';');
    return t;
}

QString escape2Text(const QStringList& codes)
{
    QStringList t;
    for (const QString& c : codes)
        t << c.trimmed();
    return t.join(QLatin1Char(';'));
}

const QStringList& escape1Vorgabe()
{
    static const QStringList v = {"111", "112", "113", "114", "115"};
    return v;
}

const QStringList& escape2Vorgabe()
{
    static const QStringList v = {"111", "112", "211", "212", "221", "222", "231", "232"};
    return v;
}

ESCPARA_WND::ESCPARA_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(std::make_unique<Ui::ESCPARA_WND>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("ESCPARA_WND"));
    setProperty("helpContext", QStringLiteral("ESCAPE_Para"));
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->PSHSAVE->setIcon(shell::icons::SAFE());
    // The order is fixed by SETUP (0 to 4, then 5 to 12), by PSHSAVE's test for i < 5 and by the
    // joined defaults.
    felder_ = {ui_->SLE1,  ui_->SLE2,  ui_->SLE3,  ui_->SLE4,  ui_->SLE5,  ui_->SLE11, ui_->SLE12,
               ui_->SLE13, ui_->SLE14, ui_->SLE15, ui_->SLE16, ui_->SLE17, ui_->SLE18};
    for (QLineEdit* e : felder_) {
        e->setMaxLength(5);
        // The pattern also accepts an empty text, so that a field can be cleared while typing;
        // EDITCHANGE keeps Save closed meanwhile.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), e));
        e->setStyleSheet(QStringLiteral("background-color: yellow;"));
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, &ESCPARA_WND::EDITCHANGE);
        // textEdited fires for typing but not for setText, so filling the fields in code does not
        // count as input.
        connect(e, &QLineEdit::textEdited, this, [this] { eingabe_.mark(); });
    }
    connect(ui_->PSHSTANDARD, &QPushButton::clicked, this, &ESCPARA_WND::PSHSTANDARD);
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, &ESCPARA_WND::PSHSAVE);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &ESCPARA_WND::PSHCANCEL);
}

ESCPARA_WND::~ESCPARA_WND() = default;

bool ESCPARA_WND::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on like Tab.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Taking the key here also keeps Enter from pressing the dialog's default button.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ESCPARA_WND::SETUP(const QStringList& teil1, const QStringList& teil2)
{
    const auto fuellen = [this](const QStringList& codes, size_t von, size_t anzahl) {
        // An emptied list leaves its fields as they are. The limit in the loop below drops the
        // empty sixth entry of a saved Escape1.
        if (codes.isEmpty())
            return;
        for (size_t i = 0; i < anzahl && qsizetype(i) < codes.size(); ++i)
            felder_[von + i]->setText(codes.at(qsizetype(i)));
    };
    fuellen(teil1, 0, 5);
    fuellen(teil2, 5, 8);
    // Has to follow the filling: each setText that changes a field runs EDITCHANGE, which opens
    // Save once all are filled.
    ui_->PSHSAVE->setEnabled(false);
    eingabe_.clear();
    return true;
}

void ESCPARA_WND::EDITCHANGE()
{
    ui_->PSHSAVE->setEnabled(std::none_of(felder_.begin(), felder_.end(),
                                          [](QLineEdit* e) { return e->text().isEmpty(); }));
}

void ESCPARA_WND::PSHSTANDARD()
{
    const auto gefuellt = std::count_if(felder_.begin(), felder_.end(),
                                        [](QLineEdit* e) { return !e->text().isEmpty(); });
    if (gefuellt > 0 &&
        !context_.ui().askYesNo(this, QStringLiteral("Standard-Vorgaben"),
                                QString::number(gefuellt) +
                                    QStringLiteral(" Felder enthalten Werte !\r\n") +
                                    QStringLiteral("Sollen die Felder durch die Standard-Vorgaben "
                                                   "überschrieben werden ?"),
                                ui::Reply::No))
        return;
    // Five and eight defaults match the thirteen fields; with fewer, at() would run past the end
    // of the list.
    const QStringList vorgabe = escape1Vorgabe() + escape2Vorgabe();
    for (size_t i = 0; i < felder_.size(); ++i)
        felder_[i]->setText(vorgabe.at(qsizetype(i)));
    // Needed because setText does not mark the input itself.
    eingabe_.mark();
}

void ESCPARA_WND::PSHSAVE()
{
    ui_->PSHSAVE->setEnabled(false);
    QStringList t1, t2;
    for (size_t i = 0; i < felder_.size(); ++i)
        (i < 5 ? t1 : t2) << felder_[i]->text();
    if (!SAVEREGISTRY(context_, this, QStringLiteral("HKCU"), QString(),
                      {{QStringLiteral("Escape1"), escape1Text(t1)},
                       {QStringLiteral("Escape2"), escape2Text(t2)}},
                      false)) {
        ui_->PSHSAVE->setEnabled(true);
        return;
    }
    // Cleared only after a successful write, so that closing after a failed one still asks.
    eingabe_.clear();
    if (auto* b = dynamic_cast<EscParaBesitzer*>(parentWidget()))
        b->HOLEESCPARA();
}

void ESCPARA_WND::PSHCANCEL()
{
    if (!eingabe_.dropAsked(context_, this))
        return;
    // Ends through done(), because reject() leads back into this method and would never finish.
    done(QDialog::Rejected);
}

void ESCPARA_WND::reject()
{
    PSHCANCEL();
}

} // namespace edk::escape
