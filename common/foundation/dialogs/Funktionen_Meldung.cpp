#include "common/foundation/dialogs/Funktionen_Meldung.h"

#include "platform/ui/ui.h"

#include <algorithm>
#include <vector>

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

// The buttons of a box in the order it shows them.
std::vector<ui::Reply> buttonOrder(ui::Buttons b)
{
    switch (b) {
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoOnly:
        return {ui::Reply::Yes, ui::Reply::No};
    case ui::Buttons::YesNoCancel:
        return {ui::Reply::Yes, ui::Reply::No, ui::Reply::Cancel};
    case ui::Buttons::OkCancel:
        return {ui::Reply::Ok, ui::Reply::Cancel};
    case ui::Buttons::RetryCancel:
        return {ui::Reply::Retry, ui::Reply::Cancel};
    case ui::Buttons::AbortRetryIgnore:
        return {ui::Reply::Abort, ui::Reply::Retry, ui::Reply::Ignore};
    case ui::Buttons::Ok:
        break;
    }
    return {ui::Reply::Ok};
}

// The default button named by the style's bits 0x100 (second button) and 0x200 (third button);
// without them the first.
ui::Reply defaultOf(ui::Buttons b, std::uint16_t style)
{
    const std::vector<ui::Reply> order = buttonOrder(b);
    const size_t wanted = (style & 0x200) ? 2 : (style & 0x100) ? 1 : 0;
    return order.at(std::min(wanted, order.size() - 1));
}

} // namespace

int MYMESSAGEBOX(edk::RunContext& context, QWidget* oOwner, const QString& cKind,
                 const QString& cCaption, const QString& cText, std::uint16_t nButtons,
                 std::uint16_t nIcon)
{
    const std::uint16_t icon = nIcon != 0 ? nIcon : iconBitsOfKind(cKind);
    const auto style = static_cast<std::uint16_t>(nButtons + icon);
    const ui::Buttons buttons = buttonsOf(style);
    const ui::Reply reply = context.ui().box(oOwner, kindOfIcon(style), cCaption, cText, buttons,
                                             defaultOf(buttons, style));
    // The box layer already answers in the programs' numbering.
    return static_cast<int>(reply);
}

} // namespace edk
