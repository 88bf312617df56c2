#include "common/foundation/dialogs/Funktionen_Meldung.h"

#include "platform/ui/ui.h"

namespace edk
{

namespace
{

std::uint16_t iconBitsOfKind(const QString& kind)
{
    if (kind == QLatin1String("F"))
        return 0x20;
    if (kind == QLatin1String("W"))
        return 0x30;
    if (kind == QLatin1String("I"))
        return 0x40;
    if (kind == QLatin1String("E"))
        return 0x10;
    return 0;
}

ui::Kind kindOfIcon(std::uint16_t iconBits)
{
    switch (iconBits & 0xF0) {
    case 0x10:
        return ui::Kind::Error;
    case 0x20:
        return ui::Kind::Question;
    case 0x30:
        return ui::Kind::Warning;
    // The box layer always shows an icon; a box without one is shown as information.
    default:
        return ui::Kind::Information;
    }
}

ui::Buttons buttonsOf(std::uint16_t style)
{
    switch (style & 0x0F) {
    case 1:
        return ui::Buttons::OkCancel;
    case 2:
        return ui::Buttons::AbortRetryIgnore;
    case 3:
        return ui::Buttons::YesNoCancel;
    case 4:
        return ui::Buttons::YesNo;
    case 5:
        return ui::Buttons::RetryCancel;
    default:
        return ui::Buttons::Ok;
    }
}

ui::Reply defaultOf(ui::Buttons b)
{
    switch (b) {
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoCancel:
    case ui::Buttons::YesNoOnly:
        return ui::Reply::Yes;
    case ui::Buttons::RetryCancel:
        return ui::Reply::Retry;
    case ui::Buttons::AbortRetryIgnore:
        return ui::Reply::Abort;
    default:
        return ui::Reply::Ok;
    }
}

} // namespace

int MYMESSAGEBOX(edk::RunContext& context, QWidget* oOwner, const QString& cKind,
                 const QString& cCaption, const QString& cText, std::uint16_t nButtons,
                 std::uint16_t nIcon)
{
    const std::uint16_t icon = nIcon != 0 ? nIcon : iconBitsOfKind(cKind);
    const auto style = static_cast<std::uint16_t>(nButtons + icon);
    const ui::Buttons buttons = buttonsOf(style);
    const ui::Reply reply =
        context.ui().box(oOwner, kindOfIcon(style), cCaption, cText, buttons, defaultOf(buttons));
    // The box layer already answers in the programs' numbering.
    return static_cast<int>(reply);
}

} // namespace edk
