#include "common/foundation/dialogs/START_WND.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/dialogs/dialog_farben.h"
#include "ui_START_WND.h"

#include <QFile>
#include <QStringDecoder>
#include <QStyle>

namespace edk
{

namespace
{

// The hints file is a plain text file; older copies are ANSI (Windows-1252), newer ones UTF-8.
QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return fromAnsi(bytes); // Windows-1252
}

} // namespace

START_WND::START_WND(edk::RunContext& context, QWidget* oOwner)
    : QDialog(oOwner), context_(context), ui_(new Ui::START_WND)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("START_WND"));
    setModal(true);
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui_->CHK1->setChecked(false);
    dialogs::hintergrund(ui_->ODCMLE1, context_.PINSEL_WEISS);
    connect(ui_->OCCPSHCANCEL, &QPushButton::clicked, this, &START_WND::PSHCANCEL);
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this] { BUTTONCLICK(ui_->CHK1); });
}

START_WND::~START_WND() = default;

bool START_WND::SETUP()
{
    QFile f(context_.PROGRAMMPFAD + HINTS_FILE);
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
        QString t = decodeText(f.readAll());
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ui_->ODCMLE1->setPlainText(t);
    } else {
        ui_->ODCMLE1->setPlainText(NOT_FOUND);
    }
    ui_->OCCPSHCANCEL->setFocus();
    return true;
}

void START_WND::BUTTONCLICK(QCheckBox* clicked)
{
    if (clicked != ui_->CHK1)
        return;
    const bool ticked = ui_->CHK1->isChecked();
    context_.settings().StartInfo = !ticked;
    SAVEREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                       QStringLiteral("StartInfo"),
                       ticked ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
}

void START_WND::PSHCANCEL()
{
    done(QDialog::Rejected);
}

void START_WND::reject()
{
    PSHCANCEL();
}

QString START_WND::hints() const
{
    return ui_->ODCMLE1->toPlainText();
}

} // namespace edk
